/*
 * Judges whether the printed look of a text field agrees with its stored value. fieldVerdict
 * gathers value, flags and format script by climbing from the widget through its Parent chain,
 * then reads the text of the appearance stream with a ContentScan. valueMatches turns the script
 * into a FieldFormat and compares value and shown text as dates, as numbers or as bare letters and
 * digits. Parsing steps give an empty optional for whatever they cannot read, and the verdict then
 * leans to unsure, or to secret for password fields.
 */
#include "Pdf/FormFields.h"

#include "Core/Text.h"
#include "Pdf/ContentScan.h"
#include "Pdf/PdfObjects.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <charconv>
#include <cmath>

namespace VodudAde::FormFields {

namespace {

// Bounds the climb, so a Parent chain that loops back on itself still ends.
constexpr int fieldChainLimit = 32;
// Format scripts are one short call; longer ones are not read.
constexpr qsizetype maxScriptLength = 64 * 1024;

// Returns the first engaged result on the way up. An empty optional means "ask the parent", while
// an engaged one stops the climb even when it holds false or an empty string; hasFieldValue and
// formatScript depend on that difference.
template <typename Found>
auto inherited(QPDFObjectHandle field, Found found) -> decltype(found(field))
{
    QPDFObjectHandle current = pdfDictionaryOf(field);
    for (int looked = 0; looked < fieldChainLimit && current.isDictionary(); ++looked) {
        if (auto value = found(current))
            return value;
        current = pdfKey(current, "Parent");
    }
    return {};
}

std::optional<QString> textString(QPDFObjectHandle object)
{
    // An exception thrown while the string is read counts as no string, so callers need no handler
    // of their own.
    try {
        if (object.isString())
            return QString::fromStdString(object.getUTF8Value());
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// The pattern refuses blanks, which toInt alone would accept, and toInt refuses overflow:
// "99999999999" passes the pattern but still gives no value.
std::optional<int> integerArgument(const QString& text)
{
    static const QRegularExpression integer(QStringLiteral("\\A[+-]?[0-9]+\\z"));
    if (!integer.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// Splits at commas outside quotes; quotes dropped, arguments trimmed.
QStringList arguments(const QString& text)
{
    QStringList out;
    QString current;
    // A null quote means the scan is outside quotes; otherwise it holds the character that must
    // close them, so a ' inside "..." is plain text. For example 2, 0, "a,b" gives the three
    // arguments 2, 0 and a,b.
    QChar quote;
    for (QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                current += c;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u',') {
            out.append(Text::trimSpacesTabs(current));
            current.clear();
        } else {
            current += c;
        }
    }
    // The last argument has no comma after it. Appending it here also means the list is never
    // empty, which lets FieldFormat::parse read args[0] unchecked.
    out.append(Text::trimSpacesTabs(current));
    return out;
}

// Indexed by the argument of AFDate_Format, 0 to 13; 2 gives "mm/dd/yy". Entries that lack a day
// or year, or that hold time letters, are refused later by parseFieldDate, so such fields never
// match.
constexpr const char* datePatterns[] = {
    "m/d",      "m/d/yy",  "mm/dd/yy",    "mm/yy",        "d-mmm",          "d-mmm-yy",      "dd-mmm-yy",
    "yy-mm-dd", "mmm-yy",  "mmmm-yy",     "mmm d, yyyy", "mmmm d, yyyy",   "m/d/yy h:MM tt", "m/d/yy HH:MM",
};

constexpr const char* monthNames[] = {"january", "february", "march",     "april",   "may",      "june",
                                      "july",    "august",   "september", "october", "november", "december"};
// February stands at 28; parseFieldDate raises it to 29 where a leap day is possible.
constexpr int monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

struct Separators {
    QString group;
    QString decimal;
};
// Indexed by NumberFormat::style. In order they read 1,234.56 then 1234.56 then 1.234,56 then
// 1234,56 then 1'234.56; an empty group means that no grouping is accepted.
const Separators separators[] = {{",", "."}, {"", "."}, {".", ","}, {"", ","}, {"'", "."}};

// True for empty text as well, so callers check the length themselves. Digits of other scripts are
// refused.
bool asciiDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

std::optional<std::string> inheritedName(QPDFObjectHandle field, const char* key)
{
    return inherited(field, [key](QPDFObjectHandle d) { return pdfName(d, key); });
}

std::optional<long long> inheritedInteger(QPDFObjectHandle field, const char* key)
{
    return inherited(field, [key](QPDFObjectHandle d) { return pdfInteger(d, key); });
}

// The nearest V that is not null decides: an empty string there means no value, even if an
// ancestor holds one. A V that is not a string counts as a value.
bool hasFieldValue(QPDFObjectHandle field)
{
    const std::optional<bool> value = inherited(field, [](QPDFObjectHandle d) -> std::optional<bool> {
        QPDFObjectHandle v = pdfKey(d, "V");
        if (v.isNull())
            return std::nullopt;
        if (const auto string = pdfString(v))
            return !string->empty();
        return true;
    });
    return value.value_or(false);
}

// Unlike hasFieldValue, this climbs past a V that is not a string. A field can therefore have a
// value and yet no text, which fieldVerdict treats as empty text.
std::optional<QString> fieldValueText(QPDFObjectHandle field)
{
    return inherited(field, [](QPDFObjectHandle d) { return textString(pdfKey(d, "V")); });
}

// No result means that no format action was found. Empty text means there is one but it cannot be
// judged; FieldFormat::parse refuses empty text, so fieldVerdict can tell the two apart.
std::optional<QString> formatScript(QPDFObjectHandle field)
{
    return inherited(field, [](QPDFObjectHandle d) -> std::optional<QString> {
        QPDFObjectHandle action = pdfKey(pdfKey(d, "AA"), "F");
        if (!action.isDictionary())
            return std::nullopt;
        // With further actions chained on, this script alone does not settle what is displayed.
        if (!pdfKey(action, "Next").isNull())
            return QString();
        QPDFObjectHandle js = pdfKey(action, "JS");
        if (const auto text = textString(js))
            return *text;
        if (js.isStream()) {
            const auto bytes = pdfStreamBytes(js);
            if (!bytes)
                return QString();
            // Stateless makes a sequence cut off at the end count as an error instead of being
            // held for a next call, so such bytes also take the Latin-1 path below.
            QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
            QString text = utf8.decode(QByteArrayView(bytes->data(), qsizetype(bytes->size())));
            if (utf8.hasError())
                text = QString::fromLatin1(bytes->data(), qsizetype(bytes->size()));
            return text;
        }
        return QString();
    });
}

QPDFObjectHandle normalAppearanceStream(QPDFObjectHandle widget)
{
    QPDFObjectHandle normal = pdfKey(pdfKey(widget, "AP"), "N");
    if (normal.isStream())
        return normal;
    // A dictionary here holds one stream per state. The state name is read from the widget itself,
    // not from its ancestors.
    if (normal.isDictionary())
        if (const auto state = pdfName(widget, "AS")) {
            QPDFObjectHandle stream = pdfKey(normal, state->c_str());
            if (stream.isStream())
                return stream;
        }
    return QPDFObjectHandle::newNull();
}

// Strict turns a missing stream into "cannot tell", which a password field needs; lenient turns it
// into empty text. A scan that ends unreadable gives no text in either mode.
std::optional<QString> appearanceText(QPDFObjectHandle stream, QPDFObjectHandle page, bool strict)
{
    QPDFObjectHandle dictionary = pdfDictionaryOf(stream);
    if (!stream.isStream() || !dictionary.isDictionary())
        return strict ? std::nullopt : std::optional(QString());
    QPDFObjectHandle pageResources = inheritedResources(page);
    QPDFObjectHandle resources = pdfKey(dictionary, "Resources");
    // The form's own resources come first, then the page's; the stream's own dictionary is the
    // last resort, so the scan gets a dictionary in every case.
    if (!resources.isDictionary())
        resources = pageResources.isDictionary() ? pageResources : dictionary;
    ContentScan scan;
    scan.scanText(stream, resources, pageResources, strict);
    if (scan.unreadable)
        return std::nullopt;
    return scan.text;
}

QString normalizedText(const QString& text)
{
    QString out;
    // Walking code points rather than QChars keeps letters outside the basic plane whole; their
    // surrogate halves would each fail the letter test. "St. 12-a" becomes "ST12A".
    for (char32_t c : text.toUpper().toUcs4())
        if (QChar::isLetterOrNumber(c) || QChar::isMark(c))
            out += QString::fromUcs4(&c, 1);
    return out;
}

std::optional<FieldFormat> FieldFormat::parse(const QString& script)
{
    if (script.size() > maxScriptLength)
        return std::nullopt;
    // Anchored at both ends, so code before or after the call makes the script unreadable.
    // Parentheses inside the arguments, even quoted ones, do so too.
    static const QRegularExpression call(QStringLiteral(
        "\\A\\s*(AFDate_FormatEx|AFDate_Format|AFNumber_Format|AFPercent_Format|AFSpecial_FormatEx|AFSpecial_Format)"
        "\\s*\\(([^()]*)\\)\\s*;?\\s*\\z"));
    const QRegularExpressionMatch match = call.match(script);
    if (!match.hasMatch())
        return std::nullopt;
    const QString name = match.captured(1);
    const QStringList args = arguments(match.captured(2));
    if (name == u"AFDate_FormatEx")
        return FieldFormat(DateFormat{args[0]});
    if (name == u"AFDate_Format") {
        const auto n = integerArgument(args[0]);
        if (!n || *n < 0 || *n > 13)
            return std::nullopt;
        return FieldFormat(DateFormat{QString::fromLatin1(datePatterns[*n])});
    }
    if (name == u"AFSpecial_Format")
        return FieldFormat(SpecialFormat{});
    // Recognised but given no format, so a field with this call ends as unsure rather than being
    // compared.
    if (name == u"AFSpecial_FormatEx")
        return std::nullopt;
    NumberFormat number;
    // Number and percent calls share their first two arguments. The range checks matter later:
    // places sets the expected number of decimals and style indexes the separators table.
    const auto places = integerArgument(args[0]);
    if (!places || *places < 0 || *places > 10)
        return std::nullopt;
    number.places = *places;
    if (args.size() >= 2) {
        const auto style = integerArgument(args[1]);
        if (!style || *style < 0 || *style > 4)
            return std::nullopt;
        number.style = *style;
    }
    number.percent = name == u"AFPercent_Format";
    if (!number.percent) {
        // A third argument of 1 or 3 gives no format. Other values pass, and numbersMatch then
        // takes a leading minus and parentheses alike as negative.
        if (args.size() >= 3)
            if (const auto negative = integerArgument(args[2]); negative && (*negative == 1 || *negative == 3))
                return std::nullopt;
        // Only the fifth argument is kept; numbersMatch looks for the currency at both ends of the
        // shown text.
        if (args.size() >= 5)
            number.currency = args[4];
    }
    return FieldFormat(number);
}

// Lenient reading is for the stored value, which may be typed in many ways; strict reading is for
// the shown text, which must follow the pattern's widths. Separators are ignored in both, so
// 3/4/24 and 3-4-24 read alike.
std::optional<FieldDate> parseFieldDate(const QString& text, const QString& pattern, bool strict)
{
    static const QRegularExpression runs(QStringLiteral("([A-Za-z])\\1*"));
    struct Field {
        QChar letter;
        qsizetype count;
    };
    QList<Field> fields;
    for (auto it = runs.globalMatch(pattern); it.hasNext();) {
        const QString run = it.next().captured(0);
        const QChar letter = run[0];
        // Case matters: the M of minutes, like h or t, makes the whole pattern unusable.
        if (letter != u'm' && letter != u'd' && letter != u'y')
            return std::nullopt;
        if (std::any_of(fields.begin(), fields.end(), [&](const Field& f) { return f.letter == letter; }))
            return std::nullopt;
        fields.append({letter, run.size()});
    }
    if (fields.size() != 3)
        return std::nullopt;
    auto countOf = [&](QChar letter) {
        // The find cannot miss: three different letters drawn from m, d and y mean that each is
        // present.
        return std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return f.letter == letter; })->count;
    };
    const qsizetype mCount = countOf(u'm');
    const qsizetype dCount = countOf(u'd');
    const qsizetype yCount = countOf(u'y');
    if ((dCount != 1 && dCount != 2) || (yCount != 2 && yCount != 4))
        return std::nullopt;

    // With Unicode properties \d also matches digits of other scripts. They are taken as numbers
    // here and refused by asciiDigits below.
    static const QRegularExpression tokens(QStringLiteral("\\d+|[^\\W\\d_]+"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QStringList numbers;
    std::optional<int> wordMonth;
    for (auto it = tokens.globalMatch(text); it.hasNext();) {
        const QString token = it.next().captured(0);
        if (token[0].isDigit()) {
            numbers.append(token);
            continue;
        }
        if (wordMonth)
            return std::nullopt;
        const QString word = token.toLower();
        for (int m = 0; m < 12 && !wordMonth; ++m) {
            const QLatin1String name(monthNames[m]);
            // Accepts the full name or exactly its first three letters, so "sep" and "september"
            // pass but "sept" does not.
            if (word == name || (word.size() == 3 && name.startsWith(word)))
                wordMonth = m + 1;
        }
        if (!wordMonth)
            return std::nullopt;
    }
    // The shown text must spell the month exactly when the pattern has mmm or longer.
    if (strict && wordMonth.has_value() != (mCount >= 3))
        return std::nullopt;
    // A month given as a word leaves the numbers to the other fields in pattern order. With
    // mm/dd/yy, the lenient text "4 March 2024" gives day 4 and year 2024.
    QList<Field> numberFields;
    for (const Field& f : fields)
        if (!(wordMonth && f.letter == u'm'))
            numberFields.append(f);
    if (numbers.size() != numberFields.size())
        return std::nullopt;
    FieldDate date;
    if (wordMonth)
        date.month = *wordMonth;
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        const QString& token = numbers[i];
        if (!asciiDigits(token))
            return std::nullopt;
        bool ok = false;
        const int value = token.toInt(&ok);
        if (!ok)
            return std::nullopt;
        const Field& f = numberFields[i];
        // mm and dd demand two digits, so "3" fails where "03" passes; a single m or d takes
        // either. The year must have as many digits as the pattern has y's.
        if (strict) {
            const bool twoNeeded = (f.letter == u'm' || f.letter == u'd') && f.count != 1;
            if (twoNeeded && token.size() != 2)
                return std::nullopt;
            if (f.letter == u'y' && token.size() != (f.count == 4 ? 4 : 2))
                return std::nullopt;
        }
        if (f.letter == u'm')
            date.month = value;
        else if (f.letter == u'd')
            date.day = value;
        else
            date.year = value;
    }
    // Two-digit years of the stored value get a century: 49 becomes 2049 and 50 becomes 1950. A
    // strict year stays as shown, for datesMatch to compare.
    if (!strict && date.year < 100)
        date.year += date.year < 50 ? 2000 : 1900;
    if (date.month < 1 || date.month > 12 || date.day < 1)
        return std::nullopt;
    const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
    int days = monthDays[date.month - 1];
    // A shown two-digit year leaves the century open, so 29 February is let through. datesMatch
    // still needs the stored date to exist, with its year filled in.
    if (date.month == 2 && (leap || (strict && yCount == 2)))
        days = 29;
    if (date.day > days)
        return std::nullopt;
    return date;
}

bool datesMatch(const QString& value, const QString& shown, const QString& pattern)
{
    const auto a = parseFieldDate(value, pattern, false);
    const auto b = parseFieldDate(shown, pattern, true);
    if (!a || !b || a->month != b->month || a->day != b->day)
        return false;
    // Only yy and yyyy survive parsing, so finding "yyy" means four digits. Otherwise the last two
    // digits decide: 2024 matches a shown 24.
    return pattern.contains(u"yyy") ? a->year == b->year : b->year == a->year % 100;
}

// Compares in whole units of the last shown decimal. With "$", style 0 and two places, the value
// -1234.5 matches "($1,234.50)": both sides come to 123450 and both are negative.
bool numbersMatch(const QString& value, const QString& shownText, const NumberFormat& format)
{
    // The stored value must be a plain decimal with a point; a plus sign, an exponent or grouping
    // is refused.
    static const QRegularExpression plain(QStringLiteral("\\A\\s*-?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)\\s*\\z"));
    if (!plain.match(value).hasMatch())
        return false;
    // from_chars skips no leading blanks, hence the trim. It also ignores the locale, so the point
    // is the decimal separator on every system.
    const QByteArray number = value.trimmed().toLatin1();
    double v = 0;
    const auto [end, error] = std::from_chars(number.constData(), number.constData() + number.size(), v);
    if (error != std::errc() || end != number.constData() + number.size() || !std::isfinite(v))
        return false;

    QString shown = Text::trimSpacesTabs(shownText);
    bool signStripped = false;
    bool negative = false;
    bool percentStripped = false;
    bool currencyStripped = false;
    // Peels one mark per pass, because sign, percent and currency may be nested in any order, as
    // in "-$5" and "$-5". Each flag allows its mark once, which also ends the loop.
    for (bool changed = true; changed;) {
        changed = false;
        if (!signStripped && shown.size() >= 2 && shown.startsWith(u'(') && shown.endsWith(u')')) {
            shown = shown.mid(1, shown.size() - 2);
            signStripped = negative = changed = true;
        } else if (!signStripped && shown.startsWith(u'-')) {
            shown.remove(0, 1);
            signStripped = negative = changed = true;
        } else if (format.percent && !percentStripped && (shown.endsWith(u'%') || shown.startsWith(u'%'))) {
            if (shown.endsWith(u'%'))
                shown.chop(1);
            else
                shown.remove(0, 1);
            percentStripped = changed = true;
        } else if (!format.currency.isEmpty() && !currencyStripped &&
                   (shown.startsWith(format.currency) || shown.endsWith(format.currency))) {
            if (shown.startsWith(format.currency))
                shown.remove(0, format.currency.size());
            else
                shown.chop(format.currency.size());
            currencyStripped = changed = true;
        }
        shown = Text::trimSpacesTabs(shown);
    }
    // The percent sign must be there exactly when the format asks for it; an absent currency is
    // tolerated.
    if (percentStripped != format.percent)
        return false;

    const Separators& sep = separators[format.style];
    const QStringList parts = shown.split(sep.decimal);
    // Without decimals the separator may not occur at all, so "5." fails for zero places.
    if (parts.size() != (format.places > 0 ? 2 : 1))
        return false;
    const QString fraction = format.places > 0 ? parts[1] : QString();
    if (fraction.size() != format.places || !asciiDigits(fraction))
        return false;
    QString integerPart = parts[0];
    // Grouping is optional, but once used it must be regular: "1,234" passes and "1,23" does not.
    if (!sep.group.isEmpty() && integerPart.contains(sep.group)) {
        const QStringList groups = integerPart.split(sep.group);
        if (groups[0].size() < 1 || groups[0].size() > 3)
            return false;
        for (qsizetype i = 1; i < groups.size(); ++i)
            if (groups[i].size() != 3)
                return false;
        integerPart = groups.join(QString());
    }
    const QString digits = integerPart + fraction;
    // Fifteen digits fit a long long with ease, so the conversion below cannot overflow.
    if (digits.isEmpty() || digits.size() > 15 || !asciiDigits(digits))
        return false;
    const long long d = digits.toLongLong();
    // A percent value is stored as a fraction: 0.125 with one place gives 125, as does the shown
    // "12.5%". The upper bound keeps llround within long long.
    const double scaled = std::pow(10.0, format.places) * (format.percent ? std::abs(v) * 100 : std::abs(v));
    if (!std::isfinite(scaled) || scaled > 1e18)
        return false;
    const long long e = std::llround(scaled);
    // A negative value that rounds to zero must be shown unsigned: -0.001 with two places matches
    // "0.00" but not "-0.00".
    return d == e && negative == (v < 0 && e != 0);
}

// Without a script the normalized texts must be equal and not empty. A script that cannot be
// parsed never matches.
bool valueMatches(const QString& value, const QString& shown, const std::optional<QString>& script)
{
    const QString normal = normalizedText(value);
    const bool plain = !normal.isEmpty() && normal == normalizedText(shown);
    if (!script)
        return plain;
    const auto format = FieldFormat::parse(*script);
    if (!format)
        return false;
    if (const auto* date = std::get_if<DateFormat>(&format->kind()))
        return datesMatch(value, shown, date->pattern);
    if (const auto* number = std::get_if<NumberFormat>(&format->kind()))
        return numbersMatch(value, shown, *number);
    // Special formats only add punctuation as far as this test goes: 5551234567 matches "(555)
    // 123-4567".
    return plain;
}

FieldVerdict fieldVerdict(QPDFObjectHandle widget, QPDFObjectHandle page, QPDFObjectHandle normalAppearance,
                          bool needsAppearances)
{
    const bool hasValue = hasFieldValue(widget);
    const QString value = fieldValueText(widget).value_or(QString());
    QPDFObjectHandle stream = normalAppearanceStream(widget);
    const auto flags = inheritedInteger(widget, "Ff");
    const bool appearanceGiven = !normalAppearance.isNull();

    // 8192 is the password bit of the field flags. Such fields are settled here, before the
    // ordinary value checks.
    if (flags && (*flags & 8192)) {
        if (!appearanceGiven)
            return hasValue ? FieldVerdict::secret : FieldVerdict::nothing;
        // Strict reading, so an unreadable appearance falls through to secret. A row of asterisks
        // normalizes to empty text and counts as a match.
        if (stream.isStream())
            if (const auto shown = appearanceText(stream, page, true))
                return normalizedText(*shown).isEmpty() ? FieldVerdict::matches : FieldVerdict::secret;
        return FieldVerdict::secret;
    }
    if (!hasValue)
        return FieldVerdict::nothing;
    // An appearance that need not be rebuilt is left unjudged.
    if (appearanceGiven && !needsAppearances)
        return FieldVerdict::nothing;
    const std::optional<QString> script = formatScript(widget);
    if (stream.isStream()) {
        // Checked before the text is scanned: with an unreadable format no comparison could tell a
        // match from a difference.
        if (script && !FieldFormat::parse(*script))
            return FieldVerdict::unsure;
        const auto shown = appearanceText(stream, page, false);
        if (!shown)
            return FieldVerdict::unsure;
        if (valueMatches(value, *shown, script))
            return FieldVerdict::matches;
        // Visible text that differs is unsure; an appearance showing no letters or digits goes on
        // as if there were none.
        if (!normalizedText(*shown).isEmpty())
            return FieldVerdict::unsure;
    }
    // With nothing legible shown, a format script leaves the expected display open.
    return script ? FieldVerdict::unsure : FieldVerdict::nothing;
}

} // namespace VodudAde::FormFields
