/*
 * Turns a symbol name into a picture in one colour. pixmap looks in the shared pixmap cache first;
 * on a miss it either draws the symbol from shapes, for the names drawn lists, or looks up an icon
 * name, loads that icon from the Adwaita theme on disk and recolours it. A name found in neither
 * place, or an icon missing on disk, gives a transparent picture of the right size, not an error.
 * icon gathers several sizes from pixmap, and forKind picks the symbol name for a kind of field.
 */
#include "Tagsmith/Kit/SymbolImage.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QStandardPaths>

namespace Tagsmith::SymbolImage {

namespace {

// Symbol name → symbolic icon of the freedesktop icon theme.
const QHash<QString, QString>& themeNames()
{
    // Built on the first call and shared from then on. When a key stands twice in the list the
    // later entry replaces the earlier one; chevron.left and chevron.right do, with equal values,
    // so an edit to the first pair alone changes nothing.
    static const QHash<QString, QString> names{
        {QStringLiteral("printer"), QStringLiteral("printer")},
        {QStringLiteral("printer.fill"), QStringLiteral("printer")},
        {QStringLiteral("hand.wave"), QStringLiteral("face-smile")},
        {QStringLiteral("square.grid.2x2"), QStringLiteral("view-app-grid")},
        {QStringLiteral("square.grid.3x3"), QStringLiteral("view-grid")},
        {QStringLiteral("calendar"), QStringLiteral("x-office-calendar")},
        {QStringLiteral("books.vertical"), QStringLiteral("accessories-dictionary")},
        {QStringLiteral("envelope"), QStringLiteral("mail-unread")},
        {QStringLiteral("envelope.open"), QStringLiteral("mail-read")},
        {QStringLiteral("mail.stack"), QStringLiteral("x-office-address-book")},
        {QStringLiteral("doc.plaintext"), QStringLiteral("text-x-generic")},
        {QStringLiteral("doc.viewfinder"), QStringLiteral("document-print-preview")},
        {QStringLiteral("ruler"), QStringLiteral("document-page-setup")},
        {QStringLiteral("rotate.right"), QStringLiteral("object-rotate-right")},
        {QStringLiteral("paintpalette"), QStringLiteral("color-select")},
        {QStringLiteral("photo"), QStringLiteral("image-x-generic")},
        {QStringLiteral("gift"), QStringLiteral("emoji-activities")},
        {QStringLiteral("fork.knife"), QStringLiteral("emoji-food")},
        {QStringLiteral("tablecells"), QStringLiteral("x-office-spreadsheet")},
        {QStringLiteral("shippingbox"), QStringLiteral("package-x-generic")},
        {QStringLiteral("chevron.left"), QStringLiteral("go-previous")},
        {QStringLiteral("chevron.right"), QStringLiteral("go-next")},
        {QStringLiteral("seal"), QStringLiteral("starred")},
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("list.bullet.rectangle"), QStringLiteral("view-list-bullet")},
        {QStringLiteral("person.text.rectangle"), QStringLiteral("avatar-default")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("document-open-recent")},
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("edit-undo")},
        {QStringLiteral("questionmark.circle"), QStringLiteral("help-browser")},
        {QStringLiteral("square.and.arrow.down"), QStringLiteral("document-save")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("emblem-default")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("dialog-warning")},
        {QStringLiteral("app.fill"), QStringLiteral("application-x-executable")},
        {QStringLiteral("arrow.up.forward.app"), QStringLiteral("send-to")},
        {QStringLiteral("square.grid.2x2.fill"), QStringLiteral("view-app-grid")},
        // The Design tab's symbols.
        {QStringLiteral("archivebox"), QStringLiteral("system-file-manager")},
        {QStringLiteral("list.clipboard"), QStringLiteral("edit-paste")},
        {QStringLiteral("dot.radiowaves.left.and.right"), QStringLiteral("network-wireless")},
        {QStringLiteral("photo.on.rectangle"), QStringLiteral("image-x-generic")},
        {QStringLiteral("exclamationmark.triangle"), QStringLiteral("dialog-warning")},
        {QStringLiteral("rectangle.portrait"), QStringLiteral("x-office-document")},
        {QStringLiteral("heart"), QStringLiteral("emblem-favorite")},
        {QStringLiteral("snowflake"), QStringLiteral("weather-snow")},
        {QStringLiteral("cable.connector"), QStringLiteral("network-wired")},
        {QStringLiteral("fork.knife.circle"), QStringLiteral("emoji-food")},
        {QStringLiteral("book.closed"), QStringLiteral("user-bookmarks")},
        {QStringLiteral("book"), QStringLiteral("accessories-dictionary")},
        {QStringLiteral("number"), QStringLiteral("view-list-ordered")},
        {QStringLiteral("person.crop.rectangle"), QStringLiteral("contact-new")},
        {QStringLiteral("plus"), QStringLiteral("list-add")},
        {QStringLiteral("plus.circle"), QStringLiteral("list-add")},
        {QStringLiteral("trash"), QStringLiteral("user-trash")},
        {QStringLiteral("arrow.up"), QStringLiteral("go-up")},
        {QStringLiteral("arrow.down"), QStringLiteral("go-down")},
        {QStringLiteral("arrow.turn.down.right"), QStringLiteral("mail-forward")},
        {QStringLiteral("chevron.left"), QStringLiteral("go-previous")},
        {QStringLiteral("chevron.right"), QStringLiteral("go-next")},
        {QStringLiteral("textformat"), QStringLiteral("font-x-generic")},
        {QStringLiteral("dollarsign"), QStringLiteral("emoji-symbols")},
        {QStringLiteral("text.alignleft"), QStringLiteral("format-justify-left")},
        {QStringLiteral("text.aligncenter"), QStringLiteral("format-justify-center")},
        {QStringLiteral("text.alignright"), QStringLiteral("format-justify-right")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("emblem-ok")},
        {QStringLiteral("info.circle"), QStringLiteral("dialog-information")},
        // The PDF to 4×6 tab's symbols.
        {QStringLiteral("doc.richtext"), QStringLiteral("x-office-document")},
        {QStringLiteral("rotate.left"), QStringLiteral("object-rotate-left")},
        {QStringLiteral("eye"), QStringLiteral("view-reveal")},
        // The Spreadsheet tab's symbols.
        {QStringLiteral("tablecells.fill"), QStringLiteral("x-office-spreadsheet")},
        {QStringLiteral("doc.text"), QStringLiteral("text-x-generic")},
        // The Envelopes tab's symbols.
        {QStringLiteral("minus"), QStringLiteral("list-remove")},
        {QStringLiteral("arrow.left"), QStringLiteral("go-previous")},
        {QStringLiteral("arrow.right"), QStringLiteral("go-next")},
        {QStringLiteral("person.2"), QStringLiteral("x-office-address-book")},
        {QStringLiteral("person.3"), QStringLiteral("system-users")},
        {QStringLiteral("person.crop.circle"), QStringLiteral("avatar-default")},
        {QStringLiteral("square.and.arrow.down.on.square"), QStringLiteral("document-open")},
    };
    return names;
}

bool drawn(const QString& symbol)
{
    // These names win over the theme table, because pixmap asks here first. Each needs a branch in
    // drawSymbol: a name added here alone would count as known and come out blank.
    return symbol == u"barcode" || symbol == u"barcode.viewfinder" || symbol == u"qrcode" || symbol == u"tag"
        || symbol == u"tag.slash" || symbol == u"tag.fill" || symbol == u"square.dashed" || symbol == u"bag"
        || symbol == u"backpack";
}

// The theme's pre-rendered symbolic picture nearest above `pixels`.
QImage themeImage(const QString& name, int pixels)
{
    // Must stay in ascending order, since the search takes the first size that is large enough and
    // has the icon.
    static const QStringList sizes{QStringLiteral("16x16"), QStringLiteral("24x24"), QStringLiteral("32x32"),
                                   QStringLiteral("48x48"), QStringLiteral("64x64"), QStringLiteral("96x96")};
    // The order matters when two contexts hold an icon of the same name: the earlier context wins.
    static const QStringList contexts{QStringLiteral("actions"),  QStringLiteral("devices"),
                                      QStringLiteral("status"),   QStringLiteral("mimetypes"),
                                      QStringLiteral("places"),   QStringLiteral("categories"),
                                      QStringLiteral("emblems"),  QStringLiteral("emotes"),
                                      QStringLiteral("legacy"),   QStringLiteral("apps")};
    // The lambda runs once, on the first call, so a theme installed while the application runs
    // isn't seen until the next start. With no theme folder the list stays empty and every lookup
    // returns a null image.
    static const QStringList roots = [] {
        QStringList found;
        for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
            const QString root = data + QStringLiteral("/icons/Adwaita");
            if (QDir(root).exists())
                found << root;
        }
        return found;
    }();
    for (const QString& size : sizes) {
        // Too small a size is skipped, so pictures are scaled down rather than up; the largest is
        // tried in any case. For 20 pixels the search starts at 24x24, and an icon that exists
        // only at 16x16 is not found. For 128 pixels only 96x96 is tried, and the caller enlarges
        // it.
        if (size.section(u'x', 0, 0).toInt() < pixels && size != sizes.last())
            continue;
        // Folders are searched inside the loop over sizes, so a nearer size in a later folder
        // beats a larger one in the first.
        for (const QString& root : roots)
            for (const QString& context : contexts) {
                // For list-add at 24 pixels this gives a path ending in
                // 24x24/actions/list-add-symbolic.symbolic.png.
                const QString path = QStringLiteral("%1/%2/%3/%4-symbolic.symbolic.png").arg(root, size, context, name);
                if (QFile::exists(path)) {
                    QImage image(path);
                    // A file that exists but can't be decoded doesn't end the search; the next
                    // context, folder or size gets its turn.
                    if (!image.isNull())
                        return image;
                }
            }
    }
    return {};
}

// Draws into a square of side s with its origin at the top left. Measures are fractions of s, so a
// symbol keeps its proportions at any size. Branches that need outlines change the pen and brush
// set here, and the painter isn't restored at the end, so the caller should set whatever it needs
// afterwards.
void drawSymbol(QPainter& p, const QString& symbol, qreal s, const QColor& color)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    if (symbol == u"barcode" || symbol == u"barcode.viewfinder") {
        const bool framed = symbol == u"barcode.viewfinder";
        const qreal inset = framed ? s * 0.26 : s * 0.1;
        const qreal top = framed ? s * 0.3 : s * 0.18;
        const qreal height = s - 2 * top;
        // Bars and gaps take turns, starting with a bar, so even indexes are painted and odd ones
        // only move x along. The widths add up to 22 units: for the plain barcode at s = 110 the
        // inset is 11, which leaves 88 pixels and a unit of 4, so the first bar runs from 11 to
        // 19. The last entry is a gap, so the bars stop two units before the right inset.
        static const int widths[] = {2, 1, 1, 3, 1, 2, 1, 1, 2, 1, 3, 1, 1, 2};
        qreal units = 0;
        for (int w : widths)
            units += w;
        const qreal unit = (s - 2 * inset) / units;
        qreal x = inset;
        for (int i = 0; i < int(std::size(widths)); ++i) {
            if (i % 2 == 0)
                p.drawRect(QRectF(x, top, widths[i] * unit, height));
            x += widths[i] * unit;
        }
        if (framed) {
            QPen pen(color, s * 0.07, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            p.setPen(pen);
            // The four corners are open paths; with the brush still set, each would be filled as a
            // triangle instead of showing as an angle. At s = 100 the first runs from (6, 28)
            // through (6, 6) to (28, 6).
            p.setBrush(Qt::NoBrush);
            const qreal a = s * 0.06, b = s * 0.94, l = s * 0.22;
            QPainterPath corners;
            corners.moveTo(a, a + l); corners.lineTo(a, a); corners.lineTo(a + l, a);
            corners.moveTo(b - l, a); corners.lineTo(b, a); corners.lineTo(b, a + l);
            corners.moveTo(b, b - l); corners.lineTo(b, b); corners.lineTo(b - l, b);
            corners.moveTo(a + l, b); corners.lineTo(a, b); corners.lineTo(a, b - l);
            p.drawPath(corners);
        }
    } else if (symbol == u"qrcode") {
        // The square is nine modules wide, with half a module left free at each edge. At s = 90 a
        // module is 10 pixels, the finders cover 5 to 35 and 55 to 85, and cell (5, 5) covers 55
        // to 65 both ways.
        const qreal m = s / 9.0;
        // Both squares go into one path, whose default odd-even fill leaves the inner one open: a
        // ring three quarters of a module thick.
        auto finder = [&](qreal x, qreal y) {
            QPainterPath path;
            path.addRect(QRectF(x, y, 3 * m, 3 * m));
            path.addRect(QRectF(x + m * 0.75, y + m * 0.75, 1.5 * m, 1.5 * m));
            p.drawPath(path);
        };
        p.setPen(Qt::NoPen);
        finder(m * 0.5, m * 0.5);
        finder(m * 5.5, m * 0.5);
        finder(m * 0.5, m * 5.5);
        // Column and row of single modules. They have to keep clear of the three finders, which
        // take columns and rows 0 to 2 and 5 to 7 in their corners.
        const QPoint cells[] = {{5, 5}, {7, 5}, {6, 6}, {5, 7}, {7, 7}, {4, 1}, {4, 3}, {1, 4}, {3, 4}};
        for (const QPoint& c : cells)
            p.drawRect(QRectF(m * (c.x() + 0.5), m * (c.y() + 0.5), m, m));
    } else if (symbol == u"tag" || symbol == u"tag.slash" || symbol == u"tag.fill") {
        QPainterPath tag;
        tag.moveTo(s * 0.08, s * 0.12);
        tag.lineTo(s * 0.52, s * 0.12);
        tag.lineTo(s * 0.92, s * 0.52);
        tag.lineTo(s * 0.52, s * 0.92);
        tag.lineTo(s * 0.08, s * 0.52);
        tag.closeSubpath();
        tag.addEllipse(QPointF(s * 0.3, s * 0.34), s * 0.08, s * 0.08);
        // Odd-even filling turns the ellipse into the tag's hole instead of painting it over. The
        // tag and tag.fill names both end with this shape.
        tag.setFillRule(Qt::OddEvenFill);
        p.drawPath(tag);
        if (symbol == u"tag.slash") {
            // A stroke across, cut free of the tag by a clear margin.
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            // Clear mode erases whatever the pen's colour, and needs an image with an alpha
            // channel to leave transparency behind. The eraser is 0.16 s wide and the stroke after
            // it 0.07 s, so at s = 100 a gap of 4.5 pixels stays on each side.
            p.setPen(QPen(Qt::black, s * 0.16, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(s * 0.1, s * 0.1), QPointF(s * 0.9, s * 0.9));
            // Back to normal painting before the coloured stroke, which would otherwise erase as
            // well.
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.setPen(QPen(color, s * 0.07, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(s * 0.1, s * 0.1), QPointF(s * 0.9, s * 0.9));
        }
    } else if (symbol == u"bag" || symbol == u"backpack") {
        // A bag with a handle; the backpack adds a front pocket.
        QPainterPath body;
        body.addRoundedRect(QRectF(s * 0.16, s * 0.32, s * 0.68, s * 0.58), s * 0.08, s * 0.08);
        // The pocket lies wholly inside the body, so the odd-even rule below cuts it out as a
        // hole.
        if (symbol == u"backpack")
            body.addRoundedRect(QRectF(s * 0.32, s * 0.58, s * 0.36, s * 0.2), s * 0.05, s * 0.05);
        body.setFillRule(Qt::OddEvenFill);
        p.drawPath(body);
        QPen pen(color, s * 0.08, Qt::SolidLine, Qt::FlatCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock, so 180 * 16
        // is the upper half of the ellipse. Its ends lie at 0.3 s, just above the body's top at
        // 0.32 s.
        p.drawArc(QRectF(s * 0.34, s * 0.1, s * 0.32, s * 0.4), 0, 180 * 16);
    } else if (symbol == u"square.dashed") {
        QPen pen(color, s * 0.08, Qt::CustomDashLine, Qt::FlatCap);
        // Dash lengths are multiples of the pen width: at s = 100 the pen is 8 wide, a dash 12.8
        // long and a gap 9.6.
        pen.setDashPattern({1.6, 1.2});
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(s * 0.14, s * 0.14, s * 0.72, s * 0.72));
    }
}

} // namespace

bool known(const QString& symbol)
{
    // Tells whether the name has a drawing or a table entry, without looking on disk: a known
    // symbol can still come out blank where the theme lacks its icon.
    return drawn(symbol) || themeNames().contains(symbol);
}

QPixmap pixmap(const QString& symbol, int size, const QColor& color, qreal devicePixelRatio)
{
    // Views ask again on every paint: draw each symbol once per size and colour.
    const QString key = QStringLiteral("symbol:%1:%2:%3:%4")
                            .arg(symbol)
                            .arg(size)
                            .arg(color.rgba64().toArgb32(), 0, 16)
                            .arg(devicePixelRatio);
    QPixmap cached;
    // The key holds everything that changes the picture, the colour's alpha included. Blank
    // results are cached too, so a missing icon doesn't cost a search of the disk on each paint.
    if (QPixmapCache::find(key, &cached))
        return cached;
    // size is in logical pixels: 16 at a ratio of 1.25 makes an image 20 pixels wide. At least one
    // pixel is kept so that a size of zero still gives an image the painter can open.
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is converted below.
        QPainter p(&image);
        if (drawn(symbol)) {
            drawSymbol(p, symbol, pixels, color);
        } else if (auto it = themeNames().find(symbol); it != themeNames().end()) {
            const QImage source = themeImage(*it, pixels);
            if (!source.isNull()) {
                p.setRenderHint(QPainter::SmoothPixmapTransform);
                p.drawImage(QRectF(0, 0, pixels, pixels), source);
                // SourceIn keeps the alpha already painted and replaces its colour, so the icon
                // serves as a stencil. This must come after drawImage: on the empty image the fill
                // would leave nothing.
                p.setCompositionMode(QPainter::CompositionMode_SourceIn);
                p.fillRect(image.rect(), color);
            }
        }
    }
    QPixmap result = QPixmap::fromImage(image);
    // Set after the drawing, which works in device pixels, and before the insert, so that a cached
    // copy carries the ratio too. The 20-pixel image then shows at 16 logical pixels.
    result.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, result);
    return result;
}

QIcon icon(const QString& symbol, const QColor& color)
{
    QIcon result;
    // The colour is painted into the pictures, so after a palette change the caller has to ask for
    // a new icon.
    for (int size : {16, 24, 32})
        result.addPixmap(pixmap(symbol, size, color));
    return result;
}

QString forKind(VodudAde::FieldKind kind)
{
    using VodudAde::FieldKind;
    // There is no default case, so a compiler can warn when a new kind lacks a symbol. A value
    // outside the listed kinds falls through to the text symbol below. The names returned here
    // must stay known to drawn or the theme table.
    switch (kind) {
    case FieldKind::text: return QStringLiteral("textformat");
    case FieldKind::price: return QStringLiteral("dollarsign");
    case FieldKind::barcode: return QStringLiteral("barcode");
    case FieldKind::date: return QStringLiteral("calendar");
    case FieldKind::serial: return QStringLiteral("number");
    case FieldKind::image: return QStringLiteral("photo");
    }
    return QStringLiteral("textformat");
}

} // namespace Tagsmith::SymbolImage
