/*
 * Keeps a print server's queues and default, the chosen printer and the color answers, and signals
 * when they change. Readings are numbered as they start; each background one hands its result over
 * twice, through a shared Reading to a waiting refresh() and through a promise to the watcher's
 * finished signal. m_taken holds the highest number taken, so whichever comes second, or is older,
 * is dropped. All results enter the members through take(), on the monitor's thread. What the
 * setters change is written to the settings at once.
 */
#include "Tagsmith/Models/PrinterMonitor.h"

#include "Model/PrinterInk.h"
#include "Output/PrinterNames.h"

#include <QGuiApplication>
#include <QPromise>
#include <QWindow>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace VodudAde;

namespace Tagsmith {

static const QString chosenKey = QStringLiteral("chosenPrinter");
static const QString colorKey = QStringLiteral("colorPrinters");

PrinterQueues PrinterQueues::fromSystem()
{
    return fromServer({{}, questionPatience});
}

// Blocks on the server, and again in cancelLeftJobs() before the list is returned, which is why
// the monitor by default calls it from a reading thread.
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

// An override wins over the guess, whichever way it points; the name and model are judged only
// when no override key matches.
InkMode PrinterInkTable::mode(const QString& name, const QString& model) const
{
    if (const auto key = PrinterNames::match(name, overrides.keys()))
        return overrides.value(*key) ? InkMode::color : InkMode::blackOnly;
    return PrinterInk::isLabelPrinter(name, model) ? InkMode::blackOnly : InkMode::color;
}

QString PrinterMonitor::Printer::displayName() const
{
    // The name and model are the server's words (a printer on the network
    // names itself): shown as such, so that a turn of direction in one
    // can't scramble a list of them.
    if (model.isEmpty() || PrinterNames::normalized(name).contains(PrinterNames::normalized(model)))
        return serverWords(name);
    return serverWords(QStringLiteral("%1 (%2)").arg(name, model));
}

// One reading on its thread, so that the window can wait for it a moment
// and no longer.
struct PrinterMonitor::Reading {
    // Guards `done` and `queues`, which the reading thread writes and refresh() reads.
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    PrinterQueues queues;
};

// An empty `source` means the server is read, with refresh() waiting only briefly; a given one is
// run by refresh() on the caller's thread. m_ownThread has to be initialized before m_source,
// whose initializer moves `source` away.
PrinterMonitor::PrinterMonitor(Source source, std::shared_ptr<QSettings> settings, QObject* parent,
                               PrintServer server)
    : QObject(parent)
    , m_ownThread(!source)
    , m_source(source ? std::move(source) : Source([server] { return PrinterQueues::fromServer(server); }))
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

    // Connecting after this first reading misses nothing: the watcher delivers finished through
    // the event loop, which doesn't run before the constructor returns.
    refresh();
    connect(&m_reading, &QFutureWatcherBase::finished, this, [this] {
        // If refresh() already took reading 1, m_taken is 1 and this late signal for it fails 1 >
        // 1.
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
    // A server's reading may be stuck in libcups: it ends on its own, after
    // its patience, and quitting doesn't wait for it. A test's source may
    // use what the test holds: it is waited for.
    if (!m_ownThread)
        m_reading.waitForFinished();
}

// The timer keeps running while the application is in the background, but asks the server nothing
// then.
void PrinterMonitor::tick()
{
    if (QGuiApplication::applicationState() == Qt::ApplicationActive)
        refreshSoon();
}

void PrinterMonitor::refresh()
{
    if (!m_ownThread) {
        // Counting this reading as taken outdates one still in the background: with number 4
        // running, this becomes 5, and 4 is dropped when it finishes.
        m_taken = ++m_started;
        take(m_source());
        return;
    }
    // A reading already under way is waited for instead of starting a second one beside it.
    if (!m_reading.isRunning())
        startReading();
    const std::shared_ptr<Reading> reading = m_current;
    std::unique_lock hold(reading->lock);
    // The predicate covers a reading that ended before the wait began, as well as spurious
    // wakeups; false means firstLook passed without a result.
    if (!reading->ended.wait_for(hold, firstLook, [&] { return reading->done; })) {
        hold.unlock();
        // Nothing heard yet, ever: the server isn't answering, so far. Its
        // answer is taken when it comes.
        if (m_taken == 0) {
            // m_taken stays 0 here, so that reading 1 still counts as new when its answer comes.
            PrinterQueues silent;
            silent.answered = false;
            take(silent);
        }
        return;
    }
    // Copied under the lock and taken after it is released: take() emits signals, and a slot that
    // calls refresh() could come back to this same mutex.
    const PrinterQueues queues = reading->queues;
    hold.unlock();
    if (m_readingNumber > m_taken) {
        m_taken = m_readingNumber;
        take(queues);
    }
}

// Never waits: the result arrives later through the finished signal. While a reading runs, further
// calls add none.
void PrinterMonitor::refreshSoon()
{
    if (m_reading.isRunning())
        return;
    startReading();
}

void PrinterMonitor::startReading()
{
    // Must be set along with the future, since the finished handler judges the result by this
    // number.
    m_readingNumber = ++m_started;
    auto reading = std::make_shared<Reading>();
    m_current = reading;
    QPromise<PrinterQueues> promise;
    // Started here and not on the thread, so that isRunning() is true at once and a second call
    // can't slip in another reading.
    promise.start();
    m_reading.setFuture(promise.future());
    // Not on Qt's pool: quitting waits for the pool's tasks, and a reading
    // may be stuck in libcups for its whole patience.
    std::thread([promise = std::move(promise), source = m_source, reading]() mutable {
        PrinterQueues queues;
        // An exception leaving a std::thread would end the application, so a source that throws
        // counts as a server that didn't answer.
        try {
            queues = source();
        } catch (...) {
            queues = {};
            queues.answered = false;
        }
        {
            std::lock_guard hold(reading->lock);
            reading->done = true;
            reading->queues = queues;
        }
        reading->ended.notify_all();
        // Moved only after the copy into `reading` is made. The thread uses nothing of the monitor
        // itself, which may be gone by now.
        promise.addResult(std::move(queues));
        promise.finish();
    }).detach();
}

// Without an answer the last known printers and default stay, and only the answering state
// changes. An answer with an empty list, in contrast, clears the printers.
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

// None when the status names no ready printer, or when no listed printer has exactly that name.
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

// None means that no answer is stored, which differs from a stored false (black only).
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
    // A printer that isn't listed is judged by its name alone, with an empty model.
    const auto printer = printerNamed(name);
    return PrinterInk::isLabelPrinter(name, printer ? printer->model : QString()) ? InkMode::blackOnly : InkMode::color;
}

// No name removes the key, so the next start finds no stored choice. The setting is written even
// when the choice is unchanged.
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
    // The old entry may be stored under another spelling that matches; left in place, it would
    // stand beside the new one for the same printer.
    if (const auto key = PrinterNames::match(name, overrides.keys())) {
        overrides.remove(*key);
        setOverrides(overrides);
    }
    // True when the answer contradicts the guess. For a label printer guessBlackOnly is true, so
    // color = true is stored, while color = false agrees with the guess and leaves no entry.
    if (color == guessBlackOnly) {
        overrides.insert(name, color);
        setOverrides(overrides);
    }
    // The values go in as Booleans because the constructor rejects the whole map if one has
    // another type.
    QVariantMap stored;
    for (auto it = m_colorOverrides.begin(); it != m_colorOverrides.end(); ++it)
        stored.insert(it.key(), it.value());
    m_settings->setValue(colorKey, stored);
    m_settings->sync();
}

} // namespace Tagsmith
