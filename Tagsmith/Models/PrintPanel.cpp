/*
 * Shows the print dialog and turns what is entered there into a PrintChoice. fillPrinters() builds
 * the list of destinations, and choosing a queue starts a background question to the print server.
 * The answer comes back through take(), which drops it unless it belongs to the latest question,
 * and showDetails() then redraws the status and the lists that depend on the printer. accept()
 * checks the entries before the dialog closes, and choice() lays the widgets' values over the
 * choice the panel was opened with. The widgets themselves hold the user's entries; m_base stays
 * as it was given.
 */
#include "Tagsmith/Models/PrintPanel.h"

#include "Tagsmith/Models/PrinterMonitor.h"

#include "Core/Background.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QFutureWatcher>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <chrono>

namespace Tagsmith {

namespace {

QString notAnsweringHere()
{
    return QString::fromUtf8("The printing system isn’t answering. A PDF can still be saved; a job sent to a "
                             "printer is tried when Print is pressed.");
}

// A refused or cancelled question doesn't show that the server is silent, so both become unknown,
// and the status line is then decided by what the monitor knows.
QueueDetails::Answer answerOf(ServerReply reply)
{
    switch (reply) {
    case ServerReply::answered: return QueueDetails::Answer::answered;
    case ServerReply::notAnswering: return QueueDetails::Answer::notAnswering;
    case ServerReply::refused:
    case ServerReply::cancelled: break;
    }
    return QueueDetails::Answer::unknown;
}

// What the server says of a queue and what it can print: two questions,
// each with the patience of a question; a server silent on the first isn't
// asked the second.
QueueDetails askServer(const QString& queue, const PrintServer& server, const CancelFlag& cancel)
{
    PrintServer asked = server;
    // A caller's shorter patience is kept, while a longer one is cut to that of a question, so the
    // panel doesn't wait as long as a print job might.
    asked.patience = std::min(server.patience, questionPatience);
    QueueDetails details;
    const auto list = queueList(asked, &cancel);
    details.answer = answerOf(list.reply);
    if (!list)
        return details;
    // The list is searched by the part before a slash: for "office/draft" it looks for "office".
    // The question about what can be printed still gets the full name.
    const QString name = queue.section(u'/', 0, 0);
    for (const QueueInfo& info : list->queues)
        if (info.name == name) {
            details.location = info.location;
            details.makeAndModel = info.makeAndModel;
        }
    const auto offers = queueOffers(queue, asked, &cancel);
    if (!offers) {
        // Only silence changes the answer here. After any other failure the location and model
        // found above are still returned, with the printer's own options left empty.
        if (offers.reply == ServerReply::notAnswering)
            details.answer = QueueDetails::Answer::notAnswering;
        return details;
    }
    for (const QString& sides : offers->sides)
        details.sides.append(sides.toUtf8());
    // There is something to choose only when the queue offers both kinds: "monochrome" and at
    // least one mode with "color" in its name.
    details.colorChoice = offers->colorModes.contains(QStringLiteral("monochrome"))
        && std::any_of(offers->colorModes.begin(), offers->colorModes.end(),
                       [](const QString& mode) { return mode.contains(QStringLiteral("color")); });
    details.numberUp = offers->pagesPerSheet;
    for (const auto& media : offers->media)
        details.media.append(media.keyword.toUtf8());
    return details;
}

// A text from outside, as the panel shows it: on one line, plain.
QLabel* plainLabel()
{
    auto* label = new QLabel;
    // Text from the server that holds markup is shown as typed, not rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

// A point is 1/72 inch, so 288 points give 288 × 25.4 / 72 = 101.6 and 432 points give 152.4. The
// decimal mark follows the user's locale.
QString millimetres(double points)
{
    return QLocale().toString(points * 25.4 / 72.0, 'f', 1);
}

// A paper keyword as people read it: a self-describing name
// ("iso_a4_210x297mm") as its name and size ("A4, 210x297mm"); any other
// keyword as it is, plain.
QString paperName(const QByteArray& keyword)
{
    const QString text = serverWords(QString::fromUtf8(keyword));
    const QStringList parts = text.split(u'_');
    if (parts.size() < 3)
        return text;
    // Everything between the first and last piece is the name, so "om_small_photo_100x150mm"
    // becomes "Small photo, 100x150mm". The check above guarantees at least one piece in the
    // middle.
    const QString name = parts.mid(1, parts.size() - 2).join(u' ');
    return (name.isEmpty() ? name : name.left(1).toUpper() + name.mid(1)) + QStringLiteral(", ") + parts.last();
}

const char* sidesWords(PrintChoice::Sides sides)
{
    switch (sides) {
    case PrintChoice::Sides::oneSided: return "One-sided";
    case PrintChoice::Sides::longEdge: return "Two-sided, flip on long edge";
    case PrintChoice::Sides::shortEdge: return "Two-sided, flip on short edge";
    }
    return "";
}

// These words do three jobs: they are looked up in the server's list, stored as the data of the
// Sides entries, and compared again in choice(). They must therefore match the server's spelling
// exactly, unlike the texts in sidesWords(), which are only shown.
const char* sidesKeyword(PrintChoice::Sides sides)
{
    switch (sides) {
    case PrintChoice::Sides::oneSided: return "one-sided";
    case PrintChoice::Sides::longEdge: return "two-sided-long-edge";
    case PrintChoice::Sides::shortEdge: return "two-sided-short-edge";
    }
    return "";
}

} // namespace

// Reads "1-3, 5" as the spans 1 to 3 and 5 to 5. One bad piece refuses the whole text: with a
// count of 8, "0", "4-2", "2-9" and "1," all give nullopt, the last because of the empty piece
// after the comma. Spans stay in the order typed and may overlap, since nothing sorts or merges
// them.
std::optional<QList<std::pair<qint64, qint64>>> parsePageSpans(const QString& text, qint64 count)
{
    // At most 18 digits are taken, so the conversion to a 64-bit number can't overflow. Both a
    // hyphen and an en dash are read as the range sign.
    static const QRegularExpression span(QStringLiteral(R"(^\s*(\d{1,18})\s*(?:[-–]\s*(\d{1,18})\s*)?$)"));
    QList<std::pair<qint64, qint64>> spans;
    for (const QString& part : text.split(u',')) {
        const auto match = span.match(part);
        if (!match.hasMatch())
            return std::nullopt;
        const qint64 from = match.captured(1).toLongLong();
        const qint64 to = match.captured(2).isEmpty() ? from : match.captured(2).toLongLong();
        if (from < 1 || to < from || to > count)
            return std::nullopt;
        spans.append({from, to});
    }
    if (spans.isEmpty())
        return std::nullopt;
    return spans;
}

// The widgets are filled from the choice first, the signals are connected next, and the printers
// come last, because fillPrinters() and showDetails() reach into widgets from all parts of the
// panel. Without an askQueue of its own the panel asks the real print server.
PrintPanel::PrintPanel(PrintChoice choice, PrintPanelOptions options, QWidget* parent, AskQueue askQueue)
    : QDialog(parent)
    , m_base(std::move(choice))
    , m_options(std::move(options))
    , m_askQueue(askQueue ? std::move(askQueue) : AskQueue(&askServer))
{
    setWindowTitle(QStringLiteral("Print"));
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // A page count of zero or less is treated as one page. choice() and accept() apply the same
    // rule, so all three agree on which ranges are valid.
    const qint64 pageCount = std::max<qint64>(m_options.pageCount, 1);

    auto* layout = new QVBoxLayout(this);
    auto* where = new QFormLayout;
    m_printer = new QComboBox;
    // The box is sized for a fixed number of characters, so a long printer name doesn't widen the
    // whole dialog.
    m_printer->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_printer->setMinimumContentsLength(28);
    where->addRow(QStringLiteral("Printer:"), m_printer);
    m_status = plainLabel();
    where->addRow(QStringLiteral("Status:"), m_status);
    m_location = plainLabel();
    where->addRow(QStringLiteral("Location:"), m_location);
    m_model = plainLabel();
    where->addRow(QStringLiteral("Model:"), m_model);
    auto* fileRow = new QHBoxLayout;
    m_file = new QLineEdit;
    m_file->setPlaceholderText(QStringLiteral("Where to save the PDF"));
    m_browse = new QPushButton(QString::fromUtf8("Choose…"));
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(m_browse);
    where->addRow(QStringLiteral("File:"), fileRow);
    layout->addLayout(where);

    auto* job = new QFormLayout;
    auto* copiesRow = new QHBoxLayout;
    m_copies = new QSpinBox;
    m_copies->setRange(1, 999);
    // A number outside the box's range is pulled to its nearest end: 0 becomes 1 and 5000 becomes
    // 999.
    m_copies->setValue(std::clamp(m_base.copies, 1, 999));
    m_collate = new QCheckBox(QStringLiteral("Collate"));
    m_collate->setChecked(m_base.collate);
    copiesRow->addWidget(m_copies);
    copiesRow->addWidget(m_collate);
    copiesRow->addStretch(1);
    job->addRow(QStringLiteral("Copies:"), copiesRow);
    auto* pagesRow = new QHBoxLayout;
    m_allPages = new QRadioButton(pageCount == 1 ? QStringLiteral("All (1 page)")
                                                 : QStringLiteral("All %1 pages").arg(QLocale().toString(pageCount)));
    m_somePages = new QRadioButton(QStringLiteral("Pages:"));
    m_pageRange = new QLineEdit;
    m_pageRange->setPlaceholderText(QStringLiteral("such as 1-3, 5"));
    pagesRow->addWidget(m_allPages);
    pagesRow->addWidget(m_somePages);
    pagesRow->addWidget(m_pageRange, 1);
    job->addRow(QStringLiteral("Pages:"), pagesRow);
    if (m_base.pages.isEmpty()) {
        m_allPages->setChecked(true);
    } else {
        // The spans are written in the form parsePageSpans() reads, so an untouched field gives
        // the same pages back: 1 to 3 and 5 to 5 become "1-3, 5".
        QStringList typed;
        for (const auto& [from, to] : m_base.pages)
            typed << (from == to ? QString::number(from) : QStringLiteral("%1-%2").arg(from).arg(to));
        m_pageRange->setText(typed.join(QStringLiteral(", ")));
        m_somePages->setChecked(true);
    }
    // The radio button's signal is connected further down, so the field's first state has to be
    // set by hand.
    m_pageRange->setEnabled(m_somePages->isChecked());
    m_paper = new QComboBox;
    job->addRow(QStringLiteral("Paper:"), m_paper);
    m_orientation = new QComboBox;
    m_orientation->addItem(QStringLiteral("Portrait"));
    m_orientation->addItem(QStringLiteral("Landscape"));
    m_orientation->setCurrentIndex(m_base.landscape ? 1 : 0);
    job->addRow(QStringLiteral("Orientation:"), m_orientation);
    layout->addLayout(job);

    auto* printerBox = new QGroupBox(QStringLiteral("Printer options"));
    auto* own = new QFormLayout(printerBox);
    m_sides = new QComboBox;
    own->addRow(QStringLiteral("Sides:"), m_sides);
    m_color = new QComboBox;
    m_color->addItem(QStringLiteral("Colour"));
    m_color->addItem(QStringLiteral("Black and white"));
    m_color->setCurrentIndex(m_base.grayscale ? 1 : 0);
    own->addRow(QStringLiteral("Colour:"), m_color);
    m_numberUp = new QComboBox;
    own->addRow(QStringLiteral("Pages per sheet:"), m_numberUp);
    m_reverse = new QCheckBox(QStringLiteral("Last page first"));
    m_reverse->setChecked(m_base.reverse);
    own->addRow(QStringLiteral("Order:"), m_reverse);
    layout->addWidget(printerBox);

    m_problem = plainLabel();
    m_problem->setVisible(false);
    layout->addWidget(m_problem);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    m_print = new QPushButton(QStringLiteral("Print"));
    m_print->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(m_print);
    layout->addLayout(buttons);

    m_copies->setEnabled(m_options.copies);
    m_collate->setEnabled(m_options.copies);
    m_allPages->setEnabled(m_options.pageRange);
    m_somePages->setEnabled(m_options.pageRange);
    m_paper->setEnabled(m_options.paperSize);
    m_orientation->setEnabled(m_options.orientation);

    // The order Tab takes: down the panel as it reads.
    QWidget* order[] = {m_printer,  m_file,      m_browse,    m_copies, m_collate,     m_allPages,
                        m_somePages, m_pageRange, m_paper,     m_orientation, m_sides, m_color,
                        m_numberUp,  m_reverse,   cancel,      m_print};
    // The loop links neighbours, so it stops one short of the end. A new widget needs its place in
    // the array, or it falls outside this order.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    connect(m_print, &QPushButton::clicked, this, &PrintPanel::accept);
    connect(cancel, &QPushButton::clicked, this, &PrintPanel::reject);
    connect(m_somePages, &QRadioButton::toggled, m_pageRange, &QWidget::setEnabled);
    connect(m_pageRange, &QLineEdit::textEdited, this, [this] { m_somePages->setChecked(true); });
    connect(m_browse, &QPushButton::clicked, this, &PrintPanel::chooseFile);
    connect(m_printer, &QComboBox::currentIndexChanged, this, &PrintPanel::printerChosen);
    if (m_options.monitor)
        m_options.monitor->followEveryChange(this, [this] { fillPrinters(); });
    m_file->setText(m_base.outputFileName);
    fillPrinters();
    // fillPrinters() blocks the list's signals, so the first question is started here. The call
    // that fillPrinters() may have queued comes later, finds the queue already asked about, and
    // only redraws.
    printerChosen();
}

PrintPanel::~PrintPanel()
{
    // An answer still on its way is dropped; its question ends on its own.
    if (m_cancel)
        m_cancel->set();
}

void PrintPanel::fillPrinters()
{
    // The entry chosen stays chosen while the list changes under it.
    const QString current = m_printer->count() > 0 ? m_printer->currentData().toString() : QString();
    const bool wasFile = m_printer->count() > 0 && toFile();
    QStringList names;
    // Clearing and refilling would otherwise report a new current entry midway, and
    // printerChosen() would ask the server about a printer nobody picked.
    const QSignalBlocker blocker(m_printer);
    m_printer->clear();
    if (m_options.monitor) {
        for (const auto& printer : m_options.monitor->printers()) {
            m_printer->addItem(serverWords(printer.displayName()), printer.name);
            names << printer.name;
        }
    }
    // A printer the choice names stays offered while the monitor doesn't
    // know it (yet).
    if (!m_base.printer.isEmpty() && !names.contains(m_base.printer))
        m_printer->addItem(serverWords(m_base.printer), m_base.printer);
    // This entry carries no data, which is how toFile() tells it from a printer. It must also stay
    // last, because the selection below finds it as count - 1.
    if (m_options.printToFile)
        m_printer->addItem(QStringLiteral("Save as PDF"), QVariant());
    // The entry is sought in this order: the queue chosen before, the PDF entry if it was chosen
    // or the job names an output file, the printer named in the choice, the system's default, and
    // finally the first entry. A chosen printer that has disappeared from the list therefore falls
    // through to the later ones.
    int index = -1;
    if (m_printer->count() > 0 && !current.isEmpty())
        index = m_printer->findData(current);
    else if (wasFile || (!m_base.outputFileName.isEmpty() && m_options.printToFile))
        index = m_printer->count() - 1;
    if (index < 0 && !m_base.printer.isEmpty())
        index = m_printer->findData(m_base.printer);
    if (index < 0 && m_options.monitor && m_options.monitor->systemDefault())
        index = m_printer->findData(*m_options.monitor->systemDefault());
    // With an empty list the index stays at -1, which accept() answers with a message that no
    // printer is set up.
    m_printer->setCurrentIndex(index < 0 ? 0 : index);
    // This makes up for the blocked signal, but only when the destination really differs. The call
    // is queued so that it runs after the refill is over; otherwise a redraw is enough to show a
    // changed printer state.
    if (m_printer->currentData().toString() != current || toFile() != wasFile)
        QMetaObject::invokeMethod(this, &PrintPanel::printerChosen, Qt::QueuedConnection);
    else
        showDetails();
}

// False also when nothing is selected, so in that case queue() gives an empty text and nothing is
// asked.
bool PrintPanel::toFile() const
{
    return m_printer->currentIndex() >= 0 && !m_printer->currentData().isValid();
}

QString PrintPanel::queue() const
{
    return toFile() ? QString() : m_printer->currentData().toString();
}

void PrintPanel::printerChosen()
{
    const QString name = queue();
    // Going to "Save as PDF" and back to the same printer asks nothing, since m_detailsOf still
    // names it. For another printer the old details are emptied first, so its papers and sides
    // aren't offered for the new one while the answer is awaited.
    if (!name.isEmpty() && name != m_detailsOf) {
        m_details = {};
        m_detailsOf = name;
        askAbout(name);
    }
    showDetails();
}

void PrintPanel::askAbout(const QString& queue)
{
    // The previous question is told to give up, then gets replaced by a fresh flag. The old worker
    // shares ownership of its own flag, so replacing m_cancel here doesn't pull it away.
    if (m_cancel)
        m_cancel->set();
    m_cancel = std::make_shared<CancelFlag>();
    const quint64 question = ++m_question;
    // Counts every question still running, cancelled ones included, and goes down as each one
    // finishes. The number in m_question, by contrast, only rises and marks the latest.
    ++m_asking;
    auto* watcher = new QFutureWatcher<QueueDetails>(this);
    connect(watcher, &QFutureWatcher<QueueDetails>::finished, this, [this, watcher, question, queue] {
        --m_asking;
        watcher->deleteLater();
        take(question, queue, watcher->result());
    });
    // The worker gets copies of all it needs and never touches the panel, which may be closed
    // while the server is still being waited for.
    watcher->setFuture(QtConcurrent::run(&VodudAde::Background::outsidePool(), [ask = m_askQueue, queue, server = m_options.server, cancel = m_cancel] {
        try {
            return ask(queue, server, *cancel);
        } catch (const std::exception&) {
            // An exception ends here as empty details; kept in the future, it would be thrown
            // again where the result is read.
            return QueueDetails{};
        }
    }));
}

void PrintPanel::take(quint64 question, const QString& queue, const QueueDetails& details)
{
    // Only the answer to the latest question counts.
    if (question != m_question || queue != m_detailsOf)
        return;
    m_details = details;
    showDetails();
    emit detailsChanged();
}

// Can run again at any time: on a new destination, an answer or a change in the monitor. Each list
// is rebuilt from m_details, and the entry selected before is looked up again by its data, not its
// position, because another printer may list different values.
void PrintPanel::showDetails()
{
    const bool file = toFile();
    m_file->setEnabled(file);
    m_browse->setEnabled(file);
    for (QWidget* w : {static_cast<QWidget*>(m_sides), static_cast<QWidget*>(m_color),
                       static_cast<QWidget*>(m_numberUp), static_cast<QWidget*>(m_reverse)})
        w->setEnabled(!file);

    std::optional<PrinterMonitor::Printer> known;
    if (!file && m_options.monitor)
        known = m_options.monitor->printerNamed(queue());
    // Only an unknown answer counts as waiting, so an older question still winding down doesn't
    // hide details that have already arrived.
    const bool waiting = !file && m_asking > 0 && m_details.answer == QueueDetails::Answer::unknown;
    // The first case that fits wins. A silent server comes before the queue's own state, which
    // can't be confirmed then, though while a question is out the monitor's word on silence is
    // held back. A queue that is both paused and closed to jobs reads "Not accepting jobs".
    QString status;
    if (file)
        status = QStringLiteral("Saves the job as a PDF file.");
    else if (m_details.answer == QueueDetails::Answer::notAnswering
             || (m_options.monitor && !m_options.monitor->serverAnswers() && !waiting))
        status = notAnsweringHere();
    else if (waiting)
        status = QString::fromUtf8("Asking the printing system…");
    else if (known && !known->state.accepting)
        status = QString::fromUtf8("Not accepting jobs") + (known->state.reason.isEmpty() ? QString()
                                                                                   : QStringLiteral(": ") + known->state.reason);
    else if (known && known->state.paused)
        status = QString::fromUtf8("Paused") + (known->state.reason.isEmpty() ? QString()
                                                                          : QStringLiteral(": ") + known->state.reason);
    else
        status = QStringLiteral("Ready");
    m_status->setText(serverWords(status));
    // The server's direct answer is preferred; until it arrives, or if it names no model, the
    // monitor's is shown.
    const QString model = !m_details.makeAndModel.isEmpty() ? m_details.makeAndModel
                                                            : known ? known->model : QString();
    m_location->setText(file ? QString() : serverWords(m_details.location));
    m_model->setText(file ? QString() : serverWords(model));

    // The job's own page comes first: it is what was drawn.
    const QByteArray paper = m_paper->count() > 0 ? m_paper->currentData().toByteArray() : m_base.paper;
    {
        const QSignalBlocker blocker(m_paper);
        m_paper->clear();
        const QSizeF page = m_options.page;
        m_paper->addItem(page.isValid() ? QString::fromUtf8("As designed (%1 × %2 mm)")
                                              .arg(millimetres(page.width()), millimetres(page.height()))
                                        : QStringLiteral("As designed"),
                         QByteArray());
        if (!file)
            for (const QByteArray& keyword : m_details.media)
                m_paper->addItem(paperName(keyword), keyword);
        // A paper the new list doesn't have falls back to the first entry, "As designed", whose
        // keyword is empty. Saving to a file always ends there, as no printer papers are listed
        // for it.
        const int index = m_paper->findData(paper);
        m_paper->setCurrentIndex(index < 0 ? 0 : index);
    }
    {
        const QByteArray chosen = m_sides->count() > 0 ? m_sides->currentData().toByteArray()
                                                       : QByteArray(sidesKeyword(m_base.sides));
        const QSignalBlocker blocker(m_sides);
        m_sides->clear();
        // One-sided is offered even when the server names no sides at all, so the list is never
        // empty. A two-sided entry appears only if the server listed its keyword, and with
        // one-sided alone the box is disabled.
        for (auto sides : {PrintChoice::Sides::oneSided, PrintChoice::Sides::longEdge, PrintChoice::Sides::shortEdge})
            if (sides == PrintChoice::Sides::oneSided || m_details.sides.contains(sidesKeyword(sides)))
                m_sides->addItem(QString::fromUtf8(sidesWords(sides)), QByteArray(sidesKeyword(sides)));
        const int index = m_sides->findData(chosen);
        m_sides->setCurrentIndex(index < 0 ? 0 : index);
        m_sides->setEnabled(!file && m_sides->count() > 1);
    }
    // A job that came in as black and white keeps the box open even without a colour choice from
    // the printer, so it can be switched back.
    m_color->setEnabled(!file && (m_details.colorChoice || m_base.grayscale));
    {
        int chosen = m_numberUp->count() > 0 ? m_numberUp->currentData().toInt() : 1;
        if (m_numberUp->count() == 0)
            for (const auto& [key, value] : m_base.printerOptions)
                if (key == "number-up")
                    chosen = value.toInt();
        const QSignalBlocker blocker(m_numberUp);
        m_numberUp->clear();
        // Since 1 is added by hand, the server's values count only from 2 to 100: an answer of 1,
        // 2, 4 and 200 gives the entries 1, 2 and 4.
        m_numberUp->addItem(QStringLiteral("1"), 1);
        for (int n : m_details.numberUp)
            if (n > 1 && n <= 100)
                m_numberUp->addItem(QString::number(n), n);
        const int index = m_numberUp->findData(chosen);
        m_numberUp->setCurrentIndex(index < 0 ? 0 : index);
        m_numberUp->setEnabled(!file && m_numberUp->count() > 1);
    }
    // A longer reason from the server wraps: the panel grows to show it whole.
    if (QLayout* grown = layout(); grown && isVisible()) {
        // The layout is brought up to date first, so the height is worked out from the new texts.
        // The panel only grows here; a shorter text later doesn't shrink it.
        grown->activate();
        const int needed = grown->totalHeightForWidth(width());
        if (needed > height())
            resize(width(), needed);
    }
}

void PrintPanel::chooseFile()
{
    // A path already entered is where the file dialog starts. Otherwise a title such as "Labels"
    // suggests "Labels.pdf" in the documents folder.
    QString start = m_file->text();
    if (start.isEmpty())
        start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u'/' + m_base.title
            + QStringLiteral(".pdf");
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save as PDF"), start,
                                                      QStringLiteral("PDF (*.pdf)"));
    // Cancelling the file dialog gives an empty path, and the one entered before is kept.
    if (!path.isEmpty())
        m_file->setText(path);
}

// Settings without a widget here pass through from the starting choice unchanged. The printer and
// the output file are never both filled. For a file, the printer's own options are reset, because
// their disabled widgets may still show what was picked for a printer.
PrintChoice PrintPanel::choice() const
{
    PrintChoice choice = m_base;
    if (toFile()) {
        choice.printer.clear();
        choice.outputFileName = m_file->text().trimmed();
    } else {
        choice.printer = queue();
        choice.outputFileName.clear();
    }
    choice.copies = m_copies->value();
    choice.collate = m_collate->isChecked();
    // The starting choice's pages are dropped first, and an empty list means the whole job. A
    // range that can't be read also leaves it empty, so the result is reliable only after accept()
    // has checked the text.
    choice.pages.clear();
    if (m_somePages->isChecked())
        if (const auto spans = parsePageSpans(m_pageRange->text(), std::max<qint64>(m_options.pageCount, 1)))
            choice.pages = *spans;
    choice.landscape = m_orientation->currentIndex() == 1;
    choice.paper = toFile() ? QByteArray() : m_paper->currentData().toByteArray();
    choice.sides = PrintChoice::Sides::oneSided;
    for (auto sides : {PrintChoice::Sides::longEdge, PrintChoice::Sides::shortEdge})
        if (!toFile() && m_sides->currentData().toByteArray() == sidesKeyword(sides))
            choice.sides = sides;
    choice.grayscale = !toFile() && m_color->currentIndex() == 1;
    choice.reverse = !toFile() && m_reverse->isChecked();
    // The old entry is removed before a new one is added, so the option appears at most once: a
    // job that came with 4 and is set to 2 carries only 2. One page per sheet is expressed by
    // leaving the option out.
    choice.printerOptions.removeIf([](const auto& option) { return option.first == "number-up"; });
    if (!toFile() && m_numberUp->currentData().toInt() > 1)
        choice.printerOptions.append({"number-up", QByteArray::number(m_numberUp->currentData().toInt())});
    return choice;
}

// Runs in place of the dialog's own accept, so Print closes the panel only when nothing is wrong.
// Just the first problem is shown, and the user sees the next one after mending it and pressing
// Print again.
void PrintPanel::accept()
{
    QString problem;
    const qint64 count = std::max<qint64>(m_options.pageCount, 1);
    if (m_printer->currentIndex() < 0)
        problem = QStringLiteral("No printer is set up on this computer. Add one in the system settings.");
    else if (m_somePages->isChecked() && !parsePageSpans(m_pageRange->text(), count))
        problem = count == 1 ? QStringLiteral("This job has 1 page: enter 1.")
                             : QStringLiteral("Enter pages between 1 and %1, such as 1-3, 5.")
                                   .arg(QLocale().toString(count));
    else if (toFile() && m_file->text().trimmed().isEmpty())
        problem = QStringLiteral("Choose where to save the PDF.");
    m_problem->setText(problem);
    // The label is hidden again once the entries are in order, so an earlier complaint doesn't
    // linger.
    m_problem->setVisible(!problem.isEmpty());
    if (problem.isEmpty())
        QDialog::accept();
}

} // namespace Tagsmith
