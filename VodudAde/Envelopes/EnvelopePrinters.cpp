/*
 * Keeps one setup per printer name, moves that table to and from JSON, and turns a setup into the
 * matrix that places an envelope drawing on the page. Bytes read go through decode, which clamps
 * offsets and drops entries it can't make out; save runs encoded and then an atomic write, and
 * saveChange puts a merge between the read and the save. setup and set use PrinterNames::match for
 * a printer stored under another name. EnvelopeGeometry::paper and transform must be given the
 * same feed, or the turned drawing misses the page.
 */
#include "Envelopes/EnvelopePrinters.h"

#include "Core/Files.h"
#include "Core/Json.h"
#include "Core/StoreLock.h"
#include "Envelopes/EnvelopeFiles.h"
#include "Output/PrinterNames.h"

#include <QHash>
#include <QJsonObject>
#include <cmath>

namespace VodudAde {

namespace {

// Within ±72 points; a value that is not a number counts as no nudge.
double clampOffset(double v)
{
    // std::clamp would hand a NaN back unchanged, as its comparisons are all false. Infinities
    // need no test: they land on -72 or 72.
    if (std::isnan(v))
        return 0;
    return std::clamp(v, -EnvelopePrinterSetup::maxOffset, EnvelopePrinterSetup::maxOffset);
}

// The feed and both offsets must all be readable, or the entry is refused; an offset out of range
// is only pulled in, so a stored 100 becomes 72.
std::optional<EnvelopePrinterSetup> decodeSetup(const QJsonValue& value)
{
    // toObject gives an empty object for any other kind of value, so the members can be looked up
    // before isObject is tested.
    const QJsonObject object = value.toObject();
    const auto feed = Json::toString(object.value(u"feed"));
    const auto offsetX = Json::toDouble(object.value(u"offsetX"));
    const auto offsetY = Json::toDouble(object.value(u"offsetY"));
    if (!value.isObject() || !feed || !offsetX || !offsetY)
        return std::nullopt;
    const auto known = fromRawValue<EnvelopeFeed>(*feed);
    if (!known)
        return std::nullopt;
    return EnvelopePrinterSetup{*known, clampOffset(*offsetX), clampOffset(*offsetY)};
}

} // namespace

// These words go into the file under "feed", so changing one changes the file format.
QString rawValue(EnvelopeFeed feed)
{
    switch (feed) {
    case EnvelopeFeed::wide: return QStringLiteral("wide");
    case EnvelopeFeed::turnedLeft: return QStringLiteral("turnedLeft");
    case EnvelopeFeed::turnedRight: return QStringLiteral("turnedRight");
    }
    // Reached only by a value outside the enumeration; with no default case, a compiler can warn
    // when a new feed is left out.
    return {};
}

QString title(EnvelopeFeed feed)
{
    switch (feed) {
    case EnvelopeFeed::wide: return QStringLiteral("Wide, the way it reads");
    case EnvelopeFeed::turnedLeft: return QStringLiteral("Short edge first, turned left");
    case EnvelopeFeed::turnedRight: return QStringLiteral("Short edge first, turned right");
    }
    return {};
}

QString detail(EnvelopeFeed feed)
{
    switch (feed) {
    case EnvelopeFeed::wide:
        return QStringLiteral(u"The page is the envelope\u2019s size, wide. Right for most printers: the driver feeds it.");
    case EnvelopeFeed::turnedLeft:
        return QStringLiteral(
            "The page is tall; the address is turned a quarter to the left (it reads bottom to top).");
    case EnvelopeFeed::turnedRight:
        return QStringLiteral(
            "The page is tall; the address is turned a quarter to the right (it reads top to bottom).");
    }
    return {};
}

void EnvelopePrinterSetup::nudge(double dx, double dy)
{
    // The clamp follows each step, so what goes past the limit is lost: 70 plus 5 gives 72, and 5
    // back gives 67.
    offsetX = clampOffset(offsetX + dx);
    offsetY = clampOffset(offsetY + dy);
}

QString EnvelopePrinterSetup::summary(LengthUnit unit) const
{
    QStringList parts;
    // Offsets under 0.05 points are left out, and the sign becomes a word: -3 and 0.04 give a
    // single part ending in "left".
    auto part = [&](double offset, const char* positive, const char* negative) {
        if (std::abs(offset) >= 0.05)
            parts.append(formatPoints(unit, std::abs(offset)) + u' ' + symbol(unit) + u' '
                         + QLatin1String(offset > 0 ? positive : negative));
    };
    part(offsetX, "right", "left");
    part(offsetY, "down", "up");
    if (parts.isEmpty())
        return QStringLiteral("No nudge.");
    return QStringLiteral("Moves the printing ") + parts.join(QStringLiteral(" and ")) + u'.';
}

size_t qHash(const EnvelopePrinterSetup& setup, size_t seed)
{
    // -0.0 and 0.0 compare equal, so both are hashed as 0.0: equal setups must have equal hashes.
    return qHashMulti(seed, int(setup.feed), setup.offsetX == 0 ? 0.0 : setup.offsetX,
                      setup.offsetY == 0 ? 0.0 : setup.offsetY);
}

EnvelopePrinterSetup EnvelopePrinters::setup(const QString& printer) const
{
    if (const auto it = byPrinter.constFind(printer); it != byPrinter.cend())
        return *it;
    if (const auto stored = PrinterNames::match(printer, byPrinter.keys()))
        return byPrinter.value(*stored);
    return EnvelopePrinterSetup::standard;
}

void EnvelopePrinters::set(const QString& printer, const EnvelopePrinterSetup& setup)
{
    // The older name goes first, even for a standard setup: were it left, setup() could still find
    // it by match after a reset.
    if (const auto stored = PrinterNames::match(printer, byPrinter.keys()); stored && *stored != printer)
        byPrinter.remove(*stored);
    // Absence already means standard, so it isn't stored. All three fields count: turnedLeft
    // without a nudge is kept.
    if (setup == EnvelopePrinterSetup::standard)
        byPrinter.remove(printer);
    else
        byPrinter.insert(printer, setup);
}

std::optional<QByteArray> EnvelopePrinters::encoded() const
{
    QJsonObject printers;
    for (auto it = byPrinter.cbegin(); it != byPrinter.cend(); ++it) {
        printers.insert(it.key(), QJsonObject{{"feed", rawValue(it->feed)},
                                              {"offsetX", it->offsetX},
                                              {"offsetY", it->offsetY}});
    }
    return Json::write(QJsonObject{{"byPrinter", printers}}, true, EnvelopeFiles::maxBytes);
}

std::expected<EnvelopePrinters, QString> EnvelopePrinters::decode(const QByteArray& data)
{
    const auto parsed = Json::parse(data);
    if (!parsed || !parsed->isObject())
        return std::unexpected(EnvelopeFiles::notJson());
    // A missing member comes back as undefined, which isn't an object either, so one test covers
    // both.
    const QJsonValue printers = parsed->toObject().value(u"byPrinter");
    if (!printers.isObject())
        return std::unexpected(QStringLiteral(u"It has no \u201CbyPrinter\u201D table."));
    EnvelopePrinters table;
    const QJsonObject object = printers.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One damaged entry costs that printer its setup, not every printer theirs.
        if (const auto setup = decodeSetup(it.value()))
            table.byPrinter.insert(it.key(), *setup);
    }
    return table;
}

StoredRead<EnvelopePrinters> EnvelopePrinters::read(const QString& path)
{
    return EnvelopeFiles::read<EnvelopePrinters>(path, [](const QByteArray& data) { return decode(data); },
                                                 [] { return EnvelopePrinters{}; });
}

EnvelopePrinters EnvelopePrinters::load(const QString& path)
{
    return read(path).value;
}

std::expected<void, QString> EnvelopePrinters::save(const QString& path) const
{
    const auto data = encoded();
    if (!data)
        return std::unexpected(QStringLiteral("The printer setups couldn’t be written: a nudge is not a number."));
    return Files::writeAtomically(path, *data, EnvelopeFiles::maxBytes);
}

std::expected<EnvelopePrinters, QString> EnvelopePrinters::saveChange(const QString& path,
                                                                      const EnvelopePrinters& base) const
{
    return Files::saveUnderLock(
        path, &EnvelopePrinters::read,
        [&](const StoredRead<EnvelopePrinters>& there) {
            EnvelopePrinters out = *this;
            if (there.state == StoredState::read)
                out.byPrinter = Files::mergedByKey(base.byPrinter, byPrinter, there.value.byPrinter);
            return out;
        },
        [&path](const EnvelopePrinters& out) { return out.save(path); });
}

QSizeF EnvelopeGeometry::paper(QSizeF envelope, EnvelopeFeed feed)
{
    return feed == EnvelopeFeed::wide ? envelope : envelope.transposed();
}

QTransform EnvelopeGeometry::transform(QSizeF envelope, const EnvelopePrinterSetup& setup)
{
    // offsetY is positive downwards while envelope coordinates have y up, hence the minus sign.
    // Applied before the turn, the nudge follows the reading direction for every feed.
    const QTransform nudge = QTransform::fromTranslate(setup.offsetX, -setup.offsetY);
    const double w = envelope.width();
    const double h = envelope.height();
    QTransform turn;
    // turnedLeft sends (x, y) to (h - y, x) and turnedRight to (y, w - x); the h and w shift the
    // turned drawing back onto the page. For 684 by 297, the corner (684, 0) lands on (297, 684)
    // or (0, 0).
    switch (setup.feed) {
    case EnvelopeFeed::wide: break;
    case EnvelopeFeed::turnedLeft: turn = QTransform(0, 1, -1, 0, h, 0); break;
    case EnvelopeFeed::turnedRight: turn = QTransform(0, -1, 1, 0, 0, w); break;
    }
    // Qt composes in row-vector order: nudge * turn applies the nudge first.
    return nudge * turn;
}

} // namespace VodudAde
