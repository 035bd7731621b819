/*
 * Guides the user through choosing a printer, printing an uncorrected test page and turning four
 * ruler measurements into a correction for that printer. PrinterSetupView keeps the pending
 * choices in its own members: the controls call its setters, and a setter that sees a real change
 * ends in refresh, which rewrites the controls from those members and the model. Printer, colour,
 * correction and turning wait for Save, while a label preset changes the design at once. Measure
 * parses one typed length, and TestPagePicture draws a small preview of the test page.
 */
#include "Tagsmith/Printing/PrinterSetupView.h"

#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/ScreenRoom.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/SymbolImage.h"
#include "Tagsmith/Kit/WheelGuard.h"
#include "Tagsmith/Printing/PrinterStatusView.h"

#include "Core/Text.h"
#include "Model/PrinterInk.h"
#include "Output/LabelPages.h"
#include "Output/SheetLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGraphicsDropShadowEffect>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <cmath>

namespace Tagsmith {

using namespace VodudAde;

namespace {

// The largest frame the preview may fill, in widget pixels; setPage shrinks one side to keep the
// page's proportions.
constexpr double pictureWidth = 130;
constexpr double pictureHeight = 120;

const QColor orange(0xff, 0x95, 0x00);

// The text is taken literally, so angle brackets in a printer's name are shown instead of being
// read as markup.
QLabel* plainLabel(const QString& text, QWidget* parent, bool wrap = true)
{
    auto* label = Kit::plainLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

QLabel* footer(const QString& text, QWidget* parent)
{
    QLabel* label = plainLabel(text, parent);
    Kit::scaleFont(label, 0.85);
    Kit::makeSecondary(label);
    return label;
}

// The numbered circle and title that head each step; one element for
// assistive technology.
class StepHeader : public QWidget {
public:
    StepHeader(int number, const QString& title, QWidget* parent)
        : QWidget(parent)
        , m_number(number)
    {
        // The number goes in before the title, so a percent sign and digit inside a title would
        // not be taken for a placeholder.
        setAccessibleName(QStringLiteral("Step %1: %2").arg(number).arg(title));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(28, 0, 0, 0); // room for the circle
        row->setSpacing(8);
        QLabel* text = plainLabel(title, this, false);
        Kit::scaleFont(text, 1.0, true);
        text->setAccessibleName(QString()); // the header speaks for it
        row->addWidget(text, 1);
        setMinimumHeight(22);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The circle is 20 pixels wide, so the 28 pixel margin leaves 8 beside it. At the minimum
        // height of 22 it starts at (22 - 20) / 2 = 1 and its edge is not cut off.
        const QRectF circle(0, (height() - 20) / 2.0, 20, 20);
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(QPalette::Highlight));
        p.drawEllipse(circle);
        QFont f = font();
        f.setBold(true);
        f.setPointSizeF(f.pointSizeF() * 0.85);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(circle, Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
};

// Returns the framed box and hands its column back through content, where the caller adds the
// step's controls below the header. The box belongs to parent and the column to the box, so
// nothing here is deleted by hand.
QGroupBox* stepBox(int number, const QString& title, QWidget* parent, QVBoxLayout*& content)
{
    auto* box = new QGroupBox(parent);
    box->setObjectName(QStringLiteral("step%1").arg(number));
    content = new QVBoxLayout(box);
    content->setSpacing(8);
    content->addWidget(new StepHeader(number, title, box));
    return box;
}

QFormLayout* formIn(QVBoxLayout* content)
{
    // The form has no parent until addLayout hands it to the column.
    auto* form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    content->addLayout(form);
    return form;
}

QString unitWords(LengthUnit unit)
{
    return unit == LengthUnit::inches ? QStringLiteral("inches") : QStringLiteral("millimeters");
}

// True only for a page with finite, positive sides. NaN fails the comparison with 0 by itself, but
// infinity passes it, so isfinite is needed too. factor divides by these sides, and printTestPage
// refuses a page without them.
bool hasArea(const CalibrationPage& page)
{
    return page.size.width() > 0 && page.size.height() > 0 && std::isfinite(page.size.width())
        && std::isfinite(page.size.height());
}

} // namespace

// ---- TestPagePicture

TestPagePicture::TestPagePicture(QWidget* parent)
    : QWidget(parent)
{
    // Decorative: the sentence beside it says what the page holds.
    setAccessibleName(QString());
    setFocusPolicy(Qt::NoFocus);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(3);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 38));
    setGraphicsEffect(shadow);
    setFixedSize(int(pictureWidth), int(pictureHeight));
}

// The scale at which the whole page fits the frame, or 0 for a page without area. A 288 × 432 page
// gives 130 / 288 = 0.451 and 120 / 432 = 0.278; the smaller one wins, and the preview becomes 80
// × 120.
double TestPagePicture::factor() const
{
    if (!hasArea(m_page))
        return 0;
    return std::min(pictureWidth / m_page.size.width(), pictureHeight / m_page.size.height());
}

void TestPagePicture::setPage(const CalibrationPage& page)
{
    // refresh comes here even for one typed digit, so an unchanged page must cost no resize or
    // repaint.
    if (page == m_page)
        return;
    m_page = page;
    // Each side is rounded but kept at one pixel or more. A 1000 × 1 page has the factor 0.13, so
    // its height would round to 0 without the lower limit.
    const double f = factor();
    // A page without area keeps the whole frame, white.
    if (f > 0)
        setFixedSize(std::max(1, int(std::lround(m_page.size.width() * f))),
                     std::max(1, int(std::lround(m_page.size.height() * f))));
    else
        setFixedSize(int(pictureWidth), int(pictureHeight));
    update();
}

// Draws the page in gray at the given number of pixels per page unit. Returns nothing when the
// page, the scale or the resulting size is unusable; paintEvent then fills the frame with white.
std::optional<QImage> TestPagePicture::render(const CalibrationPage& page, double scale)
{
    if (!hasArea(page) || !std::isfinite(scale) || scale <= 0)
        return std::nullopt;
    // The sizes stay doubles until the limits are checked, because converting a huge value to int
    // or multiplying two large ints could overflow. Rounding down can leave a side at 0, which
    // counts as nothing to draw.
    const double w = std::floor(page.size.width() * scale), h = std::floor(page.size.height() * scale);
    if (w < 1 || h < 1 || w * h > LabelRenderer::maxBitmapPixels)
        return std::nullopt;
    QImage image(int(w), int(h), QImage::Format_Grayscale8);
    if (image.isNull())
        return std::nullopt;
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    Canvas canvas(painter, page.size, scale);
    LabelRenderer::drawCalibrationPage(page, canvas);
    return image;
}

void TestPagePicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRectF frame(rect());
    const double dpr = devicePixelRatioF();
    // The picture is rendered in device pixels to stay sharp: at a ratio of 2, a 288 × 432 page
    // gets the scale 0.556 and about 160 × 240 pixels for its 80 × 120 widget. drawImage fits it
    // to the frame, which evens out the different rounding in setPage and render.
    if (auto image = render(m_page, factor() * dpr)) {
        image->setDevicePixelRatio(dpr);
        p.drawImage(frame, *image);
    } else {
        p.fillRect(frame, Qt::white);
    }
    p.setPen(QPen(QColor(0, 0, 0, 38), 1));
    p.setBrush(Qt::NoBrush);
    // A one pixel pen is centered on its line, so moving the rectangle in by half a pixel keeps
    // the whole outline inside the widget.
    p.drawRect(frame.adjusted(0.5, 0.5, -0.5, -0.5));
}

// ---- Measure

Measure::Measure(QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_field = new QLineEdit(this);
    m_field->setFixedWidth(70);
    m_field->setAlignment(Qt::AlignRight);
    m_symbol = plainLabel(QString(), this, false);
    Kit::makeSecondary(m_symbol);
    row->addWidget(m_field);
    row->addWidget(m_symbol);
    row->addStretch(1);
    // textEdited comes from the user's editing and not from setText, so showValue can rewrite the
    // field without calling read in return. The text is tidied when editing finishes, not at each
    // key.
    connect(m_field, &QLineEdit::textEdited, this, &Measure::read);
    connect(m_field, &QLineEdit::editingFinished, this, &Measure::showValue);
}

// Shows the ideal length, given in points, as a hint in the given unit. It does not become the
// value: an empty field still means not measured.
void Measure::setExpected(LengthUnit unit, double expected)
{
    m_unit = unit;
    m_expected = expected;
    const QString perfect = formatPoints(unit, expected);
    m_field->setPlaceholderText(perfect);
    m_symbol->setText(symbol(unit));
    setToolTip(QStringLiteral("A perfect print measures %1 %2.").arg(perfect, symbol(unit)));
    m_field->setAccessibleDescription(toolTip());
}

// Sets the value from code. A number that is not finite counts as no value, and valueChanged is
// sent only for a real change, after the field has been updated.
void Measure::setValue(std::optional<double> value)
{
    if (value && !std::isfinite(*value))
        value.reset();
    const bool changed = value != m_value;
    m_value = value;
    showValue();
    if (changed)
        emit valueChanged();
}

// Reads with the widget's locale, so "0,5" is a half where the comma is the decimal sign. Text
// that is no number gives no value, which makes listeners drop the earlier one; the text itself
// stays as typed.
void Measure::read(const QString& text)
{
    bool ok = false;
    const double number = locale().toDouble(text.trimmed(), &ok);
    std::optional<double> value;
    if (ok && std::isfinite(number))
        value = number;
    if (value != m_value) {
        m_value = value;
        emit valueChanged();
    }
}

void Measure::showValue()
{
    if (!m_value) {
        // Text that is no number stays for the user to mend while typing;
        // once editing ends it goes, as it counts for nothing.
        if (!m_field->hasFocus())
            m_field->clear();
        return;
    }
    // Only the text is rounded: 0.12345 shows as 0.123 while m_value keeps its digits. Trailing
    // zeros go, so 0.500 becomes 0.5.
    QString text = locale().toString(*m_value, 'f', 3);
    text = VodudAde::Text::withoutTrailingZeros(text, locale().decimalPoint());
    // Equal text is not set again, because setText moves the cursor to the end and clears the undo
    // history.
    if (text != m_field->text())
        m_field->setText(text);
}

void Measure::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange) {
        // Focus goes first, because showValue leaves the text of a focused field alone when there
        // is no value. The number itself is untouched and is written again with the new locale's
        // decimal sign.
        m_field->clearFocus();
        showValue();
    }
    QWidget::changeEvent(event);
}

// ---- PrinterSetupView

PrinterSetupView::PrinterSetupView(BenchModel& model, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("printerSetup"));
    setWindowTitle(QStringLiteral("Printer Setup"));

    PrinterMonitor& monitor = m_model.printers();
    monitor.refresh();
    // The printer named by the status is the first choice, then the first one in the list. With
    // neither, the name is left alone; an empty name keeps Save disabled.
    const PrinterStatus status = monitor.status();
    if (const auto ready = status.printer())
        m_printer = *ready;
    else if (!monitor.printers().isEmpty())
        m_printer = monitor.printers().first().name;
    m_color = guessColor(m_printer);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QVBoxLayout;
    header->setContentsMargins(24, 24, 24, 8);
    header->setSpacing(4);
    QLabel* title = plainLabel(QStringLiteral("Printer Setup"), this, false);
    Kit::scaleFont(title, 1.35, true);
    QLabel* intro = plainLabel(QStringLiteral("Choose the printer your labels go to. If they print off center, or a "
                                              "little too big or small, measure a test print once (steps 2 and 3) and "
                                              "every label to that printer is fixed."),
                               this);
    Kit::makeSecondary(intro);
    header->addWidget(title);
    header->addWidget(intro);
    column->addLayout(header);

    // Made without a parent because setWidget below hands it to the scroll area. Its layout must
    // be in place before that call, or the content would not show.
    auto* steps = new QWidget;
    auto* stepColumn = new QVBoxLayout(steps);
    stepColumn->setContentsMargins(20, 4, 20, 4);
    stepColumn->setSpacing(14);
    // The steps are built before the button row, since makeStepTwo creates m_test, which the
    // button loop uses.
    stepColumn->addWidget(makeStepOne());
    stepColumn->addWidget(makeStepTwo());
    stepColumn->addWidget(makeStepThree());
    stepColumn->addStretch(1);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(steps);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded); // only on a screen narrower than the sheet
    Kit::holdControls(m_scroll);
    column->addWidget(m_scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 20, 20, 20);
    m_remove = new QPushButton(QStringLiteral("Remove This Printer’s Fix…"), this);
    m_remove->setToolTip(QStringLiteral("Forget the measurements saved for this printer"));
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    // Only Save answers Return; the others never become the default.
    for (QPushButton* button : {m_remove, m_cancel, m_test})
        button->setAutoDefault(false);
    m_save->setAutoDefault(false);
    m_save->setDefault(true);
    connect(m_remove, &QPushButton::clicked, this, &PrinterSetupView::confirmRemove);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &PrinterSetupView::save);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    // 620 × 820, or the room a smaller screen leaves: the steps scroll
    // between the header and the buttons.
    setFixedSize(Kit::fittedToScreen({620, 820}, parent ? parent : this));

    // Changes from outside, such as a new queue or a design edited elsewhere, lead to the same
    // refresh as the dialog's own controls. Pending choices survive it, because refresh only reads
    // them.
    for (auto signal : {&PrinterMonitor::printersChanged, &PrinterMonitor::colorOverridesChanged})
        connect(&monitor, signal, this, &PrinterSetupView::refresh);
    connect(&m_model, &BenchModel::changed, this, [this](BenchModel::Property property) {
        if (property == BenchModel::Property::template_ || property == BenchModel::Property::calibrations)
            refresh();
    });
    // Runs last because it touches widgets from all three steps and the button row.
    refresh();
}


QWidget* PrinterSetupView::makeStepOne()
{
    QVBoxLayout* content = nullptr;
    QGroupBox* box = stepBox(1, QStringLiteral("Choose the printer and labels"), this, content);
    // The empty callback leaves the status line without an action; the one in PrinterSection asks
    // for this very dialog.
    m_statusView = new PrinterStatusView(m_model.printers(), {}, box);
    content->addWidget(m_statusView);
    m_stepOneForm = formIn(content);

    m_printerPicker = new QComboBox(box);
    m_printerPicker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_printerPicker->setMinimumContentsLength(20);
    // activated comes only from the user's pick, so refreshPrinters can select a row without
    // changing the printer.
    connect(m_printerPicker, &QComboBox::activated, this,
            [this](int index) { setPrinter(m_printerPicker->itemData(index).toString()); });
    m_stepOneForm->addRow(QStringLiteral("Printer"), m_printerPicker);

    m_colorToggle = new QCheckBox(QStringLiteral("This printer prints in colour"), box);
    m_colorToggle->setToolTip(QStringLiteral("Off for label printers (Rollo, DYMO, Zebra, Brother): colours print as "
                                             "black. On for inkjet and laser colour printers."));
    // toggled also reports setChecked, unlike activated, so refreshPrinters blocks this signal
    // while it sets the box.
    connect(m_colorToggle, &QCheckBox::toggled, this, &PrinterSetupView::setColor);
    m_stepOneForm->addRow(m_colorToggle);

    m_labelsPicker = new QComboBox(box);
    m_labelsPicker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_labelsPicker->setMinimumContentsLength(20);
    // refreshLabels casts this model to QStandardItemModel without a check, so another type must
    // not be set here.
    m_labelsPicker->setModel(new QStandardItemModel(m_labelsPicker));
    connect(m_labelsPicker, &QComboBox::activated, this,
            [this](int index) { setPreset(m_labelsPicker->itemData(index).toString()); });
    m_sheetLabels = plainLabel(QString(), box);
    Kit::makeSecondary(m_sheetLabels);
    // The picker and the sheet text share one form row; refreshLabels shows one and hides the
    // other.
    auto* labels = new QWidget(box);
    auto* labelsRow = new QHBoxLayout(labels);
    labelsRow->setContentsMargins(0, 0, 0, 0);
    labelsRow->addWidget(m_labelsPicker, 1);
    labelsRow->addWidget(m_sheetLabels, 1);
    m_stepOneForm->addRow(QStringLiteral("Labels"), labels);

    m_savedNow = plainLabel(QString(), box);
    Kit::makeSecondary(m_savedNow);
    m_stepOneForm->addRow(QStringLiteral("Saved now"), m_savedNow);

    content->addWidget(footer(QStringLiteral("Printer not in the list? Add it in the system's printer settings; it "
                                             "shows up here by itself."),
                              box));
    return box;
}

QWidget* PrinterSetupView::makeStepTwo()
{
    QVBoxLayout* content = nullptr;
    QGroupBox* box = stepBox(2, QStringLiteral("Print a test page (optional)"), this, content);
    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    m_picture = new TestPagePicture(box);
    row->addWidget(m_picture, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(8);
    m_testText = plainLabel(QString(), box);
    QLabel* note = plainLabel(QStringLiteral("It prints with no correction, so you measure what the printer does on its "
                                             "own. In the print dialog, keep the scale at 100%."),
                              box);
    Kit::scaleFont(note, 0.92);
    Kit::makeSecondary(note);
    m_test = new QPushButton(QStringLiteral("Print Test Page…"), box);
    connect(m_test, &QPushButton::clicked, this, &PrinterSetupView::printTestPage);
    lines->addWidget(m_testText);
    lines->addWidget(note);
    lines->addWidget(m_test, 0, Qt::AlignLeft);
    lines->addStretch(1);
    row->addLayout(lines, 1);
    content->addLayout(row);
    return box;
}

QWidget* PrinterSetupView::makeStepThree()
{
    QVBoxLayout* content = nullptr;
    QGroupBox* box = stepBox(3, QStringLiteral("Measure it and type what you see"), this, content);
    QFormLayout* form = formIn(content);
    // The order left, top, width, height is a contract: the same index picks the title, the Length
    // value, the entries of m_measures and m_lengths, the factors in measurements and the expected
    // values in refreshMeasures. Moving one means moving them all.
    const std::array titles{QStringLiteral("Left edge of the paper to the box"),
                            QStringLiteral("Top edge of the paper to the box"), QStringLiteral("Width of the box"),
                            QStringLiteral("Height of the box")};
    for (int i = 0; i < 4; ++i) {
        auto* measure = new Measure(box);
        measure->field()->setAccessibleName(titles[i]);
        // Runs at each change of the number while the user types, so the status below the fields
        // follows the typing.
        connect(measure, &Measure::valueChanged, this,
                [this, i, measure] { setLength(Length(i), measure->value()); });
        m_measures[i] = measure;
        form->addRow(titles[i], measure);
    }
    m_sidewaysToggle = new QCheckBox(QStringLiteral("The test came out sideways"), box);
    m_sidewaysToggle->setToolTip(
        QStringLiteral("Prints this design sideways (turned 90°). Print the test again afterwards."));
    connect(m_sidewaysToggle, &QCheckBox::toggled, this, &PrinterSetupView::setSideways);
    form->addRow(m_sidewaysToggle);

    auto* status = new QHBoxLayout;
    status->setSpacing(6);
    m_statusIcon = Kit::plainLabel(box);
    m_statusIcon->setObjectName(QStringLiteral("statusIcon"));
    // The size matches the 16 pixel symbol that refreshMeasures draws.
    m_statusIcon->setFixedSize(16, 16);
    m_statusText = plainLabel(QString(), box);
    status->addWidget(m_statusIcon, 0, Qt::AlignTop);
    status->addWidget(m_statusText, 1);
    content->addLayout(status);
    m_stepThreeFooter = footer(QString(), box);
    content->addWidget(m_stepThreeFooter);
    return box;
}

// ---- State

void PrinterSetupView::setPrinter(const QString& name)
{
    // Picking the same printer again must not reach guessColor, which would throw away an unsaved
    // change of the colour toggle.
    if (name == m_printer)
        return;
    m_printer = name;
    // Choosing another printer drops an unsaved change of the toggle.
    m_color = guessColor(name);
    refresh();
}

void PrinterSetupView::setPreset(const QString& id)
{
    if (id == m_preset)
        return;
    // The id is stored before the design changes: setTemplate can bring a refresh through
    // BenchModel::changed, and refreshLabels selects its row by m_preset.
    m_preset = id;
    applyPreset(id);
    refresh();
}

void PrinterSetupView::setLength(Length which, std::optional<double> value)
{
    // NaN is unequal even to itself, so without this step the comparison below would see a change
    // every time and refresh again.
    if (value && !std::isfinite(*value))
        value.reset();
    if (m_lengths[int(which)] == value)
        return;
    // Kept as typed, in the design's unit; measurements converts it to points.
    m_lengths[int(which)] = value;
    refresh();
}

// Only remembers the answer. The design is turned in save, so Cancel leaves it as it was.
void PrinterSetupView::setSideways(bool value)
{
    if (value == m_sideways)
        return;
    m_sideways = value;
    refresh();
}

// Holds the answer for this dialog only; save writes it to the monitor.
void PrinterSetupView::setColor(bool value)
{
    if (value == m_color)
        return;
    m_color = value;
    refresh();
}

// ---- Operations

bool PrinterSetupView::guessColor(const QString& name) const
{
    // Without a printer the answer is black only. Otherwise an answer stored for the printer wins,
    // and without one a printer counts as colour unless it is recognized as a label printer. A
    // queue missing from the list is judged by its name alone.
    if (name.isEmpty())
        return false;
    const PrinterMonitor& monitor = m_model.printers();
    if (const auto answer = monitor.colorOverride(name))
        return *answer;
    const auto queue = monitor.printerNamed(name);
    return !PrinterInk::isLabelPrinter(name, queue ? queue->model : QString());
}

QList<PrinterPreset::Brand> PrinterSetupView::brandOrder() const
{
    const auto queue = m_model.printers().printerNamed(m_printer);
    const auto guess = PrinterPreset::BrandInfo::guess(m_printer, queue ? queue->model : QString());
    QList<PrinterPreset::Brand> order;
    // The guessed brand goes first and the loop leaves it out, so it is not listed twice. With the
    // brands A, B, C and the guess B the order is B, A, C; without a guess the comparison holds
    // for each brand and the order stays as it is.
    if (guess)
        order << *guess;
    for (const auto brand : PrinterPreset::BrandInfo::allCases)
        if (brand != guess)
            order << brand;
    return order;
}

void PrinterSetupView::applyPreset(const QString& id)
{
    const auto& all = PrinterPreset::all();
    const auto found = std::find_if(all.begin(), all.end(), [&](const PrinterPreset& p) { return p.id() == id; });
    // An id that matches no preset leaves the design as it is.
    if (found == all.end())
        return;
    // Two changes of the design, as a user would make them: size, then dpi.
    LabelTemplate sized = m_model.template_();
    sized.size = found->size;
    m_model.setTemplate(sized);
    // Read again, so that the second change builds on what the model holds after the first.
    LabelTemplate dotted = m_model.template_();
    dotted.print.dpi = found->dpi();
    m_model.setTemplate(dotted);
}

LengthUnit PrinterSetupView::unit() const
{
    return m_model.template_().size.unit;
}

bool PrinterSetupView::onSheet() const
{
    return sheetLayout(m_model.template_()).has_value();
}

std::optional<CalibrationPage::Measurements> PrinterSetupView::measurements() const
{
    // One missing length gives no measurements at all, so a correction is never worked out from a
    // partly filled form.
    for (const auto& value : m_lengths)
        if (!value)
            return std::nullopt;
    // With 72 points to the inch, a typed 0.25 becomes 18 points.
    const double perUnit = pointsPerUnit(unit());
    return CalibrationPage::Measurements{*m_lengths[0] * perUnit, *m_lengths[1] * perUnit, *m_lengths[2] * perUnit,
                                         *m_lengths[3] * perUnit};
}

std::optional<Calibration> PrinterSetupView::measuredCalibration() const
{
    // The result is empty in two cases: a length is missing, or calibrationFrom gives no
    // correction for the numbers. The target page is asked for each time, so the answer follows
    // changes of the design.
    const auto measured = measurements();
    if (!measured)
        return std::nullopt;
    return calibrationFrom(m_model.setupTarget(), *measured);
}

QString PrinterSetupView::lengthText(double points) const
{
    return formatPoints(unit(), points) + u' ' + symbol(unit());
}

QString PrinterSetupView::measuredStatus() const
{
    // A correction gives its summary. Four numbers without a correction give the request to
    // measure again, and an incomplete set gives empty text, which makes refreshMeasures hide the
    // status line.
    if (const auto correction = measuredCalibration())
        return correction->summary(unit());
    if (measurements())
        return QStringLiteral("Those numbers are more than 20% off the box’s size. Measure again, in ") + unitWords(unit())
            + QStringLiteral(", from the paper’s edge to the middle of the box’s line.");
    return {};
}

QString PrinterSetupView::saveHelp() const
{
    if (m_printer.isEmpty())
        return QStringLiteral("Add a printer to this computer first");
    // The fix is mentioned under the same condition under which save stores one.
    return QStringLiteral("Print to ") + m_printer + QStringLiteral(" from now on")
        + (measuredCalibration() ? QStringLiteral(", with this fix") : QString());
}

bool PrinterSetupView::hasStoredFix() const
{
    // Asks for what is stored, not for the numbers typed now. A stored Calibration::none counts as
    // no fix, which is how removeFix takes one away.
    return !m_printer.isEmpty() && !m_model.calibrations().calibration(m_printer).isNone();
}

void PrinterSetupView::printTestPage()
{
    // One copy of the page is checked, sized and drawn, so a later edit of the design does not
    // change the page of a test already asked for.
    const CalibrationPage page = m_model.setupTarget();
    if (!hasArea(page)) {
        m_model.post(QStringLiteral("The test page couldn’t be printed"),
                     QStringLiteral("Give this design a width and height first."));
        return;
    }
    // A copy, so the monitor, window and ask filled in below apply to this print alone. An
    // environment set on the dialog takes the place of the model's.
    PrintEnvironment environment = m_environment ? *m_environment : m_model.printRoad();
    if (!environment.monitor)
        environment.monitor = &m_model.printers();
    // QPointer turns null when the dialog is destroyed, so a later call falls back to the front
    // window instead of using a deleted widget.
    if (!environment.window && !m_environment)
        environment.window = [self = QPointer<QWidget>(this)]() -> QWidget* {
            return self ? self.data() : Kit::frontWindow();
        };
    // The test goes to the printer being set up, not the one saved before:
    // the print dialog opens on it.
    if (!m_printer.isEmpty()) {
        const PrintEnvironment::Ask ask =
            environment.ask ? environment.ask : PrintEnvironment::Ask(&PrintEnvironment::askWithPanel);
        // The wrapper presets the printer and then passes the question on. It holds its own copies
        // of the former ask and the name: reaching for environment.ask here would call the wrapper
        // itself, and m_printer may have changed by then.
        environment.ask = [ask, name = m_printer](PrintChoice& choice, const PrintPanelOptions& options,
                                                  QWidget* window, std::function<void(bool)> answer) {
            // A queue the printing system no longer knows leaves the panel
            // its own choice. The monitor's list says, without asking the
            // server on this thread.
            if (!options.monitor)
                choice.printer = name;
            else if (const auto known = options.monitor->printerNamed(name))
                choice.printer = known->name;
            ask(choice, options, window, std::move(answer));
        };
    }
    // The drawing callback holds the model and not the dialog, so it does not need the dialog to
    // stay open. The model must outlive the printing.
    const BenchModel* model = &m_model;
    printUncalibratedPage(environment, QStringLiteral("Printer Setup Test"), page.size,
                          [model, page](Canvas& canvas) { model->drawSetupPage(canvas, page); });
}

void PrinterSetupView::save()
{
    // The button is disabled in this case too, but nothing may be stored under an empty name
    // however save is called.
    if (m_printer.isEmpty())
        return;
    PrinterMonitor& monitor = m_model.printers();
    monitor.setChosen(m_printer);
    monitor.setPrintsInColor(m_color, m_printer);
    // Missing or refused numbers do not stop the saving: printer and colour are still stored, and
    // an earlier fix is not overwritten.
    if (const auto correction = measuredCalibration())
        m_model.savePrinterSetup(m_printer, *correction);
    // The design is turned last, after measuredCalibration has asked the model for the target
    // page. The flag flips the setting and does not just switch it on: a design with rotate
    // already on ends up with it off.
    if (m_sideways) {
        LabelTemplate turned = m_model.template_();
        turned.print.rotate = !turned.print.rotate;
        m_model.setTemplate(turned);
    }
    accept();
}

void PrinterSetupView::removeFix()
{
    if (m_printer.isEmpty())
        return;
    m_model.savePrinterSetup(m_printer, Calibration::none());
    refresh();
}

void PrinterSetupView::confirmRemove()
{
    // open() returns at once, so m_confirmation marks the question as pending and keeps a second
    // call from stacking another box on top.
    if (m_confirmation || !hasStoredFix())
        return;
    auto* box = new QMessageBox(QMessageBox::Warning,
                                QStringLiteral("Remove the fix saved for ") + m_printer + QStringLiteral("?"),
                                QStringLiteral("Labels to this printer will print without correction. You can measure "
                                               "a new test page any time."),
                                QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("confirmRemove"));
    box->setText(box->windowTitle());
    box->setInformativeText(QStringLiteral("Labels to this printer will print without correction. You can measure a "
                                           "new test page any time."));
    box->setText(Text::shownPlain(box->text(), false));
    Kit::keepPlain(box);
    QPushButton* remove = box->addButton(QStringLiteral("Remove"), QMessageBox::DestructiveRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Return and Escape both mean Cancel, so neither key removes a fix by accident.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->setWindowModality(Qt::WindowModal);
    // Closing deletes the box, which leads to the destroyed handler below. Without that,
    // m_confirmation would stay set and the question could not be asked again.
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::buttonClicked, this, [this, remove](QAbstractButton* button) {
        if (button == remove)
            removeFix();
    });
    m_confirmation = box;
    connect(box, &QObject::destroyed, this, [this] { m_confirmation = nullptr; });
    box->open();
}

// ---- Refresh

void PrinterSetupView::refresh()
{
    // Everything is rewritten from the members and the model, so a caller need not know which part
    // has changed. The helpers only read the pending choices and block signals around the controls
    // whose handlers would lead back into a setter.
    refreshPrinters();
    refreshLabels();
    refreshMeasures();

    // The saved summary and the Remove button appear together, and only for a stored fix.
    const bool fix = hasStoredFix();
    m_savedNow->setText(fix ? m_model.calibrations().calibration(m_printer).summary(unit()) : QString());
    m_stepOneForm->setRowVisible(m_savedNow, fix);
    m_remove->setVisible(fix);

    m_save->setEnabled(!m_printer.isEmpty());
    m_save->setToolTip(Kit::plainToolTip(Text::shownPlain(saveHelp(), false)));
}

void PrinterSetupView::refreshPrinters()
{
    // The status line tells of the printer being set up, saved or not.
    m_statusView->setPrinter(m_printer);
    const auto& printers = m_model.printers().printers();
    const bool any = !printers.isEmpty();
    m_stepOneForm->setRowVisible(m_printerPicker, any);
    m_stepOneForm->setRowVisible(m_colorToggle, any);

    const QSignalBlocker blockPicker(m_printerPicker);
    // Names and titles are compared row by row, and the list is rebuilt only on a difference. A
    // refresh caused by typing a length thus leaves the picker's rows alone.
    bool same = m_printerPicker->count() == printers.size();
    for (int i = 0; same && i < printers.size(); ++i)
        same = m_printerPicker->itemData(i).toString() == printers[i].name
            && m_printerPicker->itemText(i) == printers[i].displayName();
    if (!same) {
        m_printerPicker->clear();
        for (const auto& printer : printers)
            m_printerPicker->addItem(printer.displayName(), printer.name);
    }
    // A queue that has gone leaves the picker without a selection; the
    // printer being set up stays.
    m_printerPicker->setCurrentIndex(m_printerPicker->findData(m_printer));

    // Keeps setChecked from reaching setColor while the dialog is being rewritten.
    const QSignalBlocker blockToggle(m_colorToggle);
    m_colorToggle->setChecked(m_color);
}

void PrinterSetupView::refreshLabels()
{
    const LabelTemplate& design = m_model.template_();
    const auto layout = sheetLayout(design);
    // A design on a sheet has its size fixed by the layout, so it shows the sheet's name in place
    // of the presets and the function ends early.
    m_labelsPicker->setVisible(!layout);
    m_sheetLabels->setVisible(layout.has_value());
    if (layout) {
        m_sheetLabels->setText(QStringLiteral("Avery ") + layout->id + QStringLiteral(" on ")
                               + (layout->paper == Paper::letter ? QStringLiteral("US Letter") : QStringLiteral("A4"))
                               + QStringLiteral(" paper"));
        return;
    }

    auto* items = static_cast<QStandardItemModel*>(m_labelsPicker->model());
    QStringList wanted{QStringLiteral("This design’s size (") + design.size.name() + u')'};
    QList<PrinterPreset::Brand> order = brandOrder();
    for (const auto brand : order) {
        wanted << QStringLiteral("%1 · %2 dpi").arg(PrinterPreset::BrandInfo::title(brand)).arg(
            PrinterPreset::BrandInfo::dpi(brand));
        for (const auto& preset : PrinterPreset::presets(brand))
            wanted << preset.title;
    }
    QStringList shown;
    for (int i = 0; i < items->rowCount(); ++i)
        shown << items->item(i)->text();

    const QSignalBlocker block(m_labelsPicker);
    if (shown != wanted) {
        items->clear();
        auto* first = new QStandardItem(wanted.first());
        first->setData(QString(), Qt::UserRole);
        items->appendRow(first);
        for (const auto brand : order) {
            auto* heading = new QStandardItem(QStringLiteral("%1 · %2 dpi")
                                                  .arg(PrinterPreset::BrandInfo::title(brand))
                                                  .arg(PrinterPreset::BrandInfo::dpi(brand)));
            // Without flags a heading can be neither picked nor counted as enabled; the selection
            // loop below relies on the latter.
            heading->setFlags(Qt::NoItemFlags);
            QFont bold = m_labelsPicker->font();
            bold.setBold(true);
            heading->setFont(bold);
            items->appendRow(heading);
            for (const auto& preset : PrinterPreset::presets(brand)) {
                auto* item = new QStandardItem(QStringLiteral("    ") + preset.title);
                item->setData(preset.id(), Qt::UserRole);
                // Assistive technology gets the title without the spaces that indent the row.
                item->setAccessibleText(preset.title);
                items->appendRow(item);
            }
        }
    }
    // Row 0, the design's own size, is the answer when no preset matches. Headings carry no id,
    // which reads as an empty string just like the id of row 0, so the isEnabled test is needed:
    // with an empty m_preset the last heading would otherwise be selected.
    int index = 0;
    for (int i = 0; i < items->rowCount(); ++i)
        if (items->item(i)->isEnabled() && items->item(i)->data(Qt::UserRole).toString() == m_preset)
            index = i;
    m_labelsPicker->setCurrentIndex(index);
}

void PrinterSetupView::refreshMeasures()
{
    const CalibrationPage page = m_model.setupTarget();
    const QRectF box = page.box();
    const LengthUnit u = unit();
    m_picture->setPage(page);
    m_testText->setText(QStringLiteral("The test prints a box ") + lengthText(box.width()) + QStringLiteral(" wide and ")
                        + lengthText(box.height()) + QStringLiteral(" tall, ") + lengthText(page.gap)
                        + QStringLiteral(" inside every edge, with ruler marks along it."));
    const auto expected = page.expected();
    const std::array values{expected.left, expected.top, expected.width, expected.height};
    for (int i = 0; i < 4; ++i) {
        // Blocks the Measure's own valueChanged, which would otherwise lead through setLength into
        // another refresh.
        const QSignalBlocker block(m_measures[i]);
        m_measures[i]->setExpected(u, values[i]);
        // While the user types, both sides already agree and the text is left alone. Setting the
        // value regardless would turn "0.0" into "0" on the way to "0.05".
        if (m_measures[i]->value() != m_lengths[i])
            m_measures[i]->setValue(m_lengths[i]);
    }
    const bool roll = !onSheet();
    // The same condition as the sideways row in PrinterSection: only a design without a sheet
    // layout can be turned.
    m_sidewaysToggle->setVisible(roll);
    {
        const QSignalBlocker block(m_sidewaysToggle);
        m_sidewaysToggle->setChecked(m_sideways);
    }
    m_stepThreeFooter->setText(QStringLiteral("Use a ruler in ")
                               + (u == LengthUnit::inches ? QStringLiteral("inches (0.5 for a half inch)")
                                                          : QStringLiteral("millimeters"))
                               + QStringLiteral(". Measure to the middle of the box’s line. TOP on the test is the "
                                                "top edge."));

    const QString status = measuredStatus();
    // Separates the two kinds of status text: a summary gets the check mark in the quiet secondary
    // color, a request to measure again gets the orange triangle. Empty text hides both icon and
    // label.
    const bool corrected = measuredCalibration().has_value();
    m_statusText->setText(status);
    m_statusIcon->setVisible(!status.isEmpty());
    m_statusText->setVisible(!status.isEmpty());
    if (!status.isEmpty()) {
        const QColor tint = corrected ? Kit::secondary(palette()) : orange;
        m_statusIcon->setPixmap(SymbolImage::pixmap(corrected ? QStringLiteral("checkmark.circle")
                                                              : QStringLiteral("exclamationmark.triangle"),
                                                    16, tint, devicePixelRatioF()));
        // Starts from the dialog's palette each time, so the tint of an earlier status does not
        // linger.
        QPalette textPalette = palette();
        textPalette.setColor(QPalette::WindowText, tint);
        m_statusText->setPalette(textPalette);
    }
}

} // namespace Tagsmith
