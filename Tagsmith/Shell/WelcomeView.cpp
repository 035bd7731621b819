/*
 * Walks a newcomer through three pages of one stacked widget, with m_step as the page number and
 * m_making as the choice the last page and start() act on. The buttons change m_step through
 * next() and back(), and refreshStep() then brings counter, page and buttons in line with it.
 * Cards keep no state of their own: they ask about m_making while painting, so setMaking() has to
 * repaint them. Printer signals refill the picker at any step. Leaving by skip() or start()
 * records the guide as seen.
 */
#include "Tagsmith/Shell/WelcomeView.h"

#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/ScreenRoom.h"
#include "Tagsmith/Kit/SymbolImage.h"
#include "Tagsmith/Printing/PrinterStatusView.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Tagsmith {

using VodudAde::StarterChoice;
using VodudAde::StarterChoiceGroup;

namespace {

// One card of the choice step: symbol, title and one-line detail on a
// rounded rectangle, filled with the accent colour when chosen.
class ChoiceCard : public QAbstractButton {
public:
    // The card asks `selected` at each paint instead of storing a flag, so whoever changes the
    // choice must call update() on the cards.
    ChoiceCard(StarterChoice choice, std::function<bool()> selected, QWidget* parent)
        : QAbstractButton(parent)
        , m_choice(choice)
        , m_selected(std::move(selected))
    {
        // Focus stays on the scroll area, whose arrow keys eventFilter() turns into moves; a card
        // that took focus when clicked would cut those keys off.
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setToolTip(VodudAde::detail(choice));
        setAccessibleName(VodudAde::title(choice) + QStringLiteral(": ") + VodudAde::detail(choice));
        // setMaking() compares this name with the choice's raw value to find the card to scroll
        // to.
        setObjectName(VodudAde::rawValue(choice));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Lets the card shrink with its column; paintEvent() elides whatever text no longer fits.
        setMinimumWidth(10);
    }

    QSize sizeHint() const override
    {
        // Two lines with 1 px between them and 5 px above and below: line heights of 17 and 14
        // give 5 + 17 + 1 + 14 + 5 = 42. The spacing must match what paintEvent() draws, or the
        // text gets clipped or sits loosely.
        const QFontMetrics title(titleFont()), detail(detailFont());
        return {200, 5 + title.height() + 1 + detail.height() + 5};
    }

protected:
    QFont titleFont() const
    {
        QFont f = font();
        f.setWeight(QFont::DemiBold);
        return f;
    }
    QFont detailFont() const
    {
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * 0.85);
        return f;
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool chosen = m_selected();
        const QColor accent = palette().color(QPalette::Highlight);
        const QColor text = palette().color(QPalette::WindowText);
        QColor background = chosen ? accent : text;
        // A trace of the text colour tints the card in light and dark palettes alike.
        if (!chosen)
            background.setAlphaF(0.05);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.fillPath(shape, background);

        const QColor symbolColor = chosen ? QColor(Qt::white) : accent;
        const int symbolSize = 20;
        const QPixmap symbol = SymbolImage::pixmap(VodudAde::icon(m_choice), symbolSize, symbolColor, devicePixelRatioF());
        // Centres the symbol in a 26 px slot that starts 10 px in: x is 10 + 3 = 13, and y is 11
        // on a card 42 px high.
        p.drawPixmap(QPointF(10 + (26 - symbolSize) / 2.0, (height() - symbolSize) / 2.0), symbol);

        // Text starts at 46, past the slot and a gap of 10, and stops 10 px before the right edge:
        // a card 200 px wide leaves it 144.
        const int left = 10 + 26 + 10;
        const int width = this->width() - left - 10;
        const QFontMetrics titleMetrics(titleFont()), detailMetrics(detailFont());
        // Centres both lines as one block; at the height sizeHint() asks for, this comes to its 5
        // px margin.
        const int top = (height() - titleMetrics.height() - 1 - detailMetrics.height()) / 2;
        p.setFont(titleFont());
        p.setPen(chosen ? QColor(Qt::white) : text);
        p.drawText(QRect(left, top, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   titleMetrics.elidedText(VodudAde::title(m_choice), Qt::ElideRight, width));
        QColor detailColor = chosen ? QColor(Qt::white) : Kit::secondary(palette());
        if (chosen)
            detailColor.setAlphaF(0.85);
        p.setFont(detailFont());
        p.setPen(detailColor);
        p.drawText(QRect(left, top + titleMetrics.height() + 1, width, detailMetrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   detailMetrics.elidedText(VodudAde::detail(m_choice), Qt::ElideRight, width));
    }

private:
    StarterChoice m_choice;
    std::function<bool()> m_selected;
};

QLabel* headline(const QString& text, QWidget* parent)
{
    auto* label = Kit::plainLabel(text, parent);
    // QLabel's default format guesses whether a text is rich; fixing it to plain shows any tags as
    // they are written.
    label->setTextFormat(Qt::PlainText);
    Kit::scaleFont(label, 1.0, true);
    return label;
}

QLabel* paragraph(const QString& text, QWidget* parent)
{
    auto* label = Kit::plainLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

// `model` is kept by reference and has to outlive the dialog. The pages are built before the two
// refresh calls at the end, which write to widgets that the make functions create.
WelcomeView::WelcomeView(BenchModel& model, ChooseTemplate chooseTemplate, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
    , m_chooseTemplate(std::move(chooseTemplate))
{
    setWindowTitle(QStringLiteral("Welcome to Tagsmith"));
    // 640 × 700, or the room a smaller screen leaves, the content scrolling.
    auto* layout = new QVBoxLayout(Kit::scrollingBody(this, {640, 700}));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(28, 22, 28, 12);
    auto* title = Kit::plainLabel(QStringLiteral("Welcome to Tagsmith"), this);
    Kit::scaleFont(title, 1.55, true);
    m_counter = Kit::plainLabel(this);
    Kit::makeSecondary(m_counter);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(m_counter);
    layout->addLayout(header);

    m_steps = new QStackedWidget(this);
    // The order of these three calls is the meaning of m_step: 0 printer, 1 choice, 2 go.
    m_steps->addWidget(makePrinterStep());
    m_steps->addWidget(makeChoiceStep());
    m_steps->addWidget(makeGoStep());
    layout->addWidget(m_steps, 1);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(20, 14, 20, 14);
    m_skip = new QPushButton(QStringLiteral("Skip"), this);
    // In a dialog a push button is auto-default, so Enter would press Skip or Back once focused.
    // Turning that off leaves Enter to the main button.
    m_skip->setAutoDefault(false);
    m_skip->setToolTip(QStringLiteral("Close the welcome. Help > Welcome Guide brings it back."));
    m_back = new QPushButton(QStringLiteral("Back"), this);
    m_back->setAutoDefault(false);
    m_main = new QPushButton(this);
    m_main->setDefault(true);
    footer->addWidget(m_skip);
    footer->addStretch(1);
    footer->addWidget(m_back);
    footer->addWidget(m_main);
    layout->addLayout(footer);

    connect(m_skip, &QPushButton::clicked, this, &WelcomeView::skip);
    connect(m_back, &QPushButton::clicked, this, &WelcomeView::back);
    // One button serves as Next and Start, so the click decides by the current step, by the same
    // test that sets its text in refreshStep().
    connect(m_main, &QPushButton::clicked, this, [this] {
        if (m_step >= 2)
            start();
        else
            next();
    });

    PrinterMonitor& monitor = m_model.printers();
    // The loop works because the three signals have the same signature; each of them leads to a
    // complete refill of the picker.
    for (auto signal : {&PrinterMonitor::printersChanged, &PrinterMonitor::systemDefaultChanged,
                        &PrinterMonitor::chosenChanged})
        connect(&monitor, signal, this, &WelcomeView::refreshPrinters);
    // The signals report later changes only, so the first fill is done by hand.
    refreshPrinters();
    refreshStep();
}

QWidget* WelcomeView::makePrinterStep()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(28, 0, 28, 0);
    column->setSpacing(16);
    column->addWidget(headline(QStringLiteral("1. Pick your printer"), page));
    auto* intro = paragraph(
        QStringLiteral("Labels print through this computer’s own printing, so the printer needs to be added to this "
                       "computer first. A label printer (Rollo, DYMO, Zebra) prints black only; an inkjet or laser "
                       "printer prints colour."),
        page);
    Kit::makeSecondary(intro);
    column->addWidget(intro);

    m_pickerRow = new QWidget(page);
    auto* pickerLayout = new QHBoxLayout(m_pickerRow);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    auto* pickerLabel = Kit::plainLabel(QStringLiteral("Print to"), m_pickerRow);
    m_picker = new QComboBox(m_pickerRow);
    // Leaves 60 px of the row's 420 for the label beside it.
    m_picker->setMaximumWidth(420 - 60);
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    pickerLabel->setBuddy(m_picker);
    pickerLayout->addWidget(pickerLabel);
    pickerLayout->addWidget(m_picker, 1);
    pickerLayout->addStretch(0);
    m_pickerRow->setMaximumWidth(420);
    column->addWidget(m_pickerRow);
    // `activated` fires for a user's pick but not when code sets the index. With
    // currentIndexChanged, the refill in refreshPrinters() would write a printer back as the
    // chosen one.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        const QString name = m_picker->itemData(index).toString();
        if (!name.isEmpty())
            m_model.printers().setChosen(name);
    });

    auto* box = new QGroupBox(page);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(6 + 6, 6 + 6, 6 + 6, 6 + 6);
    boxLayout->addWidget(new PrinterStatusView(m_model.printers(), {}, box));
    column->addWidget(box);

    auto* hint = Kit::plainLabel(QStringLiteral("Added a printer just now? It shows up here by itself in a few seconds."), page);
    Kit::scaleFont(hint, 0.93);
    Kit::makeSecondary(hint);
    column->addWidget(hint);
    column->addStretch(1);
    return page;
}

// Lays out a heading and a two-column grid of cards for each group, all inside one scroll area
// that acts as the single keyboard stop for the cards.
QWidget* WelcomeView::makeChoiceStep()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(28, 0, 28, 0);
    column->setSpacing(8);
    column->addWidget(headline(QStringLiteral("2. What are you making?"), page));

    m_choices = new QScrollArea(page);
    m_choices->setObjectName(QStringLiteral("choices"));
    m_choices->setWidgetResizable(true);
    m_choices->setFrameShape(QFrame::NoFrame);
    m_choices->setFocusPolicy(Qt::StrongFocus);
    m_choices->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The filter sees arrow keys before the scroll area does, which would otherwise scroll by
    // them.
    m_choices->installEventFilter(this);
    auto* list = new QWidget(m_choices);
    auto* groups = new QVBoxLayout(list);
    groups->setContentsMargins(2, 2, 2, 2);
    groups->setSpacing(7);
    for (StarterChoiceGroup group : VodudAde::EnumCases<StarterChoiceGroup>::cases) {
        auto* heading = Kit::plainLabel(VodudAde::title(group), list);
        Kit::scaleFont(heading, 0.85, false, QFont::DemiBold);
        Kit::makeSecondary(heading);
        heading->setAccessibleDescription(QStringLiteral("heading"));
        auto* section = new QVBoxLayout;
        section->setSpacing(3);
        section->addWidget(heading);
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(5);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
        const QList<StarterChoice> cards = VodudAde::choices(group);
        for (int i = 0; i < cards.size(); ++i) {
            const StarterChoice choice = cards[i];
            // Both lambdas copy `choice` because they outlive this pass of the loop, while
            // m_making is read through `this` and so is current at each paint.
            auto* card = new ChoiceCard(choice, [this, choice] { return m_making == choice; }, list);
            connect(card, &QAbstractButton::clicked, this, [this, choice] { setMaking(choice); });
            // Fills row by row: card 5 lands in row 2, column 1. The step of 2 for Up and Down in
            // eventFilter() counts on two columns.
            grid->addWidget(card, i / 2, i % 2);
            m_cards << card;
        }
        section->addLayout(grid);
        groups->addLayout(section);
    }
    groups->addStretch(1);
    // Comes after the layout is in place: QScrollArea needs the widget's layout set before
    // setWidget(), or the content may not show.
    m_choices->setWidget(list);
    column->addWidget(m_choices, 1);
    return page;
}

// Symbol, title and text for the choice stay blank here; refreshGo() fills them, as they depend on
// m_making. The tips below are fixed.
QWidget* WelcomeView::makeGoStep()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(28, 0, 28, 0);
    column->setSpacing(16);
    column->addWidget(headline(QStringLiteral("3. Go"), page));

    auto* row = new QHBoxLayout;
    row->setSpacing(14);
    m_goSymbol = Kit::plainLabel(page);
    m_goSymbol->setFixedSize(40, 40);
    row->addWidget(m_goSymbol, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    m_goTitle = Kit::plainLabel(page);
    Kit::scaleFont(m_goTitle, 1.3, false, QFont::DemiBold);
    m_goNext = paragraph(QString(), page);
    texts->addWidget(m_goTitle);
    texts->addWidget(m_goNext);
    row->addLayout(texts, 1);
    column->addLayout(row);

    auto* tips = new QGroupBox(page);
    auto* tipLayout = new QVBoxLayout(tips);
    tipLayout->setContentsMargins(12, 12, 12, 12);
    tipLayout->setSpacing(8);
    const QColor accent = palette().color(QPalette::Highlight);
    const QList<std::pair<QString, QString>> rows{
        {QStringLiteral("printer"), QStringLiteral("Print and Save PDF are always at the top right of the window.")},
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("Edit > Undo takes back any change.")},
        {QStringLiteral("ruler"), QStringLiteral("If labels print off center, use Label > Printer Setup once.")},
        {QStringLiteral("questionmark.circle"), QStringLiteral("Help > Tagsmith Help explains everything.")},
    };
    for (const auto& [symbol, text] : rows) {
        auto* tip = new QHBoxLayout;
        tip->setSpacing(8);
        auto* icon = Kit::plainLabel(tips);
        icon->setPixmap(SymbolImage::pixmap(symbol, 16, accent, devicePixelRatioF()));
        // The fixed width, wider than the 16 px symbol, lines up the tip texts.
        icon->setFixedWidth(20);
        tip->addWidget(icon);
        tip->addWidget(paragraph(text, tips), 1);
        tipLayout->addLayout(tip);
    }
    column->addWidget(tips);
    column->addStretch(1);
    return page;
}

// Refills the picker from the monitor's current list. The items show displayName() but carry
// `name`, the value that findData() and the pick handler work with. The row is hidden below two
// printers, when there is nothing to pick between.
void WelcomeView::refreshPrinters()
{
    const PrinterMonitor& monitor = m_model.printers();
    const auto& printers = monitor.printers();
    m_pickerRow->setVisible(printers.size() >= 2);
    m_picker->clear();
    for (const PrinterMonitor::Printer& printer : printers)
        m_picker->addItem(printer.displayName(), printer.name);
    const auto ready = monitor.status().printer();
    // Adding the first item to an empty combo box selects it, so the index is set to -1 when the
    // status names no printer; findData() gives the same for a name not in the list.
    m_picker->setCurrentIndex(ready ? m_picker->findData(*ready) : -1);
}

// Caps the step at the last page for display: m_step 0 reads "Step 1 of 3", and 2 or more reads
// "Step 3 of 3".
void WelcomeView::refreshStep()
{
    m_counter->setText(QStringLiteral("Step %1 of 3").arg(qMin(m_step, 2) + 1));
    m_steps->setCurrentIndex(qMin(m_step, 2));
    m_back->setVisible(m_step >= 1);
    m_main->setText(m_step >= 2 ? QStringLiteral("Start") : QStringLiteral("Next"));
    // Arrow keys work at once on the choice page. This follows setCurrentIndex() so that the page
    // is already the one showing.
    if (m_step == 1)
        m_choices->setFocus(Qt::OtherFocusReason);
    if (m_step >= 2)
        refreshGo();
}

void WelcomeView::refreshGo()
{
    m_goSymbol->setPixmap(SymbolImage::pixmap(VodudAde::icon(m_making), 40, palette().color(QPalette::Highlight),
                                              devicePixelRatioF()));
    m_goTitle->setText(VodudAde::title(m_making));
    m_goNext->setText(VodudAde::next(m_making));
}

// Can be called at any step, since all pages exist from the start. Repainting every card covers
// both the one that loses the accent and the one that gains it.
void WelcomeView::setMaking(StarterChoice choice)
{
    m_making = choice;
    for (QWidget* card : m_cards)
        card->update();
    // A move by keyboard can land on a card outside the visible part; 4 px of margin is kept above
    // or below it.
    for (QWidget* card : m_cards)
        if (card->objectName() == VodudAde::rawValue(choice))
            m_choices->ensureWidgetVisible(card, 0, 4);
    refreshGo();
}

void WelcomeView::moveChoice(int offset)
{
    const auto& all = VodudAde::EnumCases<StarterChoice>::cases;
    const int count = int(all.size());
    int index = 0;
    for (int i = 0; i < count; ++i)
        if (all[i] == m_making)
            index = i;
    // Near an end a step of 2 is cut short, not refused: from index 1, Up gives -1 and so 0. From
    // the last index, Down stays put.
    setMaking(all[qBound(0, index + offset, count - 1)]);
}

// Sets no upper limit itself: the main button calls start() from step 2 on, and refreshStep() caps
// what is shown.
void WelcomeView::next()
{
    ++m_step;
    refreshStep();
}

void WelcomeView::back()
{
    if (m_step > 0)
        --m_step;
    refreshStep();
}

// Names QDialog::reject() outright, because the override below calls skip() and a plain reject()
// would recurse without end.
void WelcomeView::skip()
{
    m_model.settings().setValue(QString::fromLatin1(seenKey), true);
    QDialog::reject();
}

// QDialog also comes here when its window is closed, so that counts as skipping and is recorded
// too.
void WelcomeView::reject()
{
    skip();
}

void WelcomeView::start()
{
    m_model.settings().setValue(QString::fromLatin1(seenKey), true);
    // A choice without a starter template leaves the design as it is. The callback is tested as
    // well, since calling an empty std::function throws.
    if (const auto chosen = VodudAde::starterTemplate(m_making); chosen && m_chooseTemplate)
        m_chooseTemplate(*chosen);
    // The design tab is the default, as for priceTags; two choices begin elsewhere, shippingPDF on
    // the shipping tab and mailing on the data tab.
    BenchModel::Tab tab = BenchModel::Tab::design;
    if (m_making == StarterChoice::shippingPDF)
        tab = BenchModel::Tab::shipping;
    else if (m_making == StarterChoice::mailing)
        tab = BenchModel::Tab::data;
    m_model.setTab(tab);
    accept();
}

bool WelcomeView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_choices && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const int offset = key->key() == Qt::Key_Left    ? -1
                           : key->key() == Qt::Key_Right ? 1
                           : key->key() == Qt::Key_Up    ? -2
                           : key->key() == Qt::Key_Down  ? 2
                                                         : 0;
        // Arrow keys can carry the keypad modifier, so that one is ignored. With Shift, Ctrl or
        // Alt held, the key passes on unchanged.
        if (offset != 0 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            moveChoice(offset);
            // Swallows the key even when the choice is already at an end, so the area does not
            // scroll as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace Tagsmith
