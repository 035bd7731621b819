/*
 * Builds the two pages of the tab and keeps them in step with one BenchModel. Controls write only
 * to the model, through calls such as setCopies() or removeSpreadsheet(), and the widgets here are
 * redrawn when its changed signal names a property they show. NoSheetView and SheetHeader each
 * listen for themselves, while DataView listens for the table alone and turns to the page that
 * fits. Each constructor ends with a first refresh() or sync(), since the signal tells only of
 * later changes.
 */
#include "Tagsmith/Spreadsheet/DataView.h"

#include "Tagsmith/Kit/AccessibleItems.h"
#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/SymbolImage.h"
#include "Tagsmith/Kit/WheelGuard.h"
#include "Tagsmith/Spreadsheet/JobSummary.h"
#include "Tagsmith/Spreadsheet/Stepper.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace Tagsmith::Spreadsheet {

using Property = BenchModel::Property;

namespace {

// Makes a one-colour separator line. A plain frame is drawn in the palette's WindowText colour, so
// the softer shade is set there, on the line's own copy of the palette.
QFrame* divider(QFrame::Shape shape, QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Plain);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, Kit::towardText(palette, 0.18));
    line->setPalette(palette);
    return line;
}

} // namespace

// MARK: - Empty state

QString NoSheetView::copiesSentence(int copies)
{
    // The stem "cop" is shared and only exactly 1 takes "y": 0 would read "0 copies".
    return QStringLiteral("No spreadsheet? Print ") + QString::number(copies) + QStringLiteral(" cop")
        + (copies == 1 ? QStringLiteral("y") : QStringLiteral("ies")) + QStringLiteral(" of the label as typed");
}

// Lays the page out as one column of centred rows. Equal stretches above and below the rows keep
// the whole column in the middle of the height. Texts and states that depend on the model are left
// unset until the refresh() at the end.
NoSheetView::NoSheetView(BenchModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(18);
    column->addStretch(1);
    // Each item sits in a row of its own between two stretches: a wrapped text
    // given a layout alignment would lose its height for its width.
    const auto centred = [column](QWidget* widget) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(1);
        row->addWidget(widget);
        row->addStretch(1);
        column->addLayout(row);
    };

    auto* picture = Kit::plainLabel(this);
    picture->setPixmap(SymbolImage::pixmap(QStringLiteral("tablecells"), 48, Kit::accent(this), devicePixelRatioF()));
    centred(picture);

    auto* title = Kit::plainLabel(QStringLiteral("Make a label for every row of a spreadsheet"), this);
    title->setFont(Kit::title2(font()));
    centred(title);

    auto* explanation = Kit::plainLabel(QStringLiteral("Import a CSV or Excel (.xlsx) file with a header row. Its columns "
                                                  "fill the label’s fields, and a quantity column sets how many of "
                                                  "each to print."),
                                   this);
    explanation->setWordWrap(true);
    explanation->setAlignment(Qt::AlignHCenter);
    explanation->setFixedWidth(440);
    Kit::makeSecondary(explanation);
    centred(explanation);

    m_choose = new QPushButton(QStringLiteral("Choose a Spreadsheet…"), this);
    Kit::makeProminent(m_choose, Kit::ControlSize::large);
    centred(m_choose);
    // Only raises a flag in the model; no file dialog is opened here.
    connect(m_choose, &QPushButton::clicked, this, [this] { m_model.setShowImporter(true); });

    auto* hint = Kit::plainLabel(QStringLiteral("Or drag the file onto this window. From Numbers or Google Sheets, export "
                                           "it as CSV or Excel first."),
                            this);
    hint->setFont(Kit::callout(font()));
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignHCenter);
    hint->setFixedWidth(460);
    Kit::makeSecondary(hint);
    centred(hint);

    m_paste = new QPushButton(QStringLiteral("Paste Amazon FNSKU Codes…"), this);
    m_paste->setToolTip(QStringLiteral("Paste a list of FNSKUs (Amazon’s barcode for each item you send to its "
                                       "warehouses), one a line, with titles if you have them"));
    centred(m_paste);
    connect(m_paste, &QPushButton::clicked, this, [this] { m_model.setShowFNSKUPaste(true); });

    column->addSpacing(12);
    auto* box = new QGroupBox(this);
    // Fixed height keeps the box at its natural size, so spare height goes to the stretches around
    // the column.
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(6, 6, 6, 6);
    m_copiesLabel = Kit::plainLabel(box);
    m_copies = new Stepper(1, mostCopies, box);
    // The doubled ampersand shows as a single one; alone it would mark a keyboard shortcut and
    // vanish from the text.
    m_preview = new QPushButton(QStringLiteral("Preview && Print"), box);
    row->addWidget(m_copiesLabel);
    row->addWidget(m_copies);
    row->addStretch(1);
    row->addWidget(m_preview);
    centred(box);
    // Kept to 440 where the sentence fits; a wider font widens the box
    // rather than cutting the sentence.
    box->setMinimumWidth(440);
    // The sentence beside the stepper is not touched here. It follows when the model reports
    // Property::copies and refresh() runs.
    connect(m_copies, &Stepper::stepped, this, [this](int value) { m_model.setCopies(value); });
    connect(m_preview, &QPushButton::clicked, this, [this] { m_model.setTab(BenchModel::Tab::preview); });

    // The markdown form scrolls within its height.
    auto* form = new QScrollArea(this);
    // The section is stretched to the width of the scroll area, which lies between 440 and 460, so
    // only its height can call for scrolling.
    form->setWidgetResizable(true);
    form->setFrameShape(QFrame::NoFrame);
    form->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    form->setMaximumWidth(460);
    form->setMinimumWidth(440);
    Kit::holdControls(form);
    m_markdown = new MarkdownSection(model, form);
    form->setWidget(m_markdown);
    m_markdownForm = form;
    centred(form);
    column->addStretch(1);

    // Qt runs slots in the order they were connected, so this connect must stay below the making
    // of m_markdown. Placed above it, refresh() would take the height from the section's old
    // content.
    connect(&model, &BenchModel::changed, this, [this](Property p) {
        // The markdown section has refreshed itself by now: its height follows.
        if (p == Property::template_ || p == Property::copies || p == Property::markdown)
            refresh();
    });
    refresh();
}

// Brings every part that depends on the model up to date, and may be called at any time. The
// markdown form's height is taken afresh on each call: a section 180 high gets 180, one 400 high
// gets 250 and scrolls.
void NoSheetView::refresh()
{
    m_paste->setVisible(m_model.isFNSKULabel());
    m_copiesLabel->setText(copiesSentence(m_model.copies()));
    m_copies->setValue(m_model.copies());
    // Read from the label, so it has to come after the label's new text is set; a screen reader
    // then hears the same sentence that is shown.
    m_copies->setAccessibleName(m_copiesLabel->text());
    m_markdownForm->setVisible(m_model.hasPriceLine());
    // As high as the section needs, up to 250; beyond that it scrolls.
    m_markdownForm->setFixedHeight(std::min(250, m_markdown->sizeHint().height()));
}

// MARK: - Sheet header

QString SheetHeader::symbolName(const QString& sourceName)
{
    // Only the ending counts, in any case: "Orders.XLSX" gets the table symbol, while
    // "orders.csv", "orders.xls" and an empty name get the document symbol.
    return sourceName.toLower().endsWith(QStringLiteral(".xlsx")) ? QStringLiteral("tablecells.fill")
                                                                   : QStringLiteral("doc.text");
}

QString SheetHeader::countsLine(qsizetype rows, qsizetype columns)
{
    return QString::number(rows) + QStringLiteral(" rows · ") + QString::number(columns) + QStringLiteral(" columns");
}

// Sets up a single row: symbol, name above counts, sheet picker, then the buttons pushed to the
// right by a stretch. The name, counts, symbol and picker entries stay empty until refresh() fills
// them from the model.
SheetHeader::SheetHeader(BenchModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    m_symbol = Kit::plainLabel(this);
    m_symbol->setFixedSize(24, 24);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    m_name = Kit::plainLabel(this);
    m_name->setFont(Kit::headline(font()));
    m_counts = Kit::plainLabel(this);
    m_counts->setFont(Kit::caption(font()));
    Kit::makeSecondary(m_counts);
    lines->addWidget(m_name);
    lines->addWidget(m_counts);
    row->addLayout(lines);

    m_sheetChoice = new QWidget(this);
    auto* choice = new QHBoxLayout(m_sheetChoice);
    choice->setContentsMargins(0, 0, 0, 0);
    auto* sheetLabel = Kit::plainLabel(QStringLiteral("Sheet"), m_sheetChoice);
    m_sheets = new QComboBox(m_sheetChoice);
    m_sheets->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_sheets->setAccessibleName(QStringLiteral("Sheet"));
    sheetLabel->setBuddy(m_sheets);
    choice->addWidget(sheetLabel);
    choice->addWidget(m_sheets);
    row->addWidget(m_sheetChoice, 0, Qt::AlignVCenter);
    // activated fires only when the user picks an entry, so the setCurrentIndex() in refresh()
    // can't come back here as a choice. It also fires when the entry already shown is picked
    // again.
    connect(m_sheets, &QComboBox::activated, this, [this](int index) { m_model.chooseWorkbookSheet(index); });

    row->addStretch(1);
    m_paste = new QPushButton(QStringLiteral("Paste FNSKU Codes…"), this);
    m_choose = new QPushButton(QStringLiteral("Choose Another…"), this);
    m_choose->setToolTip(QStringLiteral("Use a different spreadsheet"));
    m_remove = new QPushButton(QStringLiteral("Remove"), this);
    m_remove->setToolTip(QStringLiteral("Take the spreadsheet off the labels. Edit > Undo brings it back."));
    for (QPushButton* button : {m_paste, m_choose, m_remove})
        row->addWidget(button, 0, Qt::AlignVCenter);
    connect(m_paste, &QPushButton::clicked, this, [this] { m_model.setShowFNSKUPaste(true); });
    connect(m_choose, &QPushButton::clicked, this, [this] { m_model.setShowImporter(true); });
    connect(m_remove, &QPushButton::clicked, this, [this] { m_model.removeSpreadsheet(); });

    // The table feeds the symbol, name and counts, the two sheet properties feed the picker, and
    // the template decides whether the paste button shows. A new source of header content needs
    // its property added here.
    connect(&model, &BenchModel::changed, this, [this](Property p) {
        if (p == Property::table || p == Property::sheetNames || p == Property::sheetIndex || p == Property::template_)
            refresh();
    });
    refresh();
}

void SheetHeader::refresh()
{
    const auto& table = m_model.table();
    // Without a table the old symbol, name and counts are left standing. DataView shows the other
    // page then, so they aren't seen.
    if (table) {
        const QString symbol = symbolName(table->sourceName);
        // The picture is drawn again only when the symbol differs. m_symbolName starts empty, so
        // the first table always draws one.
        if (symbol != m_symbolName) {
            m_symbolName = symbol;
            m_symbol->setPixmap(SymbolImage::pixmap(symbol, 24, Kit::accent(this), devicePixelRatioF()));
        }
        m_name->setText(table->sourceName.isEmpty() ? QStringLiteral("Spreadsheet") : table->sourceName);
        m_counts->setText(countsLine(table->rows.size(), table->headers.size()));
    }
    const QStringList& names = m_model.sheetNames();
    // With no sheet names or just one there is nothing to choose, so the label and the picker hide
    // together.
    m_sheetChoice->setVisible(names.size() >= 2);
    {
        // Rebuilding the list moves the current index to -1 and then to 0. The block keeps those
        // passing values from being signalled, and ends with this scope.
        const QSignalBlocker block(m_sheets);
        QStringList shown;
        for (int i = 0; i < m_sheets->count(); ++i)
            shown << m_sheets->itemText(i);
        // Names are compared in order, and the list is rebuilt only on a difference. Going from
        // sheet 0 to sheet 2 of the same workbook changes just the index below.
        if (shown != names) {
            m_sheets->clear();
            m_sheets->addItems(names);
        }
        // Set after the list is filled, because filling an emptied picker selects its first entry.
        m_sheets->setCurrentIndex(m_model.sheetIndex());
    }
    m_paste->setVisible(m_model.isFNSKULabel());
}

// MARK: - The tab

DataView::DataView(BenchModel& model, MappingPanel::PackingSlipTest canMakePackingSlips, TextMeasure measure,
                   QWidget* parent)
    : QStackedWidget(parent), m_model(model)
{
    // Both pages are built at once and kept for the life of the view, so the accessors for the
    // header, grid and panel are valid even while the empty state shows.
    m_noSheet = new NoSheetView(model, this);
    addWidget(m_noSheet);

    m_sheet = new QWidget(this);
    auto* row = new QHBoxLayout(m_sheet);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    m_header = new SheetHeader(model, m_sheet);
    m_grid = new SheetGrid(model, std::move(measure), m_sheet);
    left->addWidget(m_header);
    left->addWidget(divider(QFrame::HLine, m_sheet));
    left->addWidget(m_grid, 1);
    // The left side takes the spare width and, within it, the grid takes the spare height; the
    // header and the panel get no stretch of their own.
    row->addLayout(left, 1);
    row->addWidget(divider(QFrame::VLine, m_sheet));
    m_panel = new MappingPanel(model, std::move(canMakePackingSlips), m_sheet);
    row->addWidget(m_panel);
    addWidget(m_sheet);

    // The header connected to the same signal when it was made, above, so it already shows the new
    // table when sync() turns the page.
    connect(&model, &BenchModel::changed, this, [this](Property p) {
        if (p == Property::table)
            sync();
    });
    sync();
}

// Picks the page from the model's current table, not from what changed, so calling it again does
// no harm. When one table replaces another the wanted page is already current and is left alone.
void DataView::sync()
{
    QWidget* wanted = m_model.table() ? m_sheet : static_cast<QWidget*>(m_noSheet);
    if (currentWidget() != wanted)
        setCurrentWidget(wanted);
}

} // namespace Tagsmith::Spreadsheet
