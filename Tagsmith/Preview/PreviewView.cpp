/*
 * Builds the Preview & Print tab and keeps it in step with the editor model. The header and the
 * content area each listen to the model's change signal and refresh for the properties they depend
 * on; the content area follows the printers as well. A content refresh works out which page
 * applies, fills it, and empties whichever grid is not in use. The buttons only call the model,
 * and the widgets hold no batch data that a refresh would not read anew.
 */
#include "Tagsmith/Preview/PreviewView.h"

#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/SymbolImage.h"
#include "Tagsmith/Parts/LabelImage.h"
#include "Tagsmith/Preview/PreviewGrids.h"
#include "Tagsmith/Preview/PreviewText.h"

#include "Output/SheetLayout.h"

#include "Core/Text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace Tagsmith::Preview {

using namespace VodudAde;
using Property = BenchModel::Property;

namespace {

const QColor orange(0xff, 0x95, 0x00);

// Sets both text roles because a label draws its text with WindowText and a button with
// ButtonText; one helper then serves the tool button and the plain label.
void tint(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

} // namespace

// MARK: - Header

PreviewHeader::PreviewHeader(BenchModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(14);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // Title, detail and problem text stay empty here; refresh() at the end of the constructor
    // fills them.
    m_title = Kit::plainLabel(this);
    Kit::scaleFont(m_title, 1.25, false, QFont::DemiBold);
    m_detail = Kit::plainLabel(this);
    Kit::scaleFont(m_detail, 0.92);
    Kit::makeSecondary(m_detail);
    texts->addWidget(m_title);
    texts->addWidget(m_detail);
    row->addLayout(texts);

    m_problems = new QToolButton(this);
    m_problems->setAutoRaise(true);
    m_problems->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_problems->setIcon(SymbolImage::icon(QStringLiteral("exclamationmark.triangle.fill"), orange));
    tint(m_problems, orange);
    connect(m_problems, &QToolButton::clicked, this, [this] { m_model.showProblems(); });
    row->addWidget(m_problems, 0, Qt::AlignVCenter);

    m_capped = new QWidget(this);
    auto* capRow = new QHBoxLayout(m_capped);
    capRow->setContentsMargins(0, 0, 0, 0);
    capRow->setSpacing(4);
    auto* capIcon = Kit::plainLabel(m_capped);
    // A label's pixmap does not scale itself as an icon does, so it is made for the device pixel
    // ratio.
    capIcon->setPixmap(SymbolImage::pixmap(QStringLiteral("exclamationmark.triangle.fill"), 16, orange,
                                           devicePixelRatioF()));
    auto* capText = Kit::plainLabel(QStringLiteral("Capped"), m_capped);
    tint(capText, orange);
    capRow->addWidget(capIcon);
    capRow->addWidget(capText);
    row->addWidget(m_capped, 0, Qt::AlignVCenter);

    // The stretch takes the spare width and keeps the two buttons at the right edge.
    row->addStretch(1);
    m_savePDF = new QPushButton(QStringLiteral("Save PDF…"), this);
    connect(m_savePDF, &QPushButton::clicked, this, [this] { m_model.output(BenchModel::Output::pdf); });
    m_print = new QPushButton(QStringLiteral("Print…"), this);
    m_print->setDefault(true);
    Kit::makeProminent(m_print, Kit::ControlSize::small);
    connect(m_print, &QPushButton::clicked, this, [this] { m_model.output(BenchModel::Output::print); });
    row->addWidget(m_savePDF, 0, Qt::AlignVCenter);
    row->addWidget(m_print, 0, Qt::AlignVCenter);

    // With `this` as the context the connection ends with the header, so the lambda cannot run on
    // a destroyed object.
    connect(&model, &BenchModel::changed, this, [this](Property p) {
        switch (p) {
        case Property::size: case Property::labels: case Property::issues: case Property::template_:
        // These are the properties the texts in refresh() depend on. A text that starts to use
        // another one needs it added here, or the header goes stale.
        case Property::table: case Property::copies: case Property::sheetStart: case Property::quantityColumn:
            refresh();
            break;
        default:
            break;
        }
    });
    // The signal reports later changes only, so the first fill is done by hand.
    refresh();
}

void PreviewHeader::refresh()
{
    // Taken from the model's size, not from the labels made, so the title is already right while
    // the labels are being prepared.
    const qint64 count = m_model.size().count;
    m_title->setText(QString::number(count) + (count == 1 ? QStringLiteral(" label") : QStringLiteral(" labels")));
    m_detail->setText(detailText(m_model));

    // One copy of the list decides the button's visibility, text and tooltip, so the three agree.
    const auto problems = m_model.problems();
    m_problems->setVisible(!problems.isEmpty());
    m_problems->setText(problems.isEmpty() ? QString() : problemText(m_model, problems.size()));
    // The problems quote the spreadsheet's cells: shown as they read.
    m_problems->setToolTip(
        problems.isEmpty() ? QString() : Kit::plainToolTip(VodudAde::Text::shownPlain(problemTooltip(m_model))));

    // No message means no cap. The badge itself reads just "Capped", so the reason goes into the
    // tooltip and into the accessible name.
    const auto cap = m_model.capMessage();
    m_capped->setVisible(cap.has_value());
    m_capped->setToolTip(cap.value_or(QString()));
    m_capped->setAccessibleName(cap.value_or(QString()));
}

// MARK: - The tab

PreviewView::PreviewView(BenchModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("preview"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new PreviewHeader(model, this);
    column->addWidget(m_header);

    // The box carries the notice's margins, so hiding the box leaves no empty strip above the
    // divider.
    m_noticeBox = new QWidget(this);
    auto* noticeRow = new QHBoxLayout(m_noticeBox);
    noticeRow->setContentsMargins(20, 0, 20, 8);
    m_notice = new ColorPrintNotice(model, m_noticeBox);
    noticeRow->addWidget(m_notice);
    column->addWidget(m_noticeBox);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setForegroundRole(QPalette::Mid);
    column->addWidget(divider);

    m_stack = new QStackedWidget(this);
    // The stretch factor gives the stack all the height the rows above it leave.
    column->addWidget(m_stack, 1);

    // Nothing to print: every row's quantity is 0.
    m_empty = new QWidget(m_stack);
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->setSpacing(10);
    emptyColumn->addStretch(1);
    auto* emptyIcon = Kit::plainLabel(m_empty);
    emptyIcon->setPixmap(SymbolImage::pixmap(QStringLiteral("tag.slash"), 48, Kit::secondary(palette()),
                                             devicePixelRatioF()));
    emptyColumn->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    auto* emptyTitle = Kit::plainLabel(QStringLiteral("No Labels to Print"), m_empty);
    Kit::scaleFont(emptyTitle, 1.35, true);
    emptyColumn->addWidget(emptyTitle, 0, Qt::AlignHCenter);
    auto* emptyText = Kit::plainLabel(QStringLiteral("Every row’s quantity is 0, so there’s nothing to print. Change the "
                                                "quantity column on the Spreadsheet tab."),
                                 m_empty);
    emptyText->setWordWrap(true);
    emptyText->setAlignment(Qt::AlignCenter);
    // A wrapped text needs a fixed width to know its height.
    emptyText->setFixedWidth(420);
    Kit::makeSecondary(emptyText);
    // Reserves the height of the wrapped lines at that same width, so the layout cannot squeeze
    // them.
    emptyText->setMinimumHeight(emptyText->heightForWidth(420));
    emptyColumn->addWidget(emptyText, 0, Qt::AlignHCenter);
    m_goToSpreadsheet = new QPushButton(QStringLiteral("Go to the Spreadsheet Tab"), m_empty);
    m_goToSpreadsheet->setDefault(true);
    Kit::makeProminent(m_goToSpreadsheet, Kit::ControlSize::large);
    connect(m_goToSpreadsheet, &QPushButton::clicked, this, [this] { m_model.setTab(BenchModel::Tab::data); });
    emptyColumn->addSpacing(6);
    emptyColumn->addWidget(m_goToSpreadsheet, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    m_stack->addWidget(m_empty);

    // The batch has labels, but they are still being made.
    m_preparing = new QWidget(m_stack);
    auto* preparingColumn = new QVBoxLayout(m_preparing);
    preparingColumn->addStretch(1);
    auto* spinner = new QProgressBar(m_preparing);
    // A range of 0 to 0 turns the bar into a busy indicator, as no progress figure is at hand.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    preparingColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    preparingColumn->addWidget(Kit::plainLabel(QStringLiteral("Preparing the labels…"), m_preparing), 0, Qt::AlignHCenter);
    preparingColumn->addStretch(1);
    m_stack->addWidget(m_preparing);

    // Both grids are built once and stay in the stack; refreshContent() only refills them and
    // switches between pages.
    m_sheets = new SheetPreview(model, m_stack);
    m_stack->addWidget(m_sheets);
    m_thumbnails = new ThumbnailGrid(model, m_stack);
    m_stack->addWidget(m_thumbnails);

    connect(&model, &BenchModel::changed, this, [this](Property p) {
        switch (p) {
        case Property::size: case Property::labels: case Property::template_: case Property::sheetStart:
        // Changes how the pictures look while the labels stay the same, so no other property here
        // would announce it.
        case Property::previewAsPrinted:
            refreshContent();
            break;
        default:
            break;
        }
    });
    // The printer decides whether thumbnails draw in black only.
    PrinterMonitor& printers = model.printers();
    printers.followEveryChange(this, &PreviewView::refreshContent);
    refreshContent();
}

// The order of the tests matters. An empty batch has no labels either, so the count is checked
// first; otherwise it would show the spinner with nothing to wait for. Both roll templates and
// those whose sheet name has no layout end at the thumbnails.
PreviewView::Content PreviewView::content(const BenchModel& model)
{
    if (model.size().count == 0)
        return Content::empty;
    if (model.labels().isEmpty())
        return Content::preparing;
    if (sheetLayout(model.template_()))
        return Content::sheets;
    return Content::thumbnails;
}

// The page really in front, while content() works out from the model which page should be;
// refreshContent() brings the two together.
QWidget* PreviewView::shown() const
{
    return m_stack->currentWidget();
}

void PreviewView::refreshContent()
{
    // The notice needs a current printer as well as a job that prints in black only.
    m_noticeBox->setVisible(m_model.printsBlackOnly() && m_model.printers().currentPrinter());
    switch (content()) {
    case Content::empty:
        m_stack->setCurrentWidget(m_empty);
        // Both grids go down to no items, so neither keeps rows or pictures of a batch that is
        // gone.
        m_thumbnails->reset(0);
        m_sheets->grid()->reset(0);
        break;
    case Content::preparing:
        m_stack->setCurrentWidget(m_preparing);
        m_thumbnails->reset(0);
        m_sheets->grid()->reset(0);
        break;
    case Content::sheets:
        m_thumbnails->reset(0);
        // Filled before it comes to the front, so the switch does not reveal the previous batch.
        m_sheets->refresh();
        m_stack->setCurrentWidget(m_sheets);
        break;
    case Content::thumbnails:
        // Resetting the unused grid also frees its pictures.
        m_sheets->grid()->reset(0);
        m_thumbnails->refresh();
        m_stack->setCurrentWidget(m_thumbnails);
        break;
    }
}

} // namespace Tagsmith::Preview
