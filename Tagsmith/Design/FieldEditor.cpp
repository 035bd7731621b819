/*
 * Builds the form that edits one label line, and the small widgets it is made of: a text box that
 * grows with its text, the barcode verdict, the size limit and the picture controls. Construction
 * runs build(), which makes the rows that the line's kind, source and symbology call for, and then
 * refresh(), which fills them from the stored line. An edit goes the other way, from a control's
 * signal through write(), which reads the line, changes it and stores it whole through the
 * binding. The signals are already connected when refresh() runs, so it sets controls through
 * signal blockers or listens to signals that fire just for the user; without that, showing a line
 * would also write it.
 */
#include "Tagsmith/Design/FieldEditor.h"

#include "Tagsmith/Design/ColorControls.h"
#include "Tagsmith/Design/FieldListSection.h"
#include "Tagsmith/Design/InspectorView.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/SymbolImage.h"

#include "Barcode/Barcode.h"
#include "Batch/Batch.h"
#include "Format/DateText.h"
#include "Format/DayColors.h"
#include "Format/PriceFormat.h"
#include "Core/Text.h"
#include "Images/LabelImages.h"
#include "Render/TextFit.h"

#include <QAccessibleWidget>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QSlider>
#include <QSpinBox>
#include <QTextBlock>
#include <QTimeZone>
#include <cmath>
#include <QToolButton>
#include <QVBoxLayout>

namespace Tagsmith::Design {

using namespace VodudAde;
using Property = BenchModel::Property;

namespace {

// Marks what the user can still put right, such as an empty value or a refused paste; the red
// below is for a barcode that can't be made.
const QColor orange(0xE6, 0x7E, 0x00);

// Assistive technology reads the "Size on the label" slider in parts
// ("1.5 parts"), not in the tenths the slider counts.
class ShareAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ShareAccessible(QSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    // The value interface is a second base class, so its address inside the object differs from
    // the first one's. The cast has to happen here, while the type is known, because the caller
    // gets a bare pointer.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        // A slider at 15 reads as "1.5 parts". Other kinds of text, such as the name, come from
        // the base class.
        if (t == QAccessible::Value)
            return QString::asprintf("%.1f parts", slider()->value() / 10.0);
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return slider()->value() / 10.0; }
    // Rounds to the nearest tenth, so 1.26 becomes 13 on the slider and not 12. The slider holds
    // the result within its range and signals the change, so a value set by assistive technology
    // is stored just as a drag is.
    void setCurrentValue(const QVariant& value) override { slider()->setValue(int(std::lround(value.toDouble() * 10))); }
    QVariant maximumValue() const override { return slider()->maximum() / 10.0; }
    QVariant minimumValue() const override { return slider()->minimum() / 10.0; }
    QVariant minimumStepSize() const override { return 0.1; }

private:
    QSlider* slider() const { return static_cast<QSlider*>(widget()); }
};

// The factory below knows the slider by this object name. build() sets it right after making the
// slider, because Qt keeps the first accessible object it creates for a widget.
const QLatin1String shareName("lineShare");

// Qt asks each installed factory in turn, with the object's class name as the key. Returning null
// for other objects, other sliders included, leaves them to the next factory or to Qt's own.
QAccessibleInterface* shareAccessible(const QString& key, QObject* object)
{
    if (key == QLatin1String("QSlider") && object->objectName() == shareName)
        return new ShareAccessible(static_cast<QSlider*>(object));
    return nullptr;
}
const QColor red(0xC6, 0x28, 0x28);

// Used for comparison, so that a caption that differs from the value in spacing alone doesn't
// count as different.
QString withoutWhitespace(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!c.isSpace())
            out.append(c);
    return out;
}

// The caption a linear symbol prints, when it differs from the value.
std::optional<QString> printedText(const LinearBarcode& symbol, const QString& value)
{
    // The EAN-13 and UPC-A captions are joined from their digit groups and returned without a
    // comparison, so a full code that is already right is still shown as it prints. Other captions
    // are compared with the value first.
    return std::visit(
        [&](const auto& caption) -> std::optional<QString> {
            using T = std::decay_t<decltype(caption)>;
            if constexpr (std::is_same_v<T, LinearBarcode::Caption::Ean13>)
                return caption.first + u' ' + caption.left + u' ' + caption.right;
            else if constexpr (std::is_same_v<T, LinearBarcode::Caption::UpcA>)
                return caption.first + u' ' + caption.left + u' ' + caption.right + u' ' + caption.last;
            else {
                // A caption "AB 12" for the value "AB12" counts as the same and adds no row; an
                // added check character makes the two differ and is shown.
                if (withoutWhitespace(caption.text) == withoutWhitespace(value))
                    return std::nullopt;
                return caption.text;
            }
        },
        symbol.caption.value());
}

} // namespace

// MARK: - Growing text field

GrowingTextEdit::GrowingTextEdit(int least, int most, QWidget* parent)
    : Kit::GuardedTextEdit(parent), m_least(least), m_most(most)
{
    // Tab moves on to the next control of the form, so it can't be typed into the value.
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Wrapped lines never need to scroll across, and a bar there would take
    // a line's room.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The padding lies around the viewport rather than inside it, so that the
    // viewport holds whole lines: scrolled, it shows no part of the next one.
    m_padding = int(std::ceil(document()->documentMargin()));
    // The margin must be read before it is set to zero here; the same width then comes back as the
    // viewport's margins. In the other order the padding would be lost.
    document()->setDocumentMargin(0);
    setViewportMargins(m_padding, m_padding, m_padding, m_padding);
    connect(this, &QPlainTextEdit::textChanged, this, &GrowingTextEdit::fit);
    fit();
}

int GrowingTextEdit::lineHeight() const
{
    // As the editor lays its lines out, which may differ from the font's
    // line spacing by the leading.
    const QTextBlock first = document()->begin();
    // A document that hasn't been laid out yet has no line to measure, as in the first fit() from
    // the constructor. The font's height stands in until then.
    if (first.isValid() && first.layout() && first.layout()->lineCount() > 0)
        return int(std::ceil(first.layout()->lineAt(0).height()));
    return fontMetrics().height();
}

// Sets the widget's height to the number of wrapped lines, kept between the least and the most it
// was made with. It runs on each signalled text change and on each change of width; showValue()
// calls it by hand because it blocks the signals.
void GrowingTextEdit::fit()
{
    int lines = 0;
    // Counts lines as they wrap, not paragraphs: one long paragraph wrapped over three lines
    // counts as three. A block that is empty or not yet laid out counts as one, so an empty field
    // keeps a line's height.
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    // With limits of 1 and 4, six lines show as four and the rest scroll. At 17 pixels a line, a
    // padding of 4 and a frame of 1, the height is 4 × 17 + 1 + 8 + 2 = 79.
    const int shown = std::clamp(lines, m_least, m_most);
    // The editor counts a line as shown only with a pixel to spare below it.
    const int height = shown * lineHeight() + 1 + 2 * m_padding + frameWidth() * 2;
    m_shown = shown;
    // Least and most height are equal once the height is fixed, so both are compared, and an
    // unchanged height causes no new layout of the form.
    if (height != maximumHeight() || height != minimumHeight())
        setFixedHeight(height);
}

void GrowingTextEdit::resizeEvent(QResizeEvent* event)
{
    // The base class wraps the text to the new width first, so fit() counts the new lines. The
    // test on the width also keeps the height that fit() sets from calling fit() again.
    QPlainTextEdit::resizeEvent(event);
    // At another width the text wraps into another number of lines.
    if (event->size().width() != event->oldSize().width())
        fit();
}

// MARK: - Barcode check

QList<BarcodeCheck::Row> BarcodeCheck::rows(const BenchModel& model, const LabelField& field)
{
    // Resolves the label for the row now previewed, so the verdict is about the value that row
    // gives and changes as the user steps through the sheet.
    const ResolvedLabel label = Batch::sample(model.makeBatchInput(), model.previewRow(), model.size().rowCounts);
    const QString value = label.value(field.id);
    if (value.isEmpty())
        return {{QStringLiteral("exclamationmark.triangle"), QStringLiteral("No value in this row."), Tone::warning}};
    // A typed value is checked as if missing check digits may be added. A value from a column
    // follows the line's own setting, which has a checkbox for UPC-A, EAN-13 and ITF-14.
    const bool addsCheckDigit = field.source.isColumn() ? field.addsCheckDigit : true;
    const auto made = Barcode::make(field.symbology, value, addsCheckDigit, false, true);
    if (!made) {
        // The barcode's own reason is shown where it has one; the general sentence keeps the row
        // from being blank where it has none.
        QString text = made.error().errorDescription();
        if (text.isEmpty())
            text = QStringLiteral("Can’t make this barcode.");
        return {{QStringLiteral("exclamationmark.triangle"), text, Tone::refusal}};
    }
    // A good barcode gives up to two rows, the printed caption and the note for this line, or none
    // when there is nothing to add. The warning and the refusal above each stand alone.
    QList<Row> rows;
    if (const LinearBarcode* symbol = made->linear())
        if (const auto printed = printedText(*symbol, value))
            rows.append({QStringLiteral("checkmark.circle"), QStringLiteral("Prints as ") + *printed, Tone::info});
    if (const auto note = label.notes.constFind(field.id); note != label.notes.cend())
        rows.append({QStringLiteral("info.circle"), *note, Tone::info});
    return rows;
}

BarcodeCheck::BarcodeCheck(BenchModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Two lines are enough because rows() returns two at most. refresh() walks these lines and not
    // the rows, so a third kind of row would stay unseen until another line is made here.
    for (int i = 0; i < 2; ++i) {
        auto* line = new Kit::SymbolText(this);
        Kit::scaleFont(line->label(), 0.92);
        line->hide();
        column->addWidget(line);
        m_lines.append(line);
    }
}

void BarcodeCheck::refresh(const LabelField& field)
{
    m_rows = rows(m_model, field);
    for (int i = 0; i < m_lines.size(); ++i) {
        m_lines[i]->setVisible(i < m_rows.size());
        if (i >= m_rows.size())
            continue;
        const Row& row = m_rows[i];
        const QColor color = row.tone == Tone::warning ? orange
                           : row.tone == Tone::refusal ? red
                                                       : Kit::secondary(palette());
        m_lines[i]->set(row.symbol, row.text, color);
    }
    // With no rows the whole widget hides, and a barcode with nothing to report takes no room in
    // the form.
    setVisible(!m_rows.isEmpty());
}

// MARK: - Size limit

SizeLimit::SizeLimit(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_label = Kit::plainLabel(this);
    m_spin = new QSpinBox(this);
    // Zero is a real setting here and means no limit, as the title says. setSize() clamps to this
    // same range, so the two must change together.
    m_spin->setRange(0, 96);
    row->addWidget(m_label, 1);
    row->addWidget(m_spin);
    // Runs on typing and on the arrows alike. The callback is optional, so it is tested before it
    // is called; the editor sets it after making the control.
    connect(m_spin, &QSpinBox::valueChanged, this, [this](int value) {
        m_label->setText(title(value));
        if (changed)
            changed(value);
    });
}

QString SizeLimit::title(double size)
{
    if (size <= 0)
        return QStringLiteral("Largest size: as big as fits");
    // The fraction is dropped, so a stored 12.7 is titled "12 pt".
    return QStringLiteral("Largest size: ") + QString::number(std::int64_t(size)) + QStringLiteral(" pt");
}

// Shows a stored size without writing it. A stored 120 keeps the title "120 pt" while the box
// stands at 96. If the box could signal here, its slot would retitle the row and hand 96 back to
// the line.
void SizeLimit::setSize(double size)
{
    m_label->setText(title(size));
    m_spin->setAccessibleName(m_label->text());
    const QSignalBlocker block(m_spin);
    m_spin->setValue(int(std::clamp(size, 0.0, 96.0)));
}

// MARK: - Picture controls

PictureControls::PictureControls(BenchModel& model, LineBinding field, QWidget* parent)
    : QWidget(parent), m_model(model), m_field(std::move(field))
{
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    m_thumbnail = Kit::plainLabel(this);
    m_thumbnail->setFixedSize(44, 44);
    m_thumbnail->setAlignment(Qt::AlignCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    m_choose = new QPushButton(this);
    m_hint = Kit::captionLabel({}, this);
    column->addWidget(m_choose, 0, Qt::AlignLeft);
    column->addWidget(m_hint);
    row->addWidget(m_thumbnail, 0, Qt::AlignVCenter);
    row->addLayout(column, 1);
    form->addRow(row);
    // The line's id is read when the button is clicked, through the binding, and not kept from the
    // time the button was made.
    connect(m_choose, &QPushButton::clicked, this, [this] { m_model.choosePicture(m_field.get().id); });
    m_style = new QComboBox(this);
    for (ImageStyle style : allCases<ImageStyle>())
        m_style->addItem(VodudAde::title(style));
    m_style->setToolTip(QStringLiteral("Label printers print only black dots: black and white suits logos, dots suit "
                                       "photos. Shades of gray and full colour are for inkjet and laser printers and "
                                       "sheets."));
    form->addRow(QStringLiteral("Print as"), m_style);
    // This signal comes from the user's choice and not from setCurrentIndex(), but it also comes
    // when the same item is picked again. The comparison keeps such a pick from storing an
    // unchanged line.
    connect(m_style, &QComboBox::activated, this, [this](int index) {
        LabelField line = m_field.get();
        const ImageStyle style = allCases<ImageStyle>()[size_t(index)];
        if (line.imageStyle == style)
            return;
        line.imageStyle = style;
        m_field.set(line);
    });
    refresh();
}

// Hands the menu over so that the editor can put it in its own form, in line with the other rows.
// The menu stays connected and refresh() goes on setting it through m_style, so the caller must
// keep it alive as long as this widget.
QComboBox* PictureControls::detachPrintAs()
{
    // Taking a row out of the form deletes nothing: the label, its layout item and the menu's
    // layout item are now this function's to delete.
    const QFormLayout::TakeRowResult row = static_cast<QFormLayout*>(layout())->takeRow(m_style);
    if (row.labelItem) {
        delete row.labelItem->widget();
        delete row.labelItem;
    }
    delete row.fieldItem; // the layout item, not the menu
    return m_style;
}

void PictureControls::refresh()
{
    const LabelField line = m_field.get();
    const bool none = line.imageFile.isEmpty();
    m_choose->setText(none ? QStringLiteral("Choose Picture…") : QStringLiteral("Change Picture…"));
    // This computer reads no HEIC pictures.
    m_hint->setText(none ? QStringLiteral("PNG, JPEG, TIFF or PDF") : QStringLiteral("A copy is kept with the app."));
    {
        const QSignalBlocker block(m_style);
        m_style->setCurrentIndex(int(std::ranges::find(allCases<ImageStyle>(), line.imageStyle)
                                     - allCases<ImageStyle>().begin()));
    }
    // Refreshes come with every change of the line, so the picture is read again just when its
    // file name changes. The test for an empty pixmap lets the first refresh through when there is
    // no picture, since both names are empty then.
    if (line.imageFile == m_shownFile && !m_thumbnail->pixmap().isNull())
        return;
    m_shownFile = line.imageFile;
    const qreal dpr = devicePixelRatioF();
    // No picture chosen and a picture that can't be read end the same way, with the placeholder
    // symbol; m_showsPicture tells whether a real picture is shown.
    const auto picture = none ? std::nullopt : LabelImages::shared().image(line.imageFile);
    m_showsPicture = picture.has_value();
    if (!picture) {
        m_thumbnail->setPixmap(SymbolImage::pixmap(QStringLiteral("photo"), 24, Kit::secondary(palette()), dpr));
        return;
    }
    // Allocates device pixels but draws in units of 44 by 44: at a ratio of 2 the pixmap is 88 by
    // 88 pixels and the drawing below stays the same.
    QPixmap card(QSize(44, 44) * dpr);
    card.setDevicePixelRatio(dpr);
    card.fill(Qt::transparent);
    QPainter painter(&card);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, 44, 44), 4, 4);
    painter.fillPath(shape, Qt::white);
    // Fits the picture within 40 by 40, its proportions kept, which leaves at least 2 units on
    // each side. A picture of 400 by 200 becomes 40 by 20 and is drawn at (2, 12).
    const QSizeF fitted = QSizeF(picture->size()).scaled(QSizeF(40, 40), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(QPointF((44 - fitted.width()) / 2, (44 - fitted.height()) / 2), fitted), *picture);
    painter.setPen(QPen(Kit::withOpacity(palette().color(QPalette::WindowText), 0.15), 1));
    // A pen one unit wide is centred on its path, so the half-unit inset puts the border wholly
    // inside the card.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 43, 43), 3.5, 3.5);
    // Painting has to end before the label takes its copy of the pixmap.
    painter.end();
    m_thumbnail->setPixmap(card);
}

// MARK: - Editor

QString FieldEditor::linesTitle(std::int64_t lines)
{
    return QStringLiteral("Up to ") + QString::number(lines) + (lines == 1 ? QStringLiteral(" line") : QStringLiteral(" lines"));
}

QString FieldEditor::charactersTitle(std::int64_t characters)
{
    return QStringLiteral("To ") + QString::number(characters) + QStringLiteral(" characters");
}

// The one limit for a value, in characters: showValue(), the paste check and both messages take it
// from here, so they can't disagree. It follows from the most lines a text line may have.
qsizetype FieldEditor::longestValue()
{
    return TextFit::mostShown(mostLines);
}

QString FieldEditor::tooLongText()
{
    return QStringLiteral("This text is longer than %1 characters, more than a label can show. It’s kept as it is; "
                          "only its start shows here, and it can’t be changed here.")
        .arg(QLocale().toString(longestValue()));
}

// With a line number the message is about that line of the pasted text; without one it is about
// the whole value as it would be after the paste.
QString FieldEditor::pasteRefusal(std::optional<qsizetype> line)
{
    return Kit::pasteRefusal(line, longestValue(), QStringLiteral("more than a label can show."));
}

QString FieldEditor::dayOffsetTitle(std::int64_t d)
{
    if (d == 0)
        return QStringLiteral("On the date");
    if (d == 1)
        return QStringLiteral("1 day later");
    if (d == -1)
        return QStringLiteral("1 day earlier");
    if (d > 1)
        return QString::number(d) + QStringLiteral(" days later");
    // The sign turns into the word "earlier", so -3 reads as "3 days earlier".
    return QString::number(-d) + QStringLiteral(" days earlier");
}

QString FieldEditor::placeholder(Symbology symbology)
{
    return hint(symbology);
}

// Writes an amount in the line's own currency and notation for use as a menu item. When the amount
// can't be put into parts it is shown as given, so the item isn't blank.
QString FieldEditor::sampleAmount(const QString& amount, const QString& currency, PriceNotation notation)
{
    if (const auto parts = PriceFormat::parts(amount, currency, notation))
        return parts->plain();
    return amount;
}

// Gathers what decides which controls a line gets. refresh() fills the controls that exist but
// makes none, so a line whose shape changes needs a new editor. A new condition in build() that
// rests on another property needs that property here as well.
FieldEditor::Shape FieldEditor::shape(const BenchModel& model, const LabelField& field)
{
    return {field.id,           field.kind,
            field.source.which(), field.symbology,
            field.fill.has_value(), model.makeBatchInput().usesSheet()};
}

FieldEditor::FieldEditor(BenchModel& model, const QUuid& id, QWidget* parent)
    : Kit::Section(QString(), parent), m_model(model), m_id(id)
{
    // If the line is no longer there, the binding reads as a fresh text line and drops what is
    // written to it. build() and refresh() can then run as usual without a test for a missing
    // line.
    if (const auto binding = model.fieldBinding(id))
        m_field = LineBinding::of(*binding);
    else
        m_field = {[] { return LabelField::create(FieldKind::text); }, [](const LabelField&) {}};
    build();
    refresh();
}

// Starts from the line as it is stored now, not from a copy kept since build(), so a change to one
// property doesn't undo changes made meanwhile to the others.
void FieldEditor::write(const std::function<void(LabelField&)>& edit)
{
    LabelField line = m_field.get();
    edit(line);
    m_field.set(line);
}

void FieldEditor::addRow(const QString& label, QWidget* control)
{
    // A control without a label spans both columns of the form.
    if (label.isEmpty())
        form()->addRow(control);
    else
        form()->addRow(label, control);
}

void FieldEditor::showValue(const QString& text)
{
    // A value longer than any label shows is laid out only as far as the
    // field can show (a line of a million characters took minutes); the
    // line keeps it whole.
    const qsizetype longest = longestValue();
    // The size counts UTF-16 units, which is quick and can't be lower than the number of
    // characters, so a short text passes at once. Only a longer one is walked: with a limit of
    // 100, sixty flag emoji are 240 units but 60 characters, and stay editable.
    const bool tooLong = text.size() > longest && Text::graphemePrefix(text, longest).size() < text.size();
    constexpr qsizetype shownStart = 1000;
    const QString shown = tooLong ? Text::graphemePrefix(text, shownStart) + QStringLiteral("…") : text;
    if (m_value->isReadOnly() != tooLong) {
        // This must come before the note changes: showValueNote() ignores an empty text while the
        // field is read-only, so the old warning would stay if the field were unlocked afterwards.
        m_value->setReadOnly(tooLong);
        showValueNote(tooLong ? tooLongText() : QString());
    }
    // Setting the same text again would reset the cursor and the undo history for nothing.
    if (m_value->toPlainText() == shown)
        return;
    // Without the blocker the text set here would be written back to the line, and a long value
    // would be replaced by its first thousand characters and an ellipsis. The blocker silences the
    // box's own resizing too, hence the call to fit() below.
    const QSignalBlocker block(m_value);
    m_value->setPlainText(shown);
    m_value->fit();
}

void FieldEditor::showValueNote(const QString& text)
{
    if (text.isEmpty() && m_value->isReadOnly())
        return; // the value stays too long to change
    if (!text.isEmpty())
        m_valueNote->set(QStringLiteral("exclamationmark.triangle"), text, orange);
    form()->setRowVisible(m_valueNote, !text.isEmpty());
}

bool FieldEditor::rowShown(QWidget* control) const
{
    // Controls that the line's kind doesn't use are null and count as not shown.
    return control && form()->isRowVisible(control);
}

// Returns the row and hands the spin box and its title back through the references. Both are
// children of the row, which lets refresh() hide the pair through the spin box's parent.
QWidget* FieldEditor::stepperRow(QSpinBox*& spin, QLabel*& label, int low, int high, int step)
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    label = Kit::plainLabel(row);
    spin = new QSpinBox(row);
    // The range is set before the caller connects the signal. A low end above zero moves the box
    // off its initial 0, and that move would otherwise be written to the line.
    spin->setRange(low, high);
    spin->setSingleStep(step);
    layout->addWidget(label, 1);
    layout->addWidget(spin);
    return row;
}

void FieldEditor::build()
{
    const LabelField line = m_field.get();
    // Recorded before any row is made, because the choice of the value field below reads it.
    m_shape = shape(m_model, line);
    const FieldKind kind = line.kind;

    m_name = new QLineEdit(this);
    addRow(QStringLiteral("Name"), m_name);
    // textEdited comes from the user's typing and not from setText(), so refresh() can fill the
    // field without writing the name back.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { write([&](LabelField& f) { f.name = text; }); });

    if (kind != FieldKind::serial && kind != FieldKind::image) {
        m_source = new SourcePicker(m_model, m_field, false, this);
        form()->addRow(m_source->detachTitle(), m_source);
    }

    // The value field, by kind and source.
    const bool column = line.source.isColumn();
    const bool typed = line.source.isTyped();
    // In the cases that match neither branch, such as a column with rows to read, m_value stays
    // null. The code below and refresh() test it before use.
    if (typed && (kind == FieldKind::text || kind == FieldKind::price || kind == FieldKind::barcode)) {
        m_valueTitle = kind == FieldKind::text    ? QStringLiteral("Text")
                     : kind == FieldKind::price   ? QStringLiteral("Price")
                                                  : QStringLiteral("Value");
        m_value = new GrowingTextEdit(1, 4, this);
        if (kind == FieldKind::barcode)
            m_value->setPlaceholderText(placeholder(line.symbology));
    } else if (column && kind != FieldKind::serial && kind != FieldKind::image && !m_shape.tableWithRows) {
        // The line's text stands in for the column while there is no row to read.
        m_valueTitle = QStringLiteral("Sample");
        m_value = new GrowingTextEdit(1, 3, this);
    }
    if (m_value) {
        m_value->setObjectName(QStringLiteral("value"));
        m_value->setAccessibleName(m_valueTitle);
        addRow(m_valueTitle, m_value);
        // Decides on a paste before it reaches the text: a returned message refuses it, nothing
        // lets it in. The cheap tests come first, and the text after the paste is put together
        // just when they can't settle it.
        m_value->check = [this](const QString& pasted) -> std::optional<QString> {
            const qsizetype longest = longestValue();
            if (const auto line = Text::overlongLine(pasted, longest))
                return pasteRefusal(line);
            const QTextCursor cursor = m_value->textCursor();
            const QString before = m_value->toPlainText();
            // Text the paste replaces doesn't count: 20 units held, 5 of them selected and 10
            // pasted make 25. A total within the limit in units is within it in characters too, so
            // the exact count isn't needed.
            if (before.size() - (cursor.selectionEnd() - cursor.selectionStart()) + pasted.size() <= longest)
                return std::nullopt;
            // Cursor positions serve as indexes into the plain text, since each line break takes
            // one place in both.
            const QString after = before.first(cursor.selectionStart()) + pasted + before.sliced(cursor.selectionEnd());
            if (Text::graphemePrefix(after, longest).size() < after.size())
                return pasteRefusal(std::nullopt);
            return std::nullopt;
        };
        m_value->refused = [this](const QString& why) { showValueNote(why); };
        m_valueNote = new Kit::SymbolText(this);
        Kit::scaleFont(m_valueNote->label(), 0.92);
        m_valueNote->label()->setWordWrap(true);
        addRow({}, m_valueNote);
        form()->setRowVisible(m_valueNote, false);
        connect(m_value, &QPlainTextEdit::textChanged, this, [this] {
            // The paste refusal is about an attempt now past, so the next change clears it.
            showValueNote({});
            const QString text = m_value->toPlainText();
            write([&](LabelField& f) { f.text = text; });
        });
    }

    if (kind != FieldKind::price && kind != FieldKind::image) {
        m_prefix = new QLineEdit(this);
        m_prefix->setPlaceholderText(QStringLiteral("e.g. Item "));
        m_prefix->setToolTip(
            QStringLiteral("Words printed in front of the value, like “Item ” or “Bin ”. Barcodes include them."));
        addRow(QStringLiteral("Text before it"), m_prefix);
        connect(m_prefix, &QLineEdit::textEdited, this, [this](const QString& text) {
            write([&](LabelField& f) { f.prefix = text; });
        });
    }

    // Uses clicked and not toggled, because setChecked() in refresh() would fire the latter. The
    // setter is captured by value, as the slot outlives this call.
    auto toggle = [this](const QString& text, const QString& tip, auto apply) {
        auto* box = new QCheckBox(text, this);
        box->setToolTip(tip);
        addRow({}, box);
        connect(box, &QCheckBox::clicked, this, [this, apply](bool on) { write([&](LabelField& f) { apply(f, on); }); });
        return box;
    };
    auto combo = [this](const QString& label, const QString& tip) {
        auto* box = new QComboBox(this);
        box->setToolTip(tip);
        addRow(label, box);
        return box;
    };
    auto sizeLimit = [this] {
        m_sizeLimit = new SizeLimit(this);
        addRow({}, m_sizeLimit);
        m_sizeLimit->changed = [this](double size) { write([&](LabelField& f) { f.maxSize = size; }); };
    };

    switch (kind) {
    case FieldKind::text: {
        addRow({}, stepperRow(m_lines, m_linesLabel, 1, mostLines, 1));
        // This signal fires for changes made in code as well, so refresh() blocks it. The title is
        // set here directly and follows each step.
        connect(m_lines, &QSpinBox::valueChanged, this, [this](int n) {
            m_linesLabel->setText(linesTitle(n));
            write([&](LabelField& f) { f.maxLines = n; });
        });
        sizeLimit();
        m_shorten = toggle(QStringLiteral("Shorten long text"),
                           QStringLiteral("Text longer than this is cut in the middle with “…”, keeping its start and "
                                          "end (for long product titles)."),
                           [](LabelField& f, bool on) { f.maxCharacters = on ? 60 : 0; });
        addRow({}, stepperRow(m_characters, m_charactersLabel, 10, 200, 5));
        connect(m_characters, &QSpinBox::valueChanged, this, [this](int n) {
            m_charactersLabel->setText(charactersTitle(n));
            write([&](LabelField& f) { f.maxCharacters = n; });
        });
        m_stacked = toggle(QStringLiteral("One word per line (stacked)"),
                           QStringLiteral("Puts each word on its own line, the way a library spine label stacks a call "
                                          "number: “FIC SMI” prints FIC over SMI."),
                           [](LabelField& f, bool on) { f.stacked = on; });
        break;
    }
    case FieldKind::price: {
        m_currency = new QLineEdit(this);
        addRow(QStringLiteral("Currency"), m_currency);
        connect(m_currency, &QLineEdit::textEdited, this, [this](const QString& text) {
            write([&](LabelField& f) { f.currency = text; });
        });
        m_priceStyle = combo(QStringLiteral("Style"), {});
        // Left blank because its text is a sample price in the line's currency and notation, which
        // refresh() writes each time. The two items stand in the order of the price styles, since
        // the slot uses the index to pick one.
        m_priceStyle->addItem(QString());
        m_priceStyle->addItem(QStringLiteral("Big with raised cents"));
        connect(m_priceStyle, &QComboBox::activated, this, [this](int index) {
            write([&](LabelField& f) { f.priceStyle = allCases<PriceStyle>()[size_t(index)]; });
        });
        m_notation = combo(QStringLiteral("Numbers"),
                           QStringLiteral("How prices are written where you sell: the symbol before or after, and a "
                                          "point or a comma for cents."));
        // One blank item for each notation, in the order of the cases; refresh() writes a sample
        // amount into each, so the names follow the currency as it is typed.
        for (size_t i = 0; i < allCases<PriceNotation>().size(); ++i)
            m_notation->addItem(QString());
        connect(m_notation, &QComboBox::activated, this, [this](int index) {
            write([&](LabelField& f) { f.priceNotation = allCases<PriceNotation>()[size_t(index)]; });
        });
        break;
    }
    case FieldKind::barcode: {
        m_symbology = combo(QStringLiteral("Type"),
                            QStringLiteral("Not sure? Code 128 works for most stock labels. UPC-A and EAN-13 are the "
                                           "product codes on shop goods, QR codes open on phones, Code 39 is for older "
                                           "scanners, GS1-128 and ITF-14 are for cartons and pallets, and Data Matrix "
                                           "is a small square code for parts."));
        for (Symbology s : allCases<Symbology>())
            m_symbology->addItem(VodudAde::title(s));
        connect(m_symbology, &QComboBox::activated, this, [this](int index) {
            write([&](LabelField& f) { f.symbology = allCases<Symbology>()[size_t(index)]; });
        });
        // The wording is fixed when the form is built. The symbology is part of the shape for this
        // reason and for the three boxes below, which exist for some types alone.
        m_showsText = toggle(isSquare(line.symbology) ? QStringLiteral("Show the text under it")
                                                      : QStringLiteral("Show the digits under it"),
                             {}, [](LabelField& f, bool on) { f.showsText = on; });
        if (line.symbology == Symbology::code39)
            m_code39 = toggle(QStringLiteral("Add a check character (mod 43)"),
                              QStringLiteral("Some scanners and systems expect Code 39 to end with a check character. "
                                             "Leave it off unless yours do."),
                              [](LabelField& f, bool on) { f.code39Check = on; });
        if (line.symbology == Symbology::itf14)
            m_bearers = toggle(QStringLiteral("Bearer bars (the frame around it)"),
                               QStringLiteral("The thick frame keeps a scanner from reading part of the code as a "
                                              "shorter one. GS1 asks for it on cartons."),
                               [](LabelField& f, bool on) { f.bearerBars = on; });
        // Offered where the value comes from a sheet. BarcodeCheck treats a typed value as
        // allowing the added digit whatever the setting, so the box would do nothing to the
        // verdict there.
        if (column && (line.symbology == Symbology::upcA || line.symbology == Symbology::ean13
                       || line.symbology == Symbology::itf14))
            m_checkDigits = toggle(QStringLiteral("Add missing check digits"),
                                   QStringLiteral("For sheets whose codes leave off the last digit. Off, a code one "
                                                  "digit short is read as missing the leading 0 that Excel drops, when "
                                                  "its check digit proves it."),
                                   [](LabelField& f, bool on) { f.addsCheckDigit = on; });
        m_check = new BarcodeCheck(m_model, this);
        addRow({}, m_check);
        break;
    }
    case FieldKind::date: {
        m_dateStyle = combo(QStringLiteral("Format"), {});
        for (size_t i = 0; i < allCases<DateStyle>().size(); ++i)
            m_dateStyle->addItem(QString());
        connect(m_dateStyle, &QComboBox::activated, this, [this](int index) {
            write([&](LabelField& f) { f.dateStyle = allCases<DateStyle>()[size_t(index)]; });
        });
        // The range runs from 365 days before to 3650 after, and refresh() clamps to the same two
        // numbers.
        QWidget* offsetRow = stepperRow(m_offset, m_offsetLabel, -365, 3650, 1);
        offsetRow->setToolTip(QStringLiteral("Prints a date this many days after (or before) the day you print, for "
                                             "“use by” dates"));
        addRow({}, offsetRow);
        connect(m_offset, &QSpinBox::valueChanged, this, [this](int d) {
            m_offsetLabel->setText(dayOffsetTitle(d));
            write([&](LabelField& f) { f.dayOffset = d; });
        });
        m_dayColors = toggle(QStringLiteral("Band in the day’s colour (day dots)"),
                             QStringLiteral("The band behind this date takes the colour of its day: ")
                                 + DayColors::legend().join(QStringLiteral(", "))
                                 + QStringLiteral(". Label printers print it black with white words."),
                             [](LabelField& f, bool on) {
                                 // The colours need a band to go on, so switching them on adds a
                                 // fill if the line has none. A fill already there is kept, and
                                 // switching off leaves the fill in place.
                                 f.dayColors = on;
                                 if (on && !f.fill)
                                     f.fill = DayColors::paint(2).fill; // Monday's
                             });
        sizeLimit();
        break;
    }
    case FieldKind::serial:
        m_serial = new SerialControls(m_model, this);
        addRow({}, m_serial);
        sizeLimit();
        break;
    case FieldKind::image:
        m_picture = new PictureControls(m_model, m_field, this);
        addRow({}, m_picture);
        // The menu comes out of the picture controls into this form, so its label lines up with
        // the rows that follow. Its signal still goes to the picture controls, which store the
        // choice.
        addRow(QStringLiteral("Print as"), m_picture->detachPrintAs());
        break;
    }

    if (kind != FieldKind::barcode && kind != FieldKind::image) {
        m_weightRow = new QWidget(this);
        auto* row = new QHBoxLayout(m_weightRow);
        row->setContentsMargins(0, 0, 0, 0);
        // The buttons must stand in the order of the font weights: the slot below uses the
        // button's id as an index, and refresh() looks the button up by the same index.
        m_weight = Kit::segmented(m_weightRow, row,
                             {{QStringLiteral("Regular"), {}}, {QStringLiteral("Bold"), {}}, {QStringLiteral("Heavy"), {}}},
                             false);
        addRow(QStringLiteral("Weight"), m_weightRow);
        connect(m_weight, &QButtonGroup::idClicked, this, [this](int id) {
            write([&](LabelField& f) { f.weight = allCases<FontWeight>()[size_t(id)]; });
        });
    }
    {
        auto* alignRow = new QWidget(this);
        auto* row = new QHBoxLayout(alignRow);
        row->setContentsMargins(0, 0, 0, 0);
        m_align = Kit::segmented(alignRow, row,
                            {{QStringLiteral("text.alignleft"), QStringLiteral("Left")},
                             {QStringLiteral("text.aligncenter"), QStringLiteral("Center")},
                             {QStringLiteral("text.alignright"), QStringLiteral("Right")}},
                            true);
        addRow(QStringLiteral("Align"), alignRow);
        connect(m_align, &QButtonGroup::idClicked, this, [this](int id) {
            write([&](LabelField& f) { f.alignment = allCases<TextAlignment>()[size_t(id)]; });
        });
    }

    m_colors = new FieldColorControls(m_model, m_field, this);
    addRow({}, m_colors);

    // A static's initialiser runs once in the program, so the first editor installs the factory
    // and later ones don't. It comes before the slider is made, so the slider is described in
    // parts from the start.
    static const bool shareReadsInParts = [] {
        QAccessible::installFactory(shareAccessible);
        return true;
    }();
    Q_UNUSED(shareReadsInParts);
    m_share = new QSlider(Qt::Horizontal, this);
    m_share->setObjectName(shareName);
    // The range allows 0.3 to 4.0 parts. Setting it moves the slider from 0 to 3, which is why the
    // slot is connected further down: otherwise opening the form would write 0.3 to the line.
    m_share->setRange(3, 40); // tenths of a part
    m_share->setToolTip(QStringLiteral("How much of the label’s height this line takes, next to the others"));
    m_share->setAccessibleName(QStringLiteral("Size on the label"));
    addRow(QStringLiteral("Size on the label"), m_share);
    connect(m_share, &QSlider::valueChanged, this,
            [this](int tenths) { write([&](LabelField& f) { f.share = tenths / 10.0; }); });

    m_sameRow = new QCheckBox(QStringLiteral("Beside the line above"), this);
    m_sameRow->setToolTip(QStringLiteral("Puts this on the same row as the line above, side by side"));
    addRow({}, m_sameRow);
    connect(m_sameRow, &QCheckBox::clicked, this, [this](bool on) { write([&](LabelField& f) { f.sameRow = on; }); });
}

// Shows the stored line in the controls that build() made, leaving out those that are null, and
// stores nothing. It can be called after any change to the line or to what the samples depend on.
void FieldEditor::refresh()
{
    const LabelField line = m_field.get();
    setTitle(line.name.isEmpty() ? VodudAde::title(line.kind) : line.name);
    Kit::setFieldText(m_name, line.name);
    if (m_source)
        m_source->refresh();
    // While the user is typing, the box already holds the newest text, and setting it again could
    // move the cursor. It is left alone until it loses the focus.
    if (m_value && !m_value->hasFocus())
        showValue(line.text);
    if (m_prefix)
        Kit::setFieldText(m_prefix, line.prefix);

    // Stored values outside a control's range show in its title as stored
    // and are written only when the user changes them.
    if (m_lines) {
        m_linesLabel->setText(linesTitle(line.maxLines));
        const QSignalBlocker block(m_lines);
        m_lines->setValue(int(std::clamp<std::int64_t>(line.maxLines, 1, mostLines)));
    }
    if (m_sizeLimit)
        m_sizeLimit->setSize(line.maxSize);
    if (m_shorten) {
        const QSignalBlocker b1(m_shorten), b2(m_characters);
        m_shorten->setChecked(line.maxCharacters > 0);
        // Hides the title and the number together. A stored 0 unticks the box and hides the row; a
        // stored 5 shows "To 5 characters" with the box at 10, its lowest, and stays 5 in the
        // line.
        form()->setRowVisible(m_characters->parentWidget(), line.maxCharacters >= 1);
        m_charactersLabel->setText(charactersTitle(line.maxCharacters));
        m_characters->setValue(int(std::clamp<std::int64_t>(line.maxCharacters, 10, 200)));
        m_stacked->setChecked(line.stacked);
    }
    if (m_currency) {
        Kit::setFieldText(m_currency, line.currency);
        const QSignalBlocker b1(m_priceStyle), b2(m_notation);
        m_priceStyle->setItemText(0, sampleAmount(QStringLiteral("18"), line.currency, line.priceNotation));
        m_priceStyle->setCurrentIndex(line.priceStyle == PriceStyle::plain ? 0 : 1);
        for (size_t i = 0; i < allCases<PriceNotation>().size(); ++i)
            m_notation->setItemText(int(i), sampleAmount(QStringLiteral("1299"), line.currency, allCases<PriceNotation>()[i]));
        // Menu items stand in the order of the cases, so the position of the stored value is its
        // index, the reverse of the lookup in the slot.
        m_notation->setCurrentIndex(int(std::ranges::find(allCases<PriceNotation>(), line.priceNotation)
                                        - allCases<PriceNotation>().begin()));
    }
    if (m_symbology) {
        const QSignalBlocker block(m_symbology);
        m_symbology->setCurrentIndex(int(std::ranges::find(allCases<Symbology>(), line.symbology)
                                         - allCases<Symbology>().begin()));
        // Boxes that build() didn't make for this symbology are null and passed over.
        for (auto [box, value] : {std::pair{m_showsText, line.showsText}, std::pair{m_code39, line.code39Check},
                                  std::pair{m_bearers, line.bearerBars}, std::pair{m_checkDigits, line.addsCheckDigit}})
            if (box) {
                const QSignalBlocker b(box);
                box->setChecked(value);
            }
        // Runs on each refresh, since the verdict depends on the previewed row as well as on the
        // line.
        m_check->refresh(line);
    }
    if (m_dateStyle) {
        const QSignalBlocker b1(m_dateStyle), b2(m_offset), b3(m_dayColors);
        // Each format is shown as the print date written that way, without the line's own day
        // offset.
        for (size_t i = 0; i < allCases<DateStyle>().size(); ++i)
            m_dateStyle->setItemText(int(i), DateText::format(m_model.printDate(), allCases<DateStyle>()[i], QLocale(),
                                                              QTimeZone::systemTimeZone()));
        m_dateStyle->setCurrentIndex(int(std::ranges::find(allCases<DateStyle>(), line.dateStyle)
                                         - allCases<DateStyle>().begin()));
        m_offsetLabel->setText(dayOffsetTitle(line.dayOffset));
        m_offset->setValue(int(std::clamp<std::int64_t>(line.dayOffset, -365, 3650)));
        m_dayColors->setChecked(line.dayColors);
    }
    if (m_picture)
        m_picture->refresh();
    if (m_weight) {
        const QSignalBlocker block(m_weight);
        m_weight->button(int(std::ranges::find(allCases<FontWeight>(), line.weight) - allCases<FontWeight>().begin()))
            ->setChecked(true);
    }
    {
        const QSignalBlocker block(m_align);
        m_align->button(int(std::ranges::find(allCases<TextAlignment>(), line.alignment)
                            - allCases<TextAlignment>().begin()))
            ->setChecked(true);
    }
    m_colors->refresh();
    {
        const QSignalBlocker block(m_share);
        // Rounds to the nearest tenth, so a share of 1.26 shows at 13. A stored 5.0 would be 50
        // and shows at 40, the slider's end, but the blocker keeps the stored share as it is.
        m_share->setValue(int(std::lround(line.share * 10)));
    }
    {
        const QSignalBlocker block(m_sameRow);
        m_sameRow->setChecked(line.sameRow);
        const auto& fields = m_model.template_().fields;
        // The first line has nothing above it to stand beside, so its box is disabled, though it
        // still shows the stored setting. The test for an empty list comes first because first()
        // needs an element.
        m_sameRow->setEnabled(fields.isEmpty() || fields.first().id != line.id);
    }
}

} // namespace Tagsmith::Design
