/*
 * Draws the update bar for the banner's current offer and passes the user's answer back through
 * the banner's `choose`. Every change of offer runs `refresh`, which throws the old widgets away,
 * builds new ones on the first row and then lets `arrange` decide whether the buttons need the
 * second. Resizing runs `arrange` again, while the message picks its own wording from the width it
 * is given. The notes popover is a separate window that the next `refresh` closes, so it doesn't
 * outlive the offer it describes. A null `m_message` means that no offer is on show.
 */
#include "UpdateBannerKit/UpdateBannerView.h"

#include "UpdateBannerKit/UpdateBanner.h"
#include "UpdateBannerKit/UpdateBannerTexts.h"

#include "Core/Text.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <utility>

namespace UpdateBannerKit {

namespace {

// Derived from the palette's own text colour at 60% opacity, so it follows a light or dark theme
// without a second colour to maintain.
QColor secondary(const QPalette& palette)
{
    QColor c = palette.color(QPalette::WindowText);
    c.setAlphaF(0.6);
    return c;
}

// A circle with a downward arrow: the bar's icon.
QPixmap downloadIcon(int size, const QColor& color, qreal ratio)
{
    // The pixmap is allocated in device pixels and drawn in logical ones: size 16 at ratio 2 makes
    // 32 x 32 pixels, while the painter still works in 0 to 16. The ratio has to be set before the
    // painter opens.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined, so it is cleared before anything is drawn on it.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, size / 12.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // The inset equals the pen width. Half the stroke falls outside the ellipse's outline, so at
    // size 16 the pen is 1.33 wide and its outer edge stays 0.67 inside the pixmap instead of
    // being clipped.
    const qreal m = size / 12.0;
    p.drawEllipse(QRectF(m, m, size - 2 * m, size - 2 * m));
    const qreal c = size / 2.0;
    p.drawLine(QPointF(c, size * 0.28), QPointF(c, size * 0.70));
    p.drawPolyline(QPolygonF({QPointF(size * 0.33, size * 0.53), QPointF(c, size * 0.70), QPointF(size * 0.67, size * 0.53)}));
    return pixmap;
}

// Gives each of the four actions its own letter on the same three modifiers, so no two actions
// share a key sequence.
QKeySequence shortcutFor(UpdateBannerAction action)
{
    const auto mods = Qt::CTRL | Qt::ALT | Qt::SHIFT;
    switch (action) {
    case UpdateBannerAction::whatsNew: return QKeySequence(mods | Qt::Key_N);
    case UpdateBannerAction::skip: return QKeySequence(mods | Qt::Key_S);
    case UpdateBannerAction::later: return QKeySequence(mods | Qt::Key_L);
    case UpdateBannerAction::install: return QKeySequence(mods | Qt::Key_I);
    }
    return {};
}

// Used by both the bar and the popover, so that the two install buttons read alike at each stage.
QString installLabel(UpdateBannerStage stage)
{
    return bannerText(stage == UpdateBannerStage::installing ? QStringLiteral("Restart to Update") : QStringLiteral("Install"));
}

// Copies the link colour into the button's text role. It is read from the palette once, when the
// button is styled.
void styleAsLink(QPushButton* button)
{
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, palette.color(QPalette::Link));
    button->setPalette(palette);
}

// The style sheet selects by object name, so the name set here is part of the styling: renaming
// the button afterwards would lose it. The colours refer to palette roles rather than fixed
// values.
void styleAsProminent(QPushButton* button)
{
    button->setObjectName(QStringLiteral("install"));
    button->setStyleSheet(QStringLiteral("QPushButton#install { background: palette(highlight); color: palette(highlighted-text);"
                                         " border: 0; border-radius: 4px; padding: 3px 12px; }"));
}

} // namespace

// The message: the first of three alternatives that fits on one line,
// else the last. Drawn as plain text, so markup in a version shows as is.
class BannerMessage : public QWidget {
public:
    // Plain fields that `refresh` fills right after construction, before the layout gives the
    // widget its size. Changing them later would neither repaint the message nor renew its
    // accessible name.
    QString name, version, current;

    explicit BannerMessage(QWidget* parent) : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    // The weight of the leading text. Measuring and painting both have to go through this font,
    // otherwise the chosen alternative might not fit.
    QFont medium() const
    {
        QFont f = font();
        f.setWeight(QFont::Medium);
        return f;
    }
    QString sentence() const { return bannerText(QStringLiteral("%@ %@ is available"), {name, version}); }
    QString detail() const { return bannerText(QStringLiteral("You have version %@."), {current}); }
    QString shortForm() const { return bannerText(QStringLiteral("Version %@"), {version}); }

    int fullWidth() const
    {
        // The two parts are measured in the fonts they are drawn in. The 4 is the gap that
        // `paintEvent` leaves between them, so the two values must change together.
        return QFontMetrics(medium()).horizontalAdvance(sentence()) + 4 + fontMetrics().horizontalAdvance(detail());
    }
    // Returns 1 for both sentences, 2 for the first alone and 3 for the short form, which is used
    // even if it is too wide itself. With a first sentence of 180 and a detail of 150, the full
    // width is 334: a width of 334 gives 1, 333 gives 2 and 179 gives 3.
    int alternative() const
    {
        if (fullWidth() <= width())
            return 1;
        if (QFontMetrics(medium()).horizontalAdvance(sentence()) <= width())
            return 2;
        return 3;
    }
    // The same choice as `paintEvent`, as one string: the painted gap becomes a space. It serves
    // as the accessible name and as the view's `messageText`.
    QString shown() const
    {
        switch (alternative()) {
        case 1: return sentence() + u' ' + detail();
        case 2: return sentence();
        default: return shortForm();
        }
    }

    int shortestWidth() const { return QFontMetrics(medium()).horizontalAdvance(shortForm()); }
    // Asks for the full wording but accepts a width of zero. This lets the layout squeeze the
    // message, which is what brings the shorter alternatives into use; a larger minimum would hold
    // the bar wide instead.
    QSize sizeHint() const override { return {fullWidth(), QFontMetrics(medium()).height()}; }
    QSize minimumSizeHint() const override { return {0, QFontMetrics(medium()).height()}; }

protected:
    // The alternative depends on the width, so the accessible name is renewed here to match what
    // is painted.
    void resizeEvent(QResizeEvent*) override { setAccessibleName(shown()); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int alt = alternative();
        p.setFont(medium());
        p.setPen(palette().color(QPalette::WindowText));
        const QString first = alt == 3 ? shortForm() : sentence();
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, first);
        if (alt == 1) {
            const int x = QFontMetrics(medium()).horizontalAdvance(first) + 4;
            p.setFont(font());
            p.setPen(secondary(palette()));
            // Only the left edge moves, past the first sentence and the gap, so both parts stay
            // centred on the same height.
            p.drawText(rect().adjusted(x, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, detail());
        }
    }
};

// Sets up two empty rows that stay for the view's life; only their contents change. The banner is
// kept by reference and used by later clicks, so it must outlive the view.
UpdateBannerView::UpdateBannerView(UpdateBanner& banner, QWidget* parent) : QWidget(parent), m_banner(banner)
{
    setObjectName(QStringLiteral("UpdateBanner"));
    setAccessibleName(bannerText(QStringLiteral("Update available")));
    setAutoFillBackground(true);
    setMinimumHeight(30);
    auto* rows = new QVBoxLayout(this);
    rows->setSpacing(5);
    rows->setContentsMargins(12, 5, 12, 5);
    m_row = new QHBoxLayout;
    m_row->setSpacing(8);
    rows->addLayout(m_row);
    m_buttonRow = new QHBoxLayout;
    m_buttonRow->setSpacing(8);
    rows->addLayout(m_buttonRow);
    connect(&m_banner, &UpdateBanner::offerChanged, this, &UpdateBannerView::refresh);
    // An offer may have been standing before the connection was made, and no signal would announce
    // it.
    refresh();
}

QSize UpdateBannerView::sizeHint() const
{
    // Repeats the minimum height for hosts that go by the hint: a layout asking for 26 is reported
    // as 30, while a taller two-row bar passes unchanged.
    return QWidget::sizeHint().expandedTo(QSize(0, 30));
}

// Null when the current offer doesn't include the action, so callers must check unless they know
// the stage.
QAbstractButton* UpdateBannerView::button(UpdateBannerAction action) const
{
    for (const auto& [a, b] : m_buttons)
        if (a == action)
            return b;
    return nullptr;
}

QString UpdateBannerView::messageText() const
{
    return m_message ? m_message->shown() : QString();
}

// Safe to call from a button's own click, because `choose` can change the offer while that click
// is still being handled.
void UpdateBannerView::refresh()
{
    // The popover shows the notes of the offer being replaced, and its Install button would answer
    // for the new one.
    closePopover();
    // Later, not now: the button being pressed may be one of these.
    for (QHBoxLayout* row : {m_row, m_buttonRow})
        while (QLayoutItem* item = row->takeAt(0)) {
            // Spacers and stretches have no widget, so for them only the layout item is deleted.
            if (QWidget* w = item->widget()) {
                // Deletion waits for the event loop; hiding takes the old widget off the bar at
                // once.
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
    // Emptied now so that `button` can't hand out one that is waiting for deletion.
    m_buttons.clear();
    // New buttons go on the first row, so the flag starts again at one row. The old value tells
    // whether the bar's height is about to change.
    const bool hadTwoRows = std::exchange(m_twoRows, false);
    m_message = nullptr;
    const auto& offer = m_banner.offer();
    if (!offer) {
        if (hadTwoRows)
            emit fittingHeightChanged();
        return;
    }

    auto* icon = new QLabel(this);
    icon->setTextFormat(Qt::PlainText);
    icon->setPixmap(downloadIcon(16, secondary(palette()), devicePixelRatioF()));
    icon->setAccessibleName(QString());
    m_row->addWidget(icon);

    m_message = new BannerMessage(this);
    m_message->name = offer->appName;
    m_message->version = offer->version;
    m_message->current = offer->currentVersion;
    m_row->addWidget(m_message, 1);
    // With the row's spacing of 8 this is 6 - 8 = -2, so 0 is added. It would add space only if
    // the row's spacing fell below 6.
    m_row->addSpacing(6 - m_row->spacing() > 0 ? 6 - m_row->spacing() : 0);

    for (UpdateBannerAction action : offer->actions()) {
        auto* button = new QPushButton(this);
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::StrongFocus);
        const QKeySequence keys = shortcutFor(action);
        button->setShortcut(keys);
        button->setToolTip(keys.toString(QKeySequence::NativeText));
        switch (action) {
        // Reading the notes is no answer to the offer, so this goes to the view's own method and
        // not to `choose`.
        case UpdateBannerAction::whatsNew:
            button->setText(bannerText(QStringLiteral("What\u2019s New")));
            button->setAccessibleDescription(bannerText(QStringLiteral("Shows what changed in version %@."), {offer->version}));
            styleAsLink(button);
            connect(button, &QPushButton::clicked, this, &UpdateBannerView::whatsNew);
            break;
        case UpdateBannerAction::skip:
            button->setText(bannerText(QStringLiteral("Skip This Version")));
            button->setAccessibleDescription(bannerText(
                QStringLiteral("Won\u2019t offer version %@ again. Later versions still show here."), {offer->version}));
            connect(button, &QPushButton::clicked, this, [this] { m_banner.choose(UpdateBannerChoice::skip); });
            break;
        case UpdateBannerAction::later:
            button->setText(bannerText(QStringLiteral("Later")));
            button->setAccessibleDescription(bannerText(QStringLiteral("Hides this until the next check.")));
            connect(button, &QPushButton::clicked, this, [this] { m_banner.choose(UpdateBannerChoice::later); });
            break;
        case UpdateBannerAction::install:
            button->setText(installLabel(offer->stage));
            // This build never installs by itself: Install saves the
            // checked archive in the Downloads folder.
            button->setAccessibleDescription(
                bannerText(QStringLiteral("Downloads the update, checks it and puts it in your Downloads folder.")));
            styleAsProminent(button);
            connect(button, &QPushButton::clicked, this, [this] { m_banner.choose(UpdateBannerChoice::install); });
            break;
        }
        m_row->addWidget(button);
        // Kept in the order the offer lists them; `arrange` refills either row in this order.
        m_buttons.append({action, button});
    }
    // Reports the return to one row before `arrange` measures. If the new buttons don't fit
    // either, `arrange` switches back and emits the signal a second time.
    if (hadTwoRows)
        emit fittingHeightChanged();
    arrange();
}

int UpdateBannerView::oneRowWidth() const
{
    // Margins, the icon, the shortest message and its flexible space, and
    // every button, 8 points apart.
    int width = 12 + 16 + 8 + (m_message ? m_message->shortestWidth() : 0) + 8 + 12;
    for (const auto& [action, button] : m_buttons)
        if (button)
            width += 8 + button->sizeHint().width();
    return width;
}

// Moves the existing buttons between the rows without rebuilding them, and does nothing while the
// number of rows stays right.
void UpdateBannerView::arrange()
{
    if (!m_message || m_buttons.isEmpty())
        return;
    // A bar exactly as wide as needed keeps one row: for a need of 498, a width of 498 fits and
    // 497 doesn't.
    const bool twoRows = width() < oneRowWidth();
    if (twoRows == m_twoRows)
        return;
    // Stored before the signal goes out: a host that resizes the bar in reply comes back here
    // through `resizeEvent` and must find the new state, or the buttons would be moved again.
    m_twoRows = twoRows;
    QHBoxLayout* from = twoRows ? m_row : m_buttonRow;
    QHBoxLayout* to = twoRows ? m_buttonRow : m_row;
    // Deleting a layout item leaves its widget alive. On the way back to one row this also takes
    // the buttons' items, so `removeWidget` below finds nothing left to do.
    while (m_buttonRow->count() > 0)
        delete m_buttonRow->takeAt(0); // the stretch; buttons are moved below
    // Goes in before the buttons, which pushes them to the right edge.
    if (twoRows)
        m_buttonRow->addStretch(1);
    for (const auto& [action, button] : m_buttons) {
        from->removeWidget(button);
        to->addWidget(button);
    }
    // The outer layout keeps its measurements until told: moving items
    // between the rows inside it doesn't tell it.
    layout()->invalidate();
    updateGeometry();
    emit fittingHeightChanged();
}

void UpdateBannerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void UpdateBannerView::whatsNew()
{
    const auto& offer = m_banner.offer();
    if (!offer)
        return;
    // A release with a link but no notes of its own opens the page directly instead of an empty
    // popover. When there are notes, the popover offers the link as a button.
    if (offer->notes.isEmpty() && offer->notesURL) {
        m_banner.openUrl(*offer->notesURL);
        return;
    }
    openPopover();
}

void UpdateBannerView::openPopover()
{
    const auto& offer = m_banner.offer();
    // Tests visibility, not just the pointer: a popover closed a moment ago may still await
    // deletion, and that must not block a new one.
    if (!offer || showNotes())
        return;
    auto* popover = new QFrame(this, Qt::Popup);
    popover->setObjectName(QStringLiteral("UpdateNotesPopover"));
    // A popup also closes on a click outside it, without passing through `closePopover`. This
    // attribute then deletes it, and the guarded pointer `m_popover` turns null by itself.
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setFrameShape(QFrame::StyledPanel);
    popover->setFixedWidth(380);
    auto* column = new QVBoxLayout(popover);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);

    // The name, the version and the notes come from the update feed: shown as they read.
    auto* title = new QLabel(popover);
    title->setTextFormat(Qt::PlainText);
    title->setText(VodudAde::Text::shownPlain(
        bannerText(QStringLiteral("What\u2019s New in %@ %@"), {offer->appName, offer->version}), false));
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    column->addWidget(title);

    auto* notes = new QLabel(popover);
    notes->setObjectName(QStringLiteral("notes"));
    notes->setTextFormat(Qt::PlainText);
    notes->setText(VodudAde::Text::shownPlain(offer->notes));
    notes->setWordWrap(true);
    notes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    notes->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto* scroll = new QScrollArea(popover);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(notes);
    // Leaves room for the margins (2 x 14) and the vertical scroll bar: with a bar 15 wide, 380 -
    // 28 - 15 = 337. The horizontal bar is off, so wider text would be cut off with no way to
    // reach it.
    notes->setFixedWidth(380 - 28 - scroll->verticalScrollBar()->sizeHint().width());
    scroll->setMaximumHeight(320);
    // Needs the fixed width set above, since the wrapped height depends on it. Notes 120 high get
    // 122 and show whole; notes 900 high get 320 and scroll.
    scroll->setMinimumHeight(std::min(320, notes->heightForWidth(notes->width()) + 2));
    column->addWidget(scroll);

    auto* row = new QHBoxLayout;
    if (offer->notesURL) {
        auto* open = new QPushButton(bannerText(QStringLiteral("Open Release Notes")), popover);
        open->setObjectName(QStringLiteral("openReleaseNotes"));
        styleAsLink(open);
        // The handler keeps its own copy, so it doesn't depend on the offer still standing when
        // the button is clicked.
        const QUrl url = *offer->notesURL;
        connect(open, &QPushButton::clicked, this, [this, url] { m_banner.openUrl(url); });
        row->addWidget(open);
    }
    row->addStretch(1);
    auto* close = new QPushButton(bannerText(QStringLiteral("Close")), popover);
    close->setObjectName(QStringLiteral("close"));
    connect(close, &QPushButton::clicked, this, &UpdateBannerView::closePopover);
    row->addWidget(close);
    auto* install = new QPushButton(installLabel(offer->stage), popover);
    styleAsProminent(install);
    // Closes first, then answers: `choose` may change the offer and run `refresh`, which then
    // finds no popover to close.
    connect(install, &QPushButton::clicked, this, [this] {
        closePopover();
        m_banner.choose(UpdateBannerChoice::install);
    });
    row->addWidget(install);
    column->addLayout(row);

    // The keys press the buttons rather than calling the methods, so keyboard and mouse take the
    // same path.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), popover);
    connect(escape, &QShortcut::activated, close, &QPushButton::click);
    // Return and the keypad's Enter are different keys to Qt, so each needs its own shortcut.
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* ret = new QShortcut(QKeySequence(key), popover);
        connect(ret, &QShortcut::activated, install, &QPushButton::click);
    }

    m_popover = popover;
    // Sized before it is placed, because the position is worked out from the popover's width.
    popover->adjustSize();
    QAbstractButton* anchor = button(UpdateBannerAction::whatsNew);
    // Falls back to the bar's lower left corner when there is no What's New button. Otherwise the
    // popover is centred below it: for a button 80 wide, 40 - 190 = -150, so it starts 150 to the
    // left of the button's edge.
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (anchor)
        at = anchor->mapToGlobal(QPoint(anchor->width() / 2 - popover->width() / 2, anchor->height()));
    popover->move(at);
    popover->show();
}

void UpdateBannerView::closePopover()
{
    if (m_popover)
        m_popover->close();
    // The closed frame lives on until its deferred deletion; clearing the pointer makes `popover`
    // return null straight away.
    m_popover = nullptr;
}

void UpdateBannerView::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    // A divider on the bar's last pixel row: y = 29 at a height of 30.
    p.drawLine(0, height() - 1, width(), height() - 1);
}

} // namespace UpdateBannerKit
