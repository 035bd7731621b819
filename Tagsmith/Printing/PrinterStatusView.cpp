/*
 * Shows the state of a PrinterMonitor in two widgets: a compact badge with a dot and one line, and
 * a fuller view with an icon, two lines and buttons. Both hand the monitor their private
 * refresh(), which rereads the status and rewrites the texts, so neither keeps a copy of the
 * monitor's state. The monitor's status picks the wording, and a ready queue that refuses jobs or
 * is paused gets the same orange as a missing printer. Both hold the monitor by reference, so it
 * has to outlive them.
 */
#include "Tagsmith/Printing/PrinterStatusView.h"

#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/SymbolImage.h"

#include "Core/Text.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>
#include <QVBoxLayout>
#include <QtMath>

namespace Tagsmith {

using VodudAde::PrinterStatus;

void openPrintersAndScanners()
{
    // Each entry is a program followed by its arguments, and their order is the order of
    // preference. A tool that takes no arguments is a list of one, for which mid(1) gives an empty
    // argument list.
    const QList<QStringList> tools{{QStringLiteral("gnome-control-center"), QStringLiteral("printers")},
                                   {QStringLiteral("system-config-printer")},
                                   {QStringLiteral("kcmshell6"), QStringLiteral("kcm_printer_manager")},
                                   {QStringLiteral("kcmshell5"), QStringLiteral("kcm_printer_manager")}};
    for (const QStringList& tool : tools) {
        const QString program = QStandardPaths::findExecutable(tool.first());
        // A tool that is installed but fails to start doesn't end the search; the loop goes on to
        // the next one, and the web page is the last resort.
        if (!program.isEmpty() && QProcess::startDetached(program, tool.mid(1)))
            return;
    }
    QDesktopServices::openUrl(QUrl(QStringLiteral("http://localhost:631/printers/")));
}

// ---- PrinterBadge

PrinterBadge::PrinterBadge(PrinterMonitor& monitor, std::function<void()> open, QWidget* parent)
    : QAbstractButton(parent)
    , m_monitor(monitor)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, [open] {
        if (open)
            open();
    });
    // Registering doesn't replace the first refresh() below: that call gives the badge its text,
    // tooltip and accessible name before any change is reported.
    m_monitor.followEveryChange(this, &PrinterBadge::refresh);
    refresh();
}

// Depends on nothing but the status passed in, so a paused queue still reads as its plain name
// here; the dot's colour and the help text tell the rest. The case without printers breaks out of
// the switch to share the final return.
QString PrinterBadge::statusText(const PrinterStatus& status)
{
    switch (status.kind()) {
    case PrinterStatus::Case::ready:
        return status.name();
    case PrinterStatus::Case::notFound:
        return QStringLiteral("Printer not connected");
    case PrinterStatus::Case::noPrinters:
        break;
    }
    return QStringLiteral("No printer");
}

namespace {

QString quoted(const QString& name)
{
    return QString::fromUtf8("“") + name + QString::fromUtf8("”");
}

// Why a ready queue won't print now, as a sentence: "“Office” is paused:
// Out of paper." The reason is the server's, already made plain.
QString queueTrouble(const PrinterMonitor::Printer& printer)
{
    // Refusing jobs is tested first, so a queue that both refuses jobs and is paused is described
    // as not accepting them. The callers ask needsAttention() beforehand, because any queue that
    // accepts jobs is called paused here.
    const QString what = !printer.state.accepting ? QString::fromUtf8(" isn’t accepting jobs")
                                                  : QStringLiteral(" is paused");
    return VodudAde::Text::sentences(
        quoted(printer.name) + what
            + (printer.state.reason.isEmpty() ? QString() : QStringLiteral(": ") + printer.state.reason),
        {});
}

} // namespace

// A status other than ready is enough for orange. For a ready one the current printer decides, and
// if the monitor has no such printer the answer is false, which paints the dot green.
bool PrinterBadge::needsAttention() const
{
    if (m_monitor.status().kind() != PrinterStatus::Case::ready)
        return true;
    const auto current = m_monitor.currentPrinter();
    return current && current->needsAttention();
}

QString PrinterBadge::statusHelp(const PrinterStatus& status, const std::optional<PrinterMonitor::Printer>& current)
{
    switch (status.kind()) {
    case PrinterStatus::Case::ready:
        // Without a current printer, which is the default argument, a ready status gets the
        // ordinary "Printing to" sentence, since there is no queue state to complain about.
        if (current && current->needsAttention())
            return queueTrouble(*current) + QStringLiteral(" Click for Printer Setup.");
        return QStringLiteral("Printing to %1. Click for Printer Setup.").arg(status.name());
    case PrinterStatus::Case::notFound:
        return QStringLiteral("%1 isn’t connected. Click for Printer Setup.").arg(status.name());
    case PrinterStatus::Case::noPrinters:
        break;
    }
    return QStringLiteral("No printer is set up on this computer. Click to add one.");
}

void PrinterBadge::refresh()
{
    const PrinterStatus status = m_monitor.status();
    // With no printer to show, a print server that doesn't answer is why.
    const bool silent = status.kind() != PrinterStatus::Case::ready && !m_monitor.serverAnswers();
    // A queue's name and reason are the printing system's words: shown as they read.
    setText(silent ? QStringLiteral("Printing not answering")
                   : VodudAde::Text::shownPlain(statusText(status), false));
    const QString help =
        silent ? QString::fromUtf8("The printing system isn’t answering. Check that the print service (CUPS) is "
                                   "running. Click for Printer Setup.")
               : VodudAde::Text::shownPlain(statusHelp(status, m_monitor.currentPrinter()), false);
    setToolTip(Kit::plainToolTip(help));
    // The accessible name is the whole help sentence, because the trouble is otherwise told by the
    // dot's colour, which a screen reader can't convey.
    setAccessibleName(help);
    // The size hint follows the text, so the layout has to ask for it again. The explicit update()
    // matters when the text stays the same: a queue that becomes paused keeps its name, setText()
    // then does nothing, and the dot would keep its old colour.
    updateGeometry();
    update();
}

QSize PrinterBadge::sizeHint() const
{
    // Text is as wide as its shaped glyphs, a fraction over the rounded width;
    // leave room for the fraction too, or the name would be cut in the middle.
    const QFontMetricsF metrics(font());
    const int textWidth = qMin(140, qCeil(metrics.horizontalAdvance(text())));
    // The width is left margin 4, dot 8, gap 6, text, right margin 4. A text 61.3 wide rounds up
    // to 62 and gives 84, from which paintEvent() subtracts the same 22 to get 62 back. Keep the
    // two sums in step, or names that fit would be cut.
    return {4 + 8 + 6 + textWidth + 4, qMax(24, qCeil(metrics.height()) + 8)};
}

void PrinterBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(QPalette::Midlight));
        p.drawRoundedRect(rect().adjusted(0, 1, 0, -1), 5, 5);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(needsAttention() ? QColor(0xff, 0x95, 0x00) : QColor(0x34, 0xc7, 0x59));
    p.drawEllipse(QRectF(4, height() / 2.0 - 4, 8, 8));
    p.setPen(palette().color(QPalette::ButtonText));
    // The 140 limit matches the cap in sizeHint(). If the layout gives the badge less room than it
    // asked for, the text area shrinks with it and the name is shortened in its middle, keeping
    // its start and end readable.
    const QRect textRect(4 + 8 + 6, 0, qMin(140, width() - 22), height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(text(), Qt::ElideMiddle, textRect.width()));
}

// ---- PrinterStatusView

namespace {

// Assistive technology meets the status view as one group, named by its
// two lines, that holds the icon, the lines and the buttons.
QAccessibleInterface* statusViewAccessible(const QString& key, QObject* object)
{
    // Qt offers the factory the class names of many objects, so it answers for this one class and
    // returns null for the rest, leaving them to other factories. The name comes from the
    // meta-object, so it includes the namespace and follows a rename.
    if (key == QLatin1String(PrinterStatusView::staticMetaObject.className()) && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Grouping);
    return nullptr;
}

} // namespace

PrinterStatusView::PrinterStatusView(PrinterMonitor& monitor, std::function<void()> openSetup, QWidget* parent)
    : QWidget(parent)
    , m_monitor(monitor)
    , m_openSetup(std::move(openSetup))
{
    // Factories are registered for the whole process, so the static initialiser installs this one
    // with the first view and later views reuse it.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(statusViewAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    m_icon = Kit::plainLabel(this);
    m_icon->setFixedSize(20, 20);
    statusRow->addWidget(m_icon, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    m_first = Kit::plainLabel(this);
    m_first->setTextFormat(Qt::PlainText);
    m_first->setWordWrap(true);
    m_first->setMinimumWidth(40); // narrower than its longest word: that word is cut
    // The label is watched, not this view, because the label's own width decides which words fit,
    // and that width is known only once the layout has resized it.
    m_first->installEventFilter(this);
    Kit::scaleFont(m_first, 1.0, false, QFont::Medium);
    m_second = Kit::plainLabel(this);
    m_second->setTextFormat(Qt::PlainText);
    m_second->setWordWrap(true);
    Kit::scaleFont(m_second, 0.9);
    Kit::makeSecondary(m_second);
    lines->addWidget(m_first);
    lines->addWidget(m_second);
    statusRow->addLayout(lines, 1);
    column->addLayout(statusRow);

    auto* buttons = new QHBoxLayout;
    m_openSettings = new QPushButton(QStringLiteral("Open Printer Settings"), this);
    m_openSettings->setToolTip(QStringLiteral("Opens the system settings, where you add a printer to this computer"));
    // In a dialog, push buttons are auto-default unless told otherwise, and pressing Enter in a
    // field could then open the system settings.
    m_openSettings->setAutoDefault(false);
    connect(m_openSettings, &QPushButton::clicked, this, [] { openPrintersAndScanners(); });
    buttons->addWidget(m_openSettings);
    // m_setup stays null without a callback, which is why refresh() tests it. The click handler
    // can call m_openSetup unchecked, since it is connected only when there is one.
    if (m_openSetup) {
        m_setup = new QPushButton(this);
        m_setup->setAutoDefault(false);
        m_setup->setToolTip(QStringLiteral("Choose the printer, and fix labels that print off center or the wrong size"));
        connect(m_setup, &QPushButton::clicked, this, [this] { m_openSetup(); });
        buttons->addWidget(m_setup);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);

    m_monitor.followEveryChange(this, &PrinterStatusView::refresh);
    refresh();
}

bool PrinterStatusView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_first && event->type() == QEvent::Resize)
        fitFirstLine();
    // The resize is looked at but not consumed; the label still gets its event.
    return QWidget::eventFilter(watched, event);
}

void PrinterStatusView::fitFirstLine()
{
    if (!m_first->isVisible())
        return; // not laid out yet: its width means nothing
    const QFontMetrics metrics = m_first->fontMetrics();
    const int width = m_first->contentsRect().width();
    // Works from the full m_firstText, not from what the label shows, so words cut at a narrow
    // width come back when it widens. With 100 pixels of room, a queue name 180 wide is shortened
    // to fit 100 while shorter words around it stay whole and wrap as usual.
    QStringList words = m_firstText.split(u' ');
    for (QString& word : words)
        if (metrics.horizontalAdvance(word) > width)
            word = metrics.elidedText(word, Qt::ElideMiddle, width);
    const QString shown = words.join(u' ');
    // Setting the text can change the label's height and so bring another resize back here. The
    // words come out the same then, and skipping the equal text ends the round.
    if (m_first->text() != shown)
        m_first->setText(shown);
    m_first->setToolTip(shown == m_firstText ? QString() : Kit::plainToolTip(m_firstText));
}

void PrinterStatusView::setPrinter(const std::optional<QString>& printer)
{
    if (printer == m_printer)
        return;
    m_printer = printer;
    refresh();
}

void PrinterStatusView::refresh()
{
    // A printer given through setPrinter() takes the place of the monitor's chosen one for the
    // whole description, including whether the settings button shows.
    const PrinterStatus status = m_printer ? m_monitor.statusOf(m_printer) : m_monitor.status();
    const QColor orange(0xff, 0x95, 0x00);
    if (status.kind() != PrinterStatus::Case::ready && !m_monitor.serverAnswers()) {
        // No printer to show because the print server doesn't answer, not
        // because none is set up.
        m_icon->setPixmap(
            SymbolImage::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 20, orange, devicePixelRatioF()));
        m_firstText = QString::fromUtf8("The printing system isn’t answering");
        m_second->setText(QString::fromUtf8(
            "Check that the print service (CUPS) is running. The printers show here once it answers."));
    } else {
        switch (status.kind()) {
        case PrinterStatus::Case::ready: {
            // The queue may be missing even though the status is ready; the code below then treats
            // it as working and falls back to the status's name.
            const auto printer = m_monitor.printerNamed(status.name());
            if (printer && printer->needsAttention()) {
                m_icon->setPixmap(
                    SymbolImage::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 20, orange, devicePixelRatioF()));
                m_firstText = quoted(printer->name)
                    + (!printer->state.accepting ? QString::fromUtf8(" isn’t accepting jobs") : QStringLiteral(" is paused"));
                const QString advice = !printer->state.accepting
                    ? QString::fromUtf8("Jobs sent to it are turned away until it accepts them again. Fix it in the "
                                        "system’s printer settings, or choose another printer.")
                    : QString::fromUtf8("Jobs sent to it wait until it’s resumed in the system’s printer settings.");
                m_second->setText(VodudAde::Text::sentences(printer->state.reason, advice));
                break;
            }
            m_icon->setPixmap(SymbolImage::pixmap(QStringLiteral("checkmark.circle.fill"), 20, QColor(0x34, 0xc7, 0x59),
                                                  devicePixelRatioF()));
            m_firstText = QStringLiteral("Connected: ") + (printer ? printer->displayName() : status.name());
            const bool black = m_monitor.inkMode(status.name()) == VodudAde::InkMode::blackOnly;
            m_second->setText(black ? QStringLiteral("This computer can print to it. It prints in black only.")
                                    : QStringLiteral("This computer can print to it. It prints in colour."));
            break;
        }
        case PrinterStatus::Case::notFound:
            m_icon->setPixmap(
                SymbolImage::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 20, orange, devicePixelRatioF()));
            m_firstText = QStringLiteral("“%1” isn’t connected").arg(status.name());
            m_second->setText(
                QStringLiteral("Turn it on and check its cable, or choose another printer in Printer Setup."));
            break;
        case PrinterStatus::Case::noPrinters:
            m_icon->setPixmap(
                SymbolImage::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 20, orange, devicePixelRatioF()));
            m_firstText = QStringLiteral("No printer is set up on this computer");
            m_second->setText(QStringLiteral("Add it in the system settings under Printers, then come back here."));
            break;
        }
    }
    m_firstText = VodudAde::Text::shownPlain(m_firstText, false);
    // The full text goes in first because fitFirstLine() returns early while the label is hidden,
    // and the label would otherwise keep its previous line. The accessible name below also uses
    // the full text, so a shortened word is still read out whole.
    m_first->setText(m_firstText);
    fitFirstLine();
    setAccessibleName(m_firstText);
    setAccessibleDescription(m_second->text());
    const bool ready = status.kind() == PrinterStatus::Case::ready;
    const auto current = ready ? m_monitor.printerNamed(status.name()) : std::nullopt;
    // The system settings are offered where they can help: no ready printer, which includes a
    // silent print server, or a ready queue that refuses jobs or is paused.
    m_openSettings->setVisible(!ready || (current && current->needsAttention()));
    if (m_setup)
        m_setup->setText(m_monitor.printers().size() >= 2 ? QStringLiteral("Choose Printer…")
                                                          : QStringLiteral("Printer Setup…"));
}

} // namespace Tagsmith
