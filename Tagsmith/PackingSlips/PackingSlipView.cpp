/*
 * Builds the dialog that turns the rows of the loaded table into packing slips and lets the user
 * adjust their look, page through them, and save or print them. State flows one way: an edit slot
 * copies m_design, changes one field and hands the copy to setDesign, which stores it and calls
 * refresh, and refresh pushes the design, the slips and m_shown back into the widgets. A table
 * change from the model and a click on the pager end in the same refresh. Saving and printing
 * don't read the preview; they group the table afresh and render every slip with the current
 * design. The form must exist before the first refresh, because refresh writes to its fields
 * without checking them.
 */
#include "Tagsmith/PackingSlips/PackingSlipView.h"

#include "Tagsmith/Kit/ExportPanels.h"
#include "Tagsmith/Kit/ScreenRoom.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/SymbolImage.h"

#include "Core/Files.h"
#include "Images/LabelImages.h"
#include "Model/Enumeration.h"
#include "PackingSlips/PackingSlipRenderer.h"
#include "PackingSlips/PackingSlips.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGraphicsDropShadowEffect>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace VodudAde;

namespace Tagsmith {

namespace {

// Appends a plain "s" for every count except 1, so 0 gives "0 orders" and 1 gives "1 order". It
// suits only nouns with a regular plural.
QString plural(qint64 count, const QString& noun)
{
    return QString::number(count) + u' ' + noun + (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

// MARK: - Preview

SlipPreview::SlipPreview(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    // The alpha works out as 0.33 × 255 = 84.15, rounded to 84: black at about a third of full
    // opacity.
    shadow->setColor(QColor(0, 0, 0, qRound(0.33 * 255)));
    shadow->setBlurRadius(2);
    shadow->setOffset(0, 0);
    setGraphicsEffect(shadow);
}

// Replaces both the page size and the bitmap, so the two always belong to the same design. When
// the renderer yields no bitmap the image becomes null and the widget paints empty, rather than
// keeping the slip shown before.
void SlipPreview::setSlip(const PackingSlip& slip, const PackingSlipDesign& design, const QImage& logo)
{
    m_page = VodudAde::size(design.paper);
    m_image = PackingSlipRenderer::preview(slip, design, logo).value_or(QImage());
    setAccessibleName(QStringLiteral("Preview of the packing slip for order ") + slip.order);
    update();
}

QRect SlipPreview::imageRect() const
{
    // An empty page has no aspect ratio to scale by, so it counts as nothing to draw, like a
    // missing bitmap.
    if (m_image.isNull() || m_page.isEmpty())
        return {};
    // Takes the largest size of the page's shape that fits, then centres it. A 400 × 600 page in a
    // 500 × 600 widget stays 400 × 600 and starts at x = (500 − 400) / 2 = 50, y = 0.
    const QSizeF fitted = m_page.scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted).toRect();
}

void SlipPreview::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    // The bitmap is larger than the area it is drawn into, so smooth scaling keeps small text
    // readable.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(imageRect(), m_image);
}

// MARK: - Sheet

PackingSlipView::PackingSlipView(BenchModel& model, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
    , m_design(storedDesign(model.settings()))
{
    setObjectName(QStringLiteral("packingSlips"));
    setWindowTitle(QStringLiteral("Packing Slips"));
    // 760 × 620, or the room a smaller screen leaves, the content scrolling.
    auto* column = new QVBoxLayout(Kit::scrollingBody(this, {760, 620}));
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);

    auto* title = Kit::plainLabel(QStringLiteral("Packing Slips"), this);
    Kit::scaleFont(title, 1.4, true);
    column->addWidget(title);

    m_summary = Kit::plainLabel(this);
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    Kit::makeSecondary(m_summary);
    column->addWidget(m_summary);

    auto* row = new QHBoxLayout;
    row->setSpacing(20);
    auto* form = new QGroupBox(this);
    form->setFixedWidth(320);
    // Only creates the fields and connects them; their values arrive with the refresh at the end
    // of the constructor.
    buildForm(form);
    row->addWidget(form, 0, Qt::AlignTop);

    m_stack = new QStackedWidget(this);
    auto* previewColumn = new QWidget(m_stack);
    auto* previewLayout = new QVBoxLayout(previewColumn);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(8);
    m_preview = new SlipPreview(previewColumn);
    previewLayout->addWidget(m_preview, 1);
    auto* pager = new QHBoxLayout;
    pager->addStretch(1);
    m_previous = new QToolButton(previewColumn);
    m_previous->setIcon(SymbolImage::icon(QStringLiteral("chevron.left"), palette().color(QPalette::ButtonText)));
    m_previous->setToolTip(QStringLiteral("Previous Order"));
    m_previous->setAccessibleName(QStringLiteral("Previous Order"));
    m_pager = Kit::plainLabel(previewColumn);
    m_pager->setTextFormat(Qt::PlainText);
    // The interface font's digits are all of one width, so the pager does not jitter.
    m_next = new QToolButton(previewColumn);
    m_next->setIcon(SymbolImage::icon(QStringLiteral("chevron.right"), palette().color(QPalette::ButtonText)));
    m_next->setToolTip(QStringLiteral("Next Order"));
    m_next->setAccessibleName(QStringLiteral("Next Order"));
    pager->addWidget(m_previous);
    pager->addWidget(m_pager);
    pager->addWidget(m_next);
    pager->addStretch(1);
    previewLayout->addLayout(pager);
    // The order of adding matters: this becomes index 0 of the stack and the placeholder index 1,
    // and refresh selects them by those numbers.
    m_stack->addWidget(previewColumn);

    auto* placeholder = new QWidget(m_stack);
    auto* placeholderLayout = new QVBoxLayout(placeholder);
    placeholderLayout->addStretch(1);
    auto* symbol = Kit::plainLabel(placeholder);
    symbol->setPixmap(SymbolImage::pixmap(QStringLiteral("shippingbox"), 40, Kit::secondary(palette()),
                                          devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    auto* noOrders = Kit::plainLabel(QStringLiteral("No orders"), placeholder);
    noOrders->setAlignment(Qt::AlignCenter);
    Kit::scaleFont(noOrders, 1.2, true);
    placeholderLayout->addWidget(symbol);
    placeholderLayout->addWidget(noOrders);
    placeholderLayout->addStretch(1);
    m_stack->addWidget(placeholder);
    row->addWidget(m_stack, 1);
    column->addLayout(row, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Push buttons in a dialog are auto-default unless told otherwise, and would take over the
    // Return key when focused. Turning it off here and on the logo buttons leaves Print as the one
    // default.
    m_cancel->setAutoDefault(false);
    m_save = new QPushButton(QStringLiteral("Save PDF…"), this);
    m_save->setAutoDefault(false);
    m_print = new QPushButton(QStringLiteral("Print…"), this);
    m_print->setDefault(true);
    buttons->addWidget(m_cancel, 0, Qt::AlignVCenter);
    buttons->addWidget(m_save, 0, Qt::AlignVCenter);
    buttons->addWidget(m_print, 0, Qt::AlignVCenter);
    column->addLayout(buttons);

    // Escape rejects the dialog, as Cancel does.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &PackingSlipView::savePDF);
    connect(m_print, &QPushButton::clicked, this, &PackingSlipView::print);
    // Neither step checks its range; refresh disables the arrow that would lead past an end.
    connect(m_previous, &QToolButton::clicked, this, [this] { showSlip(m_shown - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { showSlip(m_shown + 1); });
    // Other properties of the model don't touch the slips, so only a new or changed table causes
    // the regrouping and redrawing.
    connect(&m_model, &BenchModel::changed, this, [this](BenchModel::Property property) {
        if (property == BenchModel::Property::table)
            refresh();
    });
    // Comes last because it writes to the summary, form, stack, pager and buttons, all of which
    // must have been created.
    refresh();
}

void PackingSlipView::buildForm(QWidget* box)
{
    auto* form = new QFormLayout(box);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    m_paper = new QComboBox(box);
    // Each entry carries the raw value as its data. The slot below and refresh both go by that
    // data, so titles and their order can change without affecting the stored design.
    for (PackingSlipPaper paper : allCases<PackingSlipPaper>())
        m_paper->addItem(VodudAde::title(paper), rawValue(paper));
    form->addRow(QStringLiteral("Paper"), m_paper);

    m_shop = new QLineEdit(box);
    m_shop->setPlaceholderText(QStringLiteral("Your shop"));
    form->addRow(QStringLiteral("Shop name"), m_shop);

    auto* logoRow = new QHBoxLayout;
    m_chooseLogo = new QPushButton(box);
    m_chooseLogo->setAutoDefault(false);
    m_removeLogo = new QPushButton(QStringLiteral("Remove"), box);
    m_removeLogo->setAutoDefault(false);
    logoRow->addWidget(m_chooseLogo);
    logoRow->addWidget(m_removeLogo);
    logoRow->addStretch(1);
    form->addRow(Kit::plainLabel(QStringLiteral("Logo"), box), logoRow);

    m_note = new QPlainTextEdit(box);
    // Tab moves on to the next field instead of putting a tab character into the note.
    m_note->setTabChangesFocus(true);
    form->addRow(QStringLiteral("Thank-you note"), m_note);

    // Switches carry their own labels across the form, as check boxes do here.
    m_address = new QCheckBox(QStringLiteral("Show the ship-to address"), box);
    form->addRow(m_address);
    m_prices = new QCheckBox(QStringLiteral("Show prices"), box);
    form->addRow(m_prices);

    connect(m_paper, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (auto paper = fromRawValue<PackingSlipPaper>(m_paper->itemData(index).toString())) {
            // The edit is made on a copy because setDesign compares it with m_design. Changing
            // m_design directly would make the two equal, and the change would be neither stored
            // nor shown. The other slots follow the same pattern.
            PackingSlipDesign design = m_design;
            design.paper = *paper;
            setDesign(design);
        }
    });
    // textEdited reports typing only, not setText.
    connect(m_shop, &QLineEdit::textEdited, this, [this](const QString& text) {
        PackingSlipDesign design = m_design;
        design.shopName = text;
        setDesign(design);
    });
    // The plain text editor has no signal for typing alone; textChanged also fires when the text
    // is set from code, which is why refresh has to block it.
    connect(m_note, &QPlainTextEdit::textChanged, this, [this] {
        PackingSlipDesign design = m_design;
        design.thankYou = m_note->toPlainText();
        setDesign(design);
    });
    connect(m_address, &QCheckBox::toggled, this, [this](bool on) {
        PackingSlipDesign design = m_design;
        design.showAddress = on;
        setDesign(design);
    });
    connect(m_prices, &QCheckBox::toggled, this, [this](bool on) {
        PackingSlipDesign design = m_design;
        design.showPrices = on;
        setDesign(design);
    });
    connect(m_chooseLogo, &QPushButton::clicked, this, &PackingSlipView::chooseLogo);
    connect(m_removeLogo, &QPushButton::clicked, this, &PackingSlipView::removeLogo);
}


// Gives the default design both when nothing is stored and when the stored value can't be decoded.
// The caller can't tell the two apart; keepUnreadDesign looks at the setting again before the
// first write to do so.
PackingSlipDesign PackingSlipView::storedDesign(QSettings& settings)
{
    const QVariant stored = settings.value(QLatin1String(designKey));
    if (!stored.isValid())
        return {};
    // The value may come back as bytes or as text, depending on how it was stored, and both are
    // brought to bytes before decoding. keepUnreadDesign must read it the same way, or the two
    // would disagree on what is readable.
    const QByteArray data = stored.typeId() == QMetaType::QByteArray ? stored.toByteArray()
                                                                     : stored.toString().toUtf8();
    return PackingSlipDesign::decode(data).value_or(PackingSlipDesign());
}

QString PackingSlipView::summaryText(const QList<PackingSlip>& slips, const QString& sourceName)
{
    if (slips.isEmpty())
        return QStringLiteral("This spreadsheet has no orders. Import an eBay orders report or an Etsy order items "
                              "download (or any sheet with an order number and an item column).");
    qint64 items = 0;
    // Orders are counted by slips, items by the sum of each slip's own count: slips of 2, 1 and 4
    // items read "3 orders, 7 items".
    for (const PackingSlip& slip : slips)
        items += slip.itemCount();
    return plural(slips.size(), QStringLiteral("order")) + QStringLiteral(", ") + plural(items, QStringLiteral("item"))
        + QStringLiteral(" from ") + sourceName + QStringLiteral(". One slip per order, to put in the box.");
}

QString PackingSlipView::pagerText(const QList<PackingSlip>& slips, qsizetype shown)
{
    // An index outside the list gives an empty text, which also covers an empty list.
    if (shown < 0 || shown >= slips.size())
        return {};
    const PackingSlip& slip = slips[shown];
    // The index counts from zero and the text from one, so index 0 of three slips reads "1 of 3".
    // A slip without an order number is named by its position alone.
    if (!slip.order.isEmpty())
        return QStringLiteral("Order %1 (%2 of %3)").arg(slip.order).arg(shown + 1).arg(slips.size());
    return QStringLiteral("Slip %1 of %2").arg(shown + 1).arg(slips.size());
}

// Flattens the slips into one list of pages, so that a page number of the print job leads straight
// to a slip and a page within it. Slips of one and two pages make a job of three pages. With no
// pages there is no request, and callers must check for that.
std::optional<PackingSlipView::PrintRequest> PackingSlipView::printRequest(const QList<PackingSlip>& slips,
                                                                           const PackingSlipDesign& design,
                                                                           const QImage& logo)
{
    const QList<PackingSlipRenderer::PageRef> pages = PackingSlipRenderer::pageList(slips, design);
    if (pages.isEmpty())
        return std::nullopt;
    // The job keeps its own copies: the sheet is gone before the first page is drawn.
    auto draw = [slips, design, logo, pages](qint64 index, Canvas& canvas, const Calibration&, InkMode) {
        // An index outside the page list leaves the canvas untouched instead of reading past the
        // end.
        if (index < 0 || index >= pages.size())
            return;
        const PackingSlipRenderer::PageRef& ref = pages[index];
        PackingSlipRenderer::draw(slips[ref.slip], ref.page, design, logo, canvas);
    };
    PrintRequest request;
    // The calibrations passed are empty and the draw function ignores the one it is given, so a
    // slip prints uncorrected.
    request.view = std::make_shared<PagedPrintView>(VodudAde::size(design.paper), pages.size(), PrinterCalibrations{}, draw);
    request.title = slips.size() == 1 ? QStringLiteral("Packing Slip")
                                      : QString::number(slips.size()) + QStringLiteral(" Packing Slips");
    // Progress goes by pages while the title goes by slips: 10 pages show none, 11 do, however few
    // slips they come from.
    request.showProgress = pages.size() > 10;
    return request;
}

// Groups the whole table anew on each call and returns a list of its own. Callers that need
// several slips should keep the result in a local, as refresh does, rather than call this
// repeatedly.
QList<PackingSlip> PackingSlipView::slips() const
{
    const auto& table = m_model.table();
    return table ? PackingSlips::make(*table) : QList<PackingSlip>();
}

// A null image means either that the design names no logo or that the store couldn't supply it;
// the renderer is handed the same null in both cases.
QImage PackingSlipView::logo() const
{
    if (m_design.logoFile.isEmpty())
        return {};
    return LabelImages::shared().image(m_design.logoFile).value_or(QImage());
}

// Every change to the design after construction goes through here. An equal design returns at
// once, so nothing is written or redrawn for an edit that changes nothing.
void PackingSlipView::setDesign(const PackingSlipDesign& design)
{
    if (design == m_design)
        return;
    m_design = design;
    // Only texts and switches: encoding cannot fail. A stored design that
    // couldn't be read is kept under a name of its own first, never written
    // over; when it can't be, the change lasts until the sheet closes.
    if (keepUnreadDesign())
        m_model.settings().setValue(QLatin1String(designKey), m_design.encode());
    refresh();
}

// Returns true when the design key may be written. Once a readable design has been stored, later
// calls end at the first test, so the setting aside and its message happen once.
bool PackingSlipView::keepUnreadDesign()
{
    QSettings& settings = m_model.settings();
    const QString key = QLatin1String(designKey);
    const QVariant stored = settings.value(key);
    // With nothing stored, or a value that decodes, there is nothing to lose by writing over it.
    if (!stored.isValid()
        || PackingSlipDesign::decode(stored.typeId() == QMetaType::QByteArray ? stored.toByteArray()
                                                                               : stored.toString().toUtf8()))
        return true;
    // As a file set aside: "….bad", then "….bad 2" and on, never an earlier one.
    for (int n = 1; n <= Files::maxAsideCopies; ++n) {
        // The first name tried is "packingSlipDesign.bad", the second "packingSlipDesign.bad 2".
        // The first one not yet in the settings is taken.
        const QString aside = key + QStringLiteral(".bad") + (n == 1 ? QString() : u' ' + QString::number(n));
        if (settings.contains(aside))
            continue;
        // Keeps the value exactly as it was read, bytes or text, without converting it.
        settings.setValue(aside, stored);
        m_model.post(QStringLiteral("The packing-slip design couldn’t be read"),
                     QStringLiteral("It was kept in your settings as “%1”, and the design you make now is saved in "
                                    "its place.")
                         .arg(aside));
        return true;
    }
    m_model.post(QStringLiteral("The packing-slip design couldn’t be saved"),
                 QStringLiteral("The design saved before couldn’t be read, and there was no name left to keep it "
                                "under, so nothing was written over it."));
    return false;
}

// Takes any index unchecked; one outside the slips makes refresh show the placeholder.
void PackingSlipView::showSlip(qsizetype index)
{
    m_shown = index;
    refresh();
}

void PackingSlipView::fitNoteHeight()
{
    // Two to four lines, growing with the note as it wraps at the field's width.
    const QFontMetrics metrics(m_note->font());
    const int margin = int(m_note->document()->documentMargin());
    // Before the first layout the viewport may be narrower than the margins, and the width must
    // stay positive for the text to be wrapped.
    const int width = std::max(1, m_note->viewport()->width() - 2 * margin);
    // The rectangle is made far taller than a note needs, so only the width limits the wrapping
    // and the measured height is that of the whole text.
    const QRect text = metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, m_note->toPlainText());
    // Text 48 high at a line spacing of 16 gives 3 lines. An empty note still gets 2, and anything
    // beyond 4 scrolls inside the field.
    const int lines = std::clamp(qRound(double(text.height()) / metrics.lineSpacing()), 2, 4);
    m_note->setFixedHeight(lines * metrics.lineSpacing() + 2 * m_note->frameWidth() + 2 * margin + 4);
}

// The constructor's refresh has already fitted the note once, but before the dialog was laid out,
// so the fit is repeated here.
void PackingSlipView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fitNoteHeight(); // the note's width is known now
}

// The one place that brings the widgets in line with the model and m_design. It never changes
// either, so it can be called at any time after construction.
void PackingSlipView::refresh()
{
    const QList<PackingSlip> slips = this->slips();
    const auto& table = m_model.table();
    // The substitute name never reaches the label: without a table there are no slips, and
    // summaryText then returns its no-orders text.
    m_summary->setText(summaryText(slips, table ? table->sourceName : QStringLiteral("the spreadsheet")));
    m_save->setEnabled(!slips.isEmpty());
    m_print->setEnabled(!slips.isEmpty());

    {
        // Without the blockers, the slots would take the values set here for edits and call
        // setDesign from within refresh. They last to the end of this block, after which the
        // user's edits are heard again.
        const QSignalBlocker b1(m_paper), b2(m_shop), b3(m_note), b4(m_address), b5(m_prices);
        m_paper->setCurrentIndex(m_paper->findData(rawValue(m_design.paper)));
        // Setting a text moves the cursor and drops the undo history. While the user types, the
        // design already equals the field, so the comparison leaves the field alone; the note
        // below is treated likewise.
        if (m_shop->text() != m_design.shopName)
            m_shop->setText(m_design.shopName);
        if (m_note->toPlainText() != m_design.thankYou)
            m_note->setPlainText(m_design.thankYou);
        m_address->setChecked(m_design.showAddress);
        m_prices->setChecked(m_design.showPrices);
    }
    // Must follow the block above, since the height is measured from the note's new text.
    fitNoteHeight();
    m_chooseLogo->setText(m_design.logoFile.isEmpty() ? QStringLiteral("Choose…") : QStringLiteral("Change…"));
    m_removeLogo->setVisible(!m_design.logoFile.isEmpty());

    // `shown` stays where it is when the table changes; past the slips the placeholder shows.
    if (m_shown < 0 || m_shown >= slips.size()) {
        m_stack->setCurrentIndex(1);
        return;
    }
    m_stack->setCurrentIndex(0);
    m_preview->setSlip(slips[m_shown], m_design, logo());
    m_pager->setText(pagerText(slips, m_shown));
    // With 3 slips, index 0 enables only Next, index 1 both, and index 2 only Previous.
    m_previous->setEnabled(m_shown > 0);
    m_next->setEnabled(m_shown < slips.size() - 1);
}

// MARK: - Actions

void PackingSlipView::chooseLogo()
{
    auto* dialog = new QFileDialog(
        this, QStringLiteral("Choose your shop’s logo. A copy is kept with Tagsmith, so the original can move."),
        QString(),
        QStringLiteral("Pictures and PDF (*.png *.jpg *.jpeg *.gif *.bmp *.tif *.tiff *.webp *.pdf);;All files (*)"));
    dialog->setObjectName(QStringLiteral("logoPanel"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Use Logo"));
    // The dialog is opened without waiting and outlives this call, so it deletes itself on
    // closing. The choice arrives later through fileSelected; cancelling sends nothing and leaves
    // the design as it was.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (!path.isEmpty())
            useLogo(path);
    });
    dialog->open();
}

void PackingSlipView::useLogo(const QString& path)
{
    // The design records the name the store gives back, not the chosen path. On failure the
    // message is posted and the current logo stays.
    const auto stored = LabelImages::shared().add(path);
    if (!stored) {
        m_model.post(QStringLiteral("That picture couldn’t be used"), errorDescription(stored.error()));
        return;
    }
    PackingSlipDesign design = m_design;
    design.logoFile = *stored;
    setDesign(design);
}

void PackingSlipView::removeLogo()
{
    // The copy stays in the store; the clean-up at the next start removes it.
    PackingSlipDesign design = m_design;
    // An empty name is what marks a design without a logo: logo() then returns null and refresh
    // hides the Remove button.
    design.logoFile.clear();
    setDesign(design);
}

void PackingSlipView::savePDF()
{
    const QList<PackingSlip> slips = this->slips();
    // The document is rendered before a file is asked for, so a rendering failure is reported
    // without the user choosing a name first, and a table change during the choice doesn't alter
    // what is saved.
    const auto pdf = PackingSlipRenderer::pdf(slips, m_design, logo());
    if (!pdf) {
        m_model.post(QStringLiteral("The PDF couldn’t be saved"), pdf.error());
        return;
    }
    // An empty result isn't an error: there is nothing to save, so neither panel nor message
    // appears.
    if (pdf->isEmpty())
        return;
    ExportPanels::SavePanel panel;
    panel.title = QStringLiteral("Save PDF");
    panel.suggestedName = QStringLiteral("Packing Slips.pdf");
    panel.message = QStringLiteral("A page per slip at ") + VodudAde::title(m_design.paper)
        + QStringLiteral(". Print it at 100% (Actual Size).");
    panel.extension = QStringLiteral("pdf");
    const auto path = m_model.panels().chooseFile(panel);
    // No path means no file was chosen, so the method ends without a message and the sheet stays
    // open.
    if (!path)
        return;
    if (auto written = Files::writeAtomically(*path, *pdf); !written)
        m_model.post(QStringLiteral("The PDF couldn’t be saved"), written.error());
}

void PackingSlipView::print()
{
    // Built while the sheet is still open, from copies of the slips, design and logo, so the job
    // no longer depends on the sheet's state.
    auto request = printRequest(slips(), m_design, logo());
    // The sheet closes first, so the print dialog comes up over the window.
    reject();
    // m_model is still read after reject(), so the sheet object must outlive that call. With no
    // pages to print, the sheet has closed and no job starts.
    if (request)
        runPrintJob(m_model.printRoad(), request->view, request->title, request->showProgress, false);
}

} // namespace Tagsmith
