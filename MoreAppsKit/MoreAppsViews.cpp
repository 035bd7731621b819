/*
 * Draws the catalogue as a scrolling column of clickable rows with a footer, and offers a separate
 * strip whose button runs a caller's function. MoreAppsListView reads entries, settings and hosts
 * from the list model and rebuilds its rows whenever appsChanged arrives; being shown asks the
 * model to refresh, which may bring that signal later. A row's address is worked out during the
 * rebuild and held by its click handler, which passes it to openUrl. Symbols are drawn through
 * injected functions that may be unset, so the widgets also work without them.
 */
#include "MoreAppsKit/MoreAppsViews.h"

#include "Core/Text.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>

namespace MoreAppsKit {

// The match is exact and case-sensitive. Anything else, including an empty string or "Red", gets
// the same colour as "blue".
QColor tintColor(const QString& tint)
{
    struct Tint { const char* name; QColor colour; };
    static const Tint table[] = {
        {"red", QColor(255, 59, 48)},     {"orange", QColor(255, 149, 0)}, {"yellow", QColor(255, 204, 0)},
        {"green", QColor(52, 199, 89)},   {"mint", QColor(0, 199, 190)},   {"teal", QColor(48, 176, 199)},
        {"cyan", QColor(50, 173, 230)},   {"blue", QColor(0, 122, 255)},   {"indigo", QColor(88, 86, 214)},
        {"purple", QColor(175, 82, 222)}, {"pink", QColor(255, 45, 85)},   {"brown", QColor(162, 132, 94)},
        {"gray", QColor(142, 142, 147)},
    };
    for (const auto& t : table)
        if (tint == QLatin1String(t.name))
            return t.colour;
    return QColor(0, 122, 255);
}

// The source is placed in the query as it stands, where an "&" would begin another parameter, so
// one that fails isSlug is replaced by "mac-app".
QUrl seeAllURL(const QString& utmSource, const MoreAppsHosts& hosts)
{
    const QString source = MoreAppsValidator::isSlug(utmSource) ? utmSource : QStringLiteral("mac-app");
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(hosts.maker);
    url.setPath(QStringLiteral("/mac"));
    url.setQuery(QStringLiteral("utm_source=%1&utm_medium=mac-app&utm_campaign=more-apps&utm_content=all").arg(source));
    return url;
}

QString MoreAppsTexts::title()
{
    return moreAppsText(QStringLiteral("More Apps"));
}

// A separate text from title(), looked up under its own wording; MoreAppsFooter uses it for its
// button.
QString MoreAppsTexts::menuTitle()
{
    return moreAppsText(QStringLiteral("More Apps\u2026"));
}

// The name fills a placeholder rather than being joined on, so a translation can put it anywhere
// in the sentence.
QString MoreAppsTexts::madeBy(const QString& appName)
{
    return moreAppsText(QStringLiteral("%@ is made by Corvane, who also make other small apps."), {appName});
}

namespace {

// Taken from the palette's own text colour at 60% opacity, so it follows light and dark themes.
QColor secondary(const QPalette& palette)
{
    QColor c = palette.color(QPalette::WindowText);
    c.setAlphaF(0.6);
    return c;
}

// The symbol in white on the tint's gradient, in a rounded square.
QPixmap appIcon(const QString& symbol, const QColor& tint, const MoreAppsSymbols& symbols, qreal ratio)
{
    // Sized in device pixels: a ratio of 2 gives 72 by 72. Once the ratio is set on the pixmap,
    // the drawing below can keep to 36 by 36 units.
    QPixmap icon(QSize(36, 36) * ratio);
    icon.setDevicePixelRatio(ratio);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, 36);
    gradient.setColorAt(0, tint.lighter(118));
    gradient.setColorAt(1, tint.darker(108));
    QPainterPath square;
    square.addRoundedRect(QRectF(0, 0, 36, 36), 8, 8);
    p.fillPath(square, gradient);
    // An unknown symbol becomes "app.fill", and so does every symbol when `known` is unset.
    const QString shown = symbols.known && symbols.known(symbol) ? symbol : QStringLiteral("app.fill");
    // The 18-unit symbol sits 9 units in from each side of the 36-unit square, and the empty
    // source rectangle means the whole pixmap. Without a pixmap function only the coloured square
    // is drawn.
    if (symbols.pixmap)
        p.drawPixmap(QRectF(9, 9, 18, 18), symbols.pixmap(shown, 18, Qt::white, ratio), QRectF());
    return icon;
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    // The names and lines come from the catalogue's feed: shown as they read.
    auto* label = new QLabel(parent);
    // Set before the text: the label's default format would detect markup in a feed's text and
    // render it.
    label->setTextFormat(Qt::PlainText);
    label->setText(VodudAde::Text::shownPlain(text));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

} // namespace

// A button without drawing of its own: child labels show the content and paintEvent adds only the
// highlight. The accessible name is left to the code that creates the row.
MoreAppsRow::MoreAppsRow(const QString& symbol, const QColor& tint, const QString& name, const QString& detail,
    const MoreAppsSymbols& symbols, QWidget* parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2 + 4, 8, 2 + 4);
    row->setSpacing(12);
    auto* icon = plainLabel(QString(), this);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setPixmap(appIcon(symbol, tint, symbols, devicePixelRatioF()));
    icon->setFixedSize(36, 36);
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = plainLabel(name, this);
    title->setObjectName(QStringLiteral("name"));
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    texts->addWidget(title);
    // With no detail, as in the row for all apps, no label is made and the name stands alone
    // without a gap below it.
    if (!detail.isEmpty()) {
        auto* sub = plainLabel(detail, this);
        sub->setObjectName(QStringLiteral("detail"));
        QPalette palette = sub->palette();
        palette.setColor(QPalette::WindowText, secondary(palette));
        sub->setPalette(palette);
        texts->addWidget(sub);
    }
    // The stretch gives the texts all the spare width, which keeps the arrow at the far edge.
    row->addLayout(texts, 1);
    auto* arrow = plainLabel(QString(), this);
    if (symbols.pixmap)
        arrow->setPixmap(symbols.pixmap(QStringLiteral("arrow.up.forward.app"), 16, palette().color(QPalette::Highlight), devicePixelRatioF()));
    row->addWidget(arrow);
    // Clicks anywhere on the row reach the button.
    for (QLabel* label : findChildren<QLabel*>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The constructor always installs a layout, so layout() is not null here.
QSize MoreAppsRow::sizeHint() const
{
    return layout()->sizeHint();
}

// Nothing is painted at rest. The child labels are painted after their parent, so the wash lies
// behind the text and icon; a press makes it stronger (0.18) than hover or focus (0.08).
void MoreAppsRow::paintEvent(QPaintEvent*)
{
    if (!underMouse() && !isDown() && !hasFocus())
        return;
    QPainter p(this);
    QColor wash = palette().color(QPalette::Highlight);
    wash.setAlphaF(isDown() ? 0.18 : 0.08);
    p.fillRect(rect(), wash);
}

// refresh() fills m_rows and sets m_footer, so both must exist before the call at the end.
MoreAppsListView::MoreAppsListView(MoreAppsList* list, MoreAppsSymbols symbols, QWidget* parent)
    : QWidget(parent), openUrl([](const QUrl& url) { QDesktopServices::openUrl(url); }), m_list(list),
      m_symbols(std::move(symbols))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // The content takes the viewport's width, so long texts wrap instead of needing the horizontal
    // bar that is switched off below.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);
    // Rows have a layout of their own, so refresh() can empty it without touching the footer or
    // the stretch.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(2);
    column->addLayout(m_rows);
    m_footer = plainLabel(QString(), content);
    m_footer->setObjectName(QStringLiteral("footer"));
    QFont caption = m_footer->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_footer->setFont(caption);
    QPalette palette = m_footer->palette();
    palette.setColor(QPalette::WindowText, secondary(palette));
    m_footer->setPalette(palette);
    column->addWidget(m_footer);
    // Takes up spare height so that a short list stays at the top.
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    connect(list, &MoreAppsList::appsChanged, this, &MoreAppsListView::refresh);
    // The signal reports later changes only; what the list already holds has to be drawn now.
    refresh();
}

// Gives the rows in display order, including the one for all apps. Reading the layout leaves out
// old rows that are still waiting to be deleted.
QList<MoreAppsRow*> MoreAppsListView::rows() const
{
    QList<MoreAppsRow*> list;
    for (int i = 0; i < m_rows->count(); ++i)
        if (auto* row = qobject_cast<MoreAppsRow*>(m_rows->itemAt(i)->widget()))
            list.append(row);
    return list;
}

QString MoreAppsListView::footerText() const
{
    return m_footer->text();
}

// Rebuilds from scratch instead of comparing, so pointers obtained from rows() do not stay valid
// across a call. Without a list the rows are cleared and the footer keeps its text.
void MoreAppsListView::refresh()
{
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Deletion waits for the event loop, in case a row's own signal is still running, so
            // the row is hidden now to keep it from showing among the new ones.
            w->hide();
            w->deleteLater();
        }
        // takeAt hands over the layout item; deleting it does not delete the widget it held.
        delete item;
    }
    if (!m_list)
        return;
    const MoreAppsConfig& config = m_list->config();
    const MoreAppsHosts& hosts = m_list->loader().hosts();
    const QString language = moreAppsLanguage();
    for (const MoreAppsEntry& entry : m_list->apps()) {
        // An entry without a usable link gets no row, so there may be fewer rows than entries.
        const auto link = entry.link(config.utmSource, hosts);
        if (!link)
            continue;
        const QString name = entry.nameIn(language);
        const QString detail = entry.detailIn(language);
        // The parent given here is temporary: addWidget moves the row into the scrolled content
        // that owns the layout.
        auto* row = new MoreAppsRow(entry.symbol, tintColor(entry.tint), name, detail, m_symbols, this);
        row->setObjectName(entry.id);
        // The arrow looks the same on every row, so the spoken name says where a click leads. The
        // App Store test comes first, then the maker's site, then the general wording: an entry
        // named Notes in the store reads "Opens Notes in the App Store".
        row->setAccessibleName(entry.isAppStore(hosts) ? moreAppsText(QStringLiteral("Opens %@ in the App Store"), {name})
                : entry.isMakerSite(hosts)             ? moreAppsText(QStringLiteral("Opens %@ on %@"), {name, hosts.maker})
                                                       : moreAppsText(QStringLiteral("Opens %@ in your browser"), {name}));
        row->setAccessibleDescription(detail);
        // The address is copied into the handler, since the entry may be replaced in the list
        // while the row still exists.
        connect(row, &QAbstractButton::clicked, this, [this, url = *link] { openUrl(url); });
        m_rows->addWidget(row);
    }
    // The same setting picks the footer's wording below. That wording is not worked out from the
    // rows, so a change to which entries are listed may need a change there.
    if (config.isDirect) {
        auto* all = new MoreAppsRow(QStringLiteral("square.grid.2x2.fill"), tintColor(QStringLiteral("gray")),
            moreAppsText(QStringLiteral("See all apps on %@"), {hosts.maker}), QString(), m_symbols, this);
        all->setObjectName(QStringLiteral("seeAll"));
        all->setAccessibleName(moreAppsText(QStringLiteral("See all apps on %@"), {hosts.maker}));
        connect(all, &QAbstractButton::clicked, this, [this, url = seeAllURL(config.utmSource, hosts)] { openUrl(url); });
        m_rows->addWidget(all);
    }
    m_footer->setText(config.isDirect
            ? moreAppsText(QStringLiteral("App Store apps open in the App Store; the others open on %@."), {hosts.maker})
            : moreAppsText(QStringLiteral("Each one opens in the App Store.")));
}

// Runs on every show, which is cheap because the list and its loader decide whether a request is
// made. The present rows stay until appsChanged arrives.
void MoreAppsListView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_list)
        m_list->refresh();
}

// The function is copied into the click handler and called without a test, so it must not be
// empty.
MoreAppsFooter::MoreAppsFooter(const QString& appName, std::function<void()> open, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 0);
    auto* caption = plainLabel(MoreAppsTexts::madeBy(appName), this);
    caption->setObjectName(QStringLiteral("caption"));
    row->addWidget(caption, 1);
    auto* button = new QPushButton(MoreAppsTexts::menuTitle(), this);
    button->setObjectName(QStringLiteral("open"));
    connect(button, &QPushButton::clicked, this, [open] { open(); });
    row->addWidget(button);
}

} // namespace MoreAppsKit
