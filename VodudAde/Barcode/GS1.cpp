#include "Barcode/GS1.h"

#include "Barcode/Code128.h"
#include "Barcode/EAN.h"
#include "Core/Text.h"

#include <QHash>
#include <array>
#include <string_view>

namespace VodudAde::GS1 {
namespace {

const QHash<QString, AI>& table()
{
    static const QHash<QString, AI> known = [] {
        QHash<QString, AI> t;
        auto add = [&t](const QString& code, const QString& title, bool numeric, std::optional<int> fixed,
                        int maxLength, bool check, bool date) {
            t.insert(code, AI{code, title, numeric, fixed, maxLength, check, date});
        };
        const auto none = std::nullopt;
        add("00", "SSCC", true, 18, 18, true, false);
        add("01", "GTIN", true, 14, 14, true, false);
        add("02", "Content GTIN", true, 14, 14, true, false);
        add("10", "Batch or lot", false, none, 20, false, false);
        add("11", "Production date", true, 6, 6, false, true);
        add("12", "Due date", true, 6, 6, false, true);
        add("13", "Packaging date", true, 6, 6, false, true);
        add("15", "Best before", true, 6, 6, false, true);
        add("16", "Sell by", true, 6, 6, false, true);
        add("17", "Expiry date", true, 6, 6, false, true);
        add("20", "Variant", true, 2, 2, false, false);
        add("21", "Serial number", false, none, 20, false, false);
        add("22", "Consumer product variant", false, none, 20, false, false);
        add("240", "Additional product ID", false, none, 30, false, false);
        add("241", "Customer part number", false, none, 30, false, false);
        add("250", "Secondary serial number", false, none, 30, false, false);
        add("251", "Reference to source entity", false, none, 30, false, false);
        add("30", "Count of items", true, none, 8, false, false);
        add("37", "Count of trade items", true, none, 8, false, false);
        add("400", "Customer’s order number", false, none, 30, false, false);
        add("401", "Consignment number", false, none, 30, false, false);
        add("402", "Shipment ID", true, 17, 17, true, false);
        add("403", "Routing code", false, none, 30, false, false);
        add("420", "Ship-to postal code", false, none, 20, false, false);
        add("421", "Ship-to postal code with country", false, none, 12, false, false);
        add("422", "Country of origin", true, 3, 3, false, false);
        add("7003", "Expiry date and time", true, 10, 10, false, false);
        add("8005", "Price per unit", true, 6, 6, false, false);
        add("8020", "Payment slip reference", false, none, 25, false, false);
        add("90", "Internal (agreed)", false, none, 30, false, false);
        for (int code = 410; code <= 417; ++code)
            add(QString::number(code), "Global Location Number", true, 13, 13, true, false);
        for (int code = 91; code <= 99; ++code)
            add(QString::number(code), "Company internal", false, none, 90, false, false);
        return t;
    }();
    return known;
}

bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool allAsciiDigits(QStringView text)
{
    for (QChar c : text)
        if (!isAsciiDigit(c))
            return false;
    return true;
}

bool isMeasure(QStringView code)
{
    if (code.size() != 4 || !allAsciiDigits(code))
        return false;
    const int prefix = (code[0].unicode() - '0') * 10 + (code[1].unicode() - '0');
    return prefix >= 31 && prefix <= 36;
}

// The 82 characters a GS1 value may use.
bool inCharacterSet(QChar c)
{
    static const std::array<bool, 128> set = [] {
        std::array<bool, 128> t{};
        for (char allowed : std::string_view(
                 "!\"%&'()*+,-./0123456789:;<=>?ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz"))
            t[static_cast<unsigned char>(allowed)] = true;
        return t;
    }();
    return c.unicode() < 128 && set[c.unicode()];
}

BarcodeError invalid(const QString& message) { return BarcodeError::invalidCharacters(message); }

std::expected<QList<Element>, BarcodeError> parseBracketed(const QString& text)
{
    const QString formMessage = QStringLiteral("Write GS1-128 as (AI)value pairs, like (01)09501101530003(10)AB12.");
    QList<Element> elements;
    qsizetype at = 0;
    while (at < text.size()) {
        if (text[at] != QLatin1Char('('))
            return std::unexpected(invalid(formMessage));
        const qsizetype close = text.indexOf(QLatin1Char(')'), at + 1);
        if (close < 0)
            return std::unexpected(invalid(formMessage));
        const QString code = text.mid(at + 1, close - at - 1);
        if (code.size() < 2 || code.size() > 4 || !allAsciiDigits(code))
            return std::unexpected(
                invalid(QStringLiteral("“(%1)” isn’t an Application Identifier: they’re 2 to 4 digits.").arg(code)));
        qsizetype next = text.indexOf(QLatin1Char('('), close + 1);
        if (next < 0)
            next = text.size();
        elements.append(Element{code, text.mid(close + 1, next - close - 1)});
        at = next;
    }
    return elements;
}

std::expected<QList<Element>, BarcodeError> parsePlain(const QString& text)
{
    QList<Element> elements;
    qsizetype at = 0;
    while (at < text.size()) {
        if (text[at] == groupSeparator) {
            ++at;
            continue;
        }
        const qsizetype left = text.size() - at;
        std::optional<AI> found;
        for (qsizetype length = 2; length <= 4 && length <= left && !found; ++length) {
            const QString code = text.mid(at, length);
            if (auto known = table().constFind(code); known != table().constEnd())
                found = *known;
            else if (length == 4 && isMeasure(code))
                found = ai(code);
        }
        if (!found)
            return std::unexpected(invalid(
                QStringLiteral("Couldn’t find the Application Identifier in “%1…”. Try the (AI)value form.")
                    .arg(text.mid(at, 4))));
        at += found->code.size();
        qsizetype length;
        if (found->fixed) {
            length = std::min<qsizetype>(*found->fixed, text.size() - at);
        } else {
            const qsizetype separator = text.indexOf(groupSeparator, at);
            length = (separator < 0 ? text.size() : separator) - at;
        }
        elements.append(Element{found->code, text.mid(at, length)});
        at += length;
    }
    return elements;
}

std::expected<QString, BarcodeError> checkValue(const QString& value, const AI& ai, bool addsCheckDigit)
{
    const auto name = [&ai] { return QStringLiteral("(%1) %2").arg(ai.code, ai.title); };
    if (value.isEmpty())
        return std::unexpected(BarcodeError::wrongLength(name() + QStringLiteral(" is empty.")));
    for (QChar c : value)
        if (!inCharacterSet(c) || c == QLatin1Char('(') || c == QLatin1Char(')'))
            return std::unexpected(invalid(
                name() + QStringLiteral(" has a character GS1 doesn’t allow (letters, digits and common symbols only).")));
    if (ai.numeric && !allAsciiDigits(value))
        return std::unexpected(invalid(name() + QStringLiteral(" takes digits only.")));
    if (ai.check && ai.fixed) {
        auto digits = EAN::complete(value, *ai.fixed, name(), addsCheckDigit);
        if (!digits)
            return std::unexpected(digits.error());
        return EAN::text(*digits);
    }
    if (ai.fixed && value.size() != *ai.fixed)
        return std::unexpected(BarcodeError::wrongLength(
            QStringLiteral("%1 needs %2 digits; this has %3.").arg(name()).arg(*ai.fixed).arg(value.size())));
    if (value.size() > ai.maxLength)
        return std::unexpected(BarcodeError::wrongLength(
            QStringLiteral("%1 holds up to %2 characters; this has %3.").arg(name()).arg(ai.maxLength).arg(value.size())));
    if (ai.date) {
        const int month = (value[2].unicode() - '0') * 10 + (value[3].unicode() - '0');
        const int day = (value[4].unicode() - '0') * 10 + (value[5].unicode() - '0');
        if (month < 1 || month > 12 || day > 31)
            return std::unexpected(invalid(name() + QStringLiteral(" is a date written YYMMDD.")));
    }
    return value;
}

} // namespace

std::optional<AI> ai(const QString& code)
{
    if (auto known = table().constFind(code); known != table().constEnd())
        return *known;
    if (isMeasure(code))
        return AI{code, QStringLiteral("Measure"), true, 6, 6, false, false};
    return std::nullopt;
}

bool needsSeparator(const QString& code)
{
    static const QStringList fixedLengthPrefixes = {"00", "01", "02", "03", "04", "11", "12", "13", "14", "15", "16",
                                                    "17", "18", "19", "20", "31", "32", "33", "34", "35", "36", "41"};
    return !fixedLengthPrefixes.contains(code.left(2));
}

std::expected<QList<Element>, BarcodeError> parse(const QString& input, bool addsCheckDigit)
{
    QString text = Text::trimSpacesTabs(input);
    if (text.startsWith(QStringLiteral("]C1")))
        text.remove(0, 3);
    if (text.isEmpty())
        return std::unexpected(BarcodeError::empty());
    auto parsed = text.startsWith(QLatin1Char('(')) ? parseBracketed(text) : parsePlain(text);
    if (!parsed)
        return parsed;
    QList<Element> elements = std::move(*parsed);
    if (elements.isEmpty())
        return std::unexpected(BarcodeError::empty());
    for (Element& element : elements) {
        const auto known = ai(element.ai);
        if (!known)
            return std::unexpected(invalid(
                QStringLiteral("(%1) isn’t an Application Identifier this app knows.").arg(element.ai)));
        auto value = checkValue(element.value, *known, addsCheckDigit);
        if (!value)
            return std::unexpected(value.error());
        element.value = *value;
    }
    qsizetype total = 0;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        total += elements[i].ai.size() + elements[i].value.size();
        if (i + 1 < elements.size() && needsSeparator(elements[i].ai))
            total += 1;
    }
    if (total > maxCharacters)
        return std::unexpected(BarcodeError::wrongLength(
            QStringLiteral("GS1-128 holds up to %1 characters; this has %2.").arg(maxCharacters).arg(total)));
    return elements;
}

QString caption(const QList<Element>& elements)
{
    QString out;
    for (const Element& element : elements)
        out += QLatin1Char('(') + element.ai + QLatin1Char(')') + element.value;
    return out;
}

QList<int> symbols(const QList<Element>& elements)
{
    QList<int> out{Code128::fnc1Marker};
    for (qsizetype i = 0; i < elements.size(); ++i) {
        for (QChar c : elements[i].ai + elements[i].value)
            out.append(c.unicode());
        if (i + 1 < elements.size() && needsSeparator(elements[i].ai))
            out.append(Code128::fnc1Marker);
    }
    return out;
}

std::expected<QList<int>, BarcodeError> values(const QString& text, bool addsCheckDigit)
{
    auto elements = parse(text, addsCheckDigit);
    if (!elements)
        return std::unexpected(elements.error());
    return Code128::values(symbols(*elements));
}

std::expected<LinearBarcode, BarcodeError> encode(const QString& text, bool addsCheckDigit)
{
    auto elements = parse(text, addsCheckDigit);
    if (!elements)
        return std::unexpected(elements.error());
    LinearBarcode symbol;
    symbol.modules = Code128::modules(Code128::values(symbols(*elements)));
    symbol.caption = LinearBarcode::Caption::centered(caption(*elements));
    symbol.quietLeft = 10;
    symbol.quietRight = 10;
    return symbol;
}

} // namespace VodudAde::GS1
