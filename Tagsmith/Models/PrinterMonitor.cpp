#include "Tagsmith/Models/PrinterMonitor.h"

#include "Model/PrinterInk.h"
#include "Output/PrinterNames.h"

#include <QGuiApplication>
#include <QtConcurrent/QtConcurrentRun>
#include <QWindow>

using namespace VodudAde;

namespace Tagsmith {

static const QString chosenKey = QStringLiteral("chosenPrinter");
static const QString colorKey = QStringLiteral("colorPrinters");

PrinterQueues PrinterQueues::fromSystem()
{
    return fromServer({{}, questionPatience});
}

PrinterQueues PrinterQueues::fromServer(const PrintServer& server)
{
    PrinterQueues result;
    const auto answer = queueList(server);
    if (!answer) {
        result.answered = false;
        return result;
    }
    for (const QueueInfo& queue : answer->queues)
        result.queues.append({queue.name, queue.makeAndModel, queue.state});
    result.defaultQueue = answer->defaultQueue;
    // The server answers again: what it was left with when it stopped is
    // cancelled now.
    cancelLeftJobs(server);
    return result;
}

InkMode PrinterInkTable::mode(const QString& name, const QString& model) const
{
    if (const auto key = PrinterNames::match(name, overrides.keys()))
        return overrides.value(*key) ? InkMode::color : InkMode::blackOnly;
    return PrinterInk::isLabelPrinter(name, model) ? InkMode::blackOnly : InkMode::color;
}

QString PrinterMonitor::Printer::displayName() const
{
    if (model.isEmpty())
        return name;
    if (PrinterNames::normalized(name).contains(PrinterNames::normalized(model)))
        return name;
    return QStringLiteral("%1 (%2)").arg(name, model);
}

PrinterMonitor::PrinterMonitor(Source source, std::shared_ptr<QSettings> settings, QObject* parent)
    : QObject(parent)
    , m_source(source ? std::move(source) : Source(&PrinterQueues::fromSystem))
    , m_settings(settings ? std::move(settings) : std::make_shared<QSettings>())
{
    const QVariant stored = m_settings->value(chosenKey);
    if (stored.isValid() && stored.typeId() == QMetaType::QString)
        m_chosen = stored.toString();

    // The map is taken only when every answer is a Boolean.
    const QVariant colors = m_settings->value(colorKey);
    if (colors.typeId() == QMetaType::QVariantMap) {
        QMap<QString, bool> overrides;
        bool allBooleans = true;
        const QVariantMap map = colors.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            if (it.value().typeId() != QMetaType::Bool) {
                allBooleans = false;
                break;
            }
            overrides.insert(it.key(), it.value().toBool());
        }
        if (allBooleans)
            m_colorOverrides = overrides;
    }

    refresh();
    connect(&m_reading, &QFutureWatcherBase::finished, this, [this] {
        if (m_readingNumber > m_taken) {
            m_taken = m_readingNumber;
            take(m_reading.result());
        }
    });

    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                refreshSoon();
        });
        connect(app, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
            if (window)
                refreshSoon();
        });
    }
    m_timer.setInterval(3000);
    connect(&m_timer, &QTimer::timeout, this, &PrinterMonitor::tick);
    m_timer.start();
}

PrinterMonitor::~PrinterMonitor()
{
    m_reading.disconnect(this);
    m_reading.waitForFinished();
}

void PrinterMonitor::tick()
{
    if (QGuiApplication::applicationState() == Qt::ApplicationActive)
        refreshSoon();
}

void PrinterMonitor::refresh()
{
    m_taken = ++m_started;
    take(m_source());
}

void PrinterMonitor::refreshSoon()
{
    if (m_reading.isRunning())
        return;
    m_readingNumber = ++m_started;
    m_reading.setFuture(QtConcurrent::run([source = m_source] { return source(); }));
}

void PrinterMonitor::take(const PrinterQueues& queues)
{
    bool changed = queues.answered != m_serverAnswers;
    m_serverAnswers = queues.answered;
    if (queues.answered) {
        QList<Printer> printers;
        printers.reserve(queues.queues.size());
        for (const auto& queue : queues.queues)
            printers.append({queue.name, queue.model, queue.state});
        if (printers != m_printers) {
            m_printers = printers;
            changed = true;
        }
    }
    if (changed)
        emit printersChanged();
    if (queues.answered && queues.defaultQueue != m_systemDefault) {
        m_systemDefault = queues.defaultQueue;
        emit systemDefaultChanged();
    }
}

static QStringList namesOf(const QList<PrinterMonitor::Printer>& printers)
{
    QStringList names;
    for (const auto& printer : printers)
        names.append(printer.name);
    return names;
}

PrinterStatus PrinterMonitor::status() const
{
    return statusOf(m_chosen);
}

PrinterStatus PrinterMonitor::statusOf(const std::optional<QString>& chosen) const
{
    return PrinterStatus::of(chosen, namesOf(m_printers), m_systemDefault);
}

std::optional<PrinterMonitor::Printer> PrinterMonitor::currentPrinter() const
{
    const auto ready = status().printer();
    if (!ready)
        return std::nullopt;
    for (const auto& printer : m_printers)
        if (printer.name == *ready)
            return printer;
    return std::nullopt;
}

std::optional<PrinterMonitor::Printer> PrinterMonitor::printerNamed(const QString& name) const
{
    const auto match = PrinterNames::match(name, namesOf(m_printers));
    if (!match)
        return std::nullopt;
    for (const auto& printer : m_printers)
        if (printer.name == *match)
            return printer;
    return std::nullopt;
}

std::optional<bool> PrinterMonitor::colorOverride(const QString& name) const
{
    if (const auto key = PrinterNames::match(name, m_colorOverrides.keys()))
        return m_colorOverrides.value(*key);
    return std::nullopt;
}

InkMode PrinterMonitor::inkMode(const QString& name) const
{
    if (const auto answer = colorOverride(name))
        return *answer ? InkMode::color : InkMode::blackOnly;
    const auto printer = printerNamed(name);
    return PrinterInk::isLabelPrinter(name, printer ? printer->model : QString()) ? InkMode::blackOnly : InkMode::color;
}

void PrinterMonitor::setChosen(const std::optional<QString>& name)
{
    if (name != m_chosen) {
        m_chosen = name;
        emit chosenChanged();
    }
    if (name)
        m_settings->setValue(chosenKey, *name);
    else
        m_settings->remove(chosenKey);
    m_settings->sync();
}

void PrinterMonitor::setOverrides(QMap<QString, bool> overrides)
{
    if (overrides != m_colorOverrides) {
        m_colorOverrides = std::move(overrides);
        emit colorOverridesChanged();
    }
}

void PrinterMonitor::setPrintsInColor(bool color, const QString& name)
{
    const auto printer = printerNamed(name);
    const bool guessBlackOnly = PrinterInk::isLabelPrinter(name, printer ? printer->model : QString());
    QMap<QString, bool> overrides = m_colorOverrides;
    if (const auto key = PrinterNames::match(name, overrides.keys())) {
        overrides.remove(*key);
        setOverrides(overrides);
    }
    if (color == guessBlackOnly) {
        overrides.insert(name, color);
        setOverrides(overrides);
    }
    QVariantMap stored;
    for (auto it = m_colorOverrides.begin(); it != m_colorOverrides.end(); ++it)
        stored.insert(it.key(), it.value());
    m_settings->setValue(colorKey, stored);
    m_settings->sync();
}

} // namespace Tagsmith
