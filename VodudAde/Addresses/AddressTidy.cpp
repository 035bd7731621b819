/*
 * Brings loosely typed address fields into one consistent form, and builds printed blocks, problem
 * lists and parsed city lines on the same helpers. Text is first cleaned of stray white space,
 * then recased word by word, while units, states, ZIPs and countries go through lookup tables.
 * Tidying settles the country before the state and ZIP, whose rules depend on it. Printing tidies
 * its input itself, whereas the problem check reads the fields as typed and changes nothing. The
 * tables are function-local statics with lowercase keys, so text is lowercased before it is looked
 * up.
 */
#include "Addresses/AddressTidy.h"

#include "Batch/AddressColumns.h"
#include "Core/Text.h"

#include <QHash>
#include <QSet>

namespace VodudAde::AddressTidy {

namespace {

using Text::codePoints;

// Letter, number and white-space tests run on code points, so that text
// outside the Basic Multilingual Plane is judged by what it is.
bool isNumberAt(const QString& text, qsizetype index = 0)
{
    // Two UTF-16 units are enough for one code point, even a surrogate pair. An index at or past
    // the end gives an empty range and so false.
    const auto points = codePoints(QStringView(text).mid(index, 2));
    return points.begin() != points.end() && QChar::isNumber(*points.begin());
}

QString lettersOf(const QString& text)
{
    QString out;
    for (const char32_t c : codePoints(text)) {
        if (QChar::isLetter(c))
            out.append(QStringView(QChar::fromUcs4(c)));
    }
    return out;
}

// True for empty text, so callers check the length themselves. Numerals such as "½" pass as well
// as the digits 0 to 9.
bool allNumbers(QStringView text)
{
    for (const char32_t c : codePoints(text)) {
        if (!QChar::isNumber(c))
            return false;
    }
    return true;
}

// Splits at the space character alone, so text should have been through `clean`; a tab would stay
// inside a word.
QStringList words(const QString& text)
{
    return text.split(u' ', Qt::SkipEmptyParts);
}

QString trimmedOf(const QString& text, QStringView chars)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && chars.contains(text[begin]))
        ++begin;
    while (end > begin && chars.contains(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// A table of pairs as a hash, for lookups by key.
QHash<QString, QString> indexed(const QList<std::pair<QString, QString>>& table)
{
    QHash<QString, QString> index;
    // A later pair with the same key replaces the earlier one.
    for (const auto& [key, value] : table)
        index.insert(key, value);
    return index;
}

std::optional<QString> lookup(const QHash<QString, QString>& index, const QString& key)
{
    const auto it = index.constFind(key);
    return it == index.cend() ? std::nullopt : std::optional<QString>(*it);
}

const QHash<QString, QString>& unitIndex();
const QHash<QString, QString>& stateIndex();

// Marks after which a new capital starts inside a word. The hyphen is among them, as in
// "Smith-Jones".
bool isApostrophe(char32_t c)
{
    return c == U'-' || c == U'\'' || c == U'\u2019';
}

// Expects lowercase input, since letters it doesn't capitalize are passed through as they are.
// "o'brien" becomes "O'Brien".
QString titleCase(const QString& lower)
{
    QList<char32_t> out;
    bool capitalizeNext = true;
    for (const char32_t c : codePoints(lower)) {
        // The flag stays set across characters that aren't letters, so "(acme" becomes "(Acme".
        if (capitalizeNext && c >= U'a' && c <= U'z') {
            out.append(c - U'a' + U'A');
            capitalizeNext = false;
            continue;
        }
        if (capitalizeNext && QChar::isLetter(c)) {
            // The full mapping: "ß" becomes "SS".
            const QString upper = QString::fromUcs4(&c, 1).toUpper();
            for (char32_t u : codePoints(upper))
                out.append(u);
            capitalizeNext = false;
            continue;
        }
        out.append(c);
        if (isApostrophe(c) || c == U'.')
            capitalizeNext = true;
    }
    // "mcdonald" → "McDonald", also after a hyphen or apostrophe.
    for (qsizetype i = 2; i < out.size(); ++i) {
        if (out[i - 2] == U'M' && out[i - 1] == U'c' && QChar::isLetter(out[i])
            && (i == 2 || isApostrophe(out[i - 3])))
            out[i] = QChar::toUpper(out[i]);
    }
    const qsizetype n = out.size();
    // Undoes the capital the apostrophe rule gave a possessive: "joe's" became "Joe'S" and ends as
    // "Joe's". Only the last letter is looked at, so "O'Shea" keeps its S.
    if (n >= 2 && out[n - 1] == U'S' && (out[n - 2] == U'\'' || out[n - 2] == U'\u2019'))
        out[n - 1] = U's';
    return QString::fromUcs4(out.constData(), out.size());
}

} // namespace

const QStringList& upperWords()
{
    static const QStringList list{"po", "llc", "usa", "us", "uk", "dc", "rr",
                                  "hc", "pc",  "md",  "dds", "cpa", "pobox"};
    return list;
}

const QStringList& romanNumerals()
{
    // One-letter numerals need no entry, because titleCase capitalizes a single letter anyway.
    static const QStringList list{"ii", "iii", "iv", "vi", "vii", "viii", "ix"};
    return list;
}

const QStringList& directionals()
{
    static const QStringList list{"n", "s", "e", "w", "ne", "nw", "se", "sw"};
    return list;
}

const QStringList& lowercaseParticles()
{
    static const QStringList list{"van", "von", "de", "der", "den", "la", "le",
                                  "du",  "da",  "di", "of",  "and", "the", "y"};
    return list;
}

const QStringList& unitedKingdomNames()
{
    static const QStringList list{"united kingdom", "uk",    "u.k.",     "gb", "great britain",
                                  "england",        "scotland", "wales", "northern ireland"};
    return list;
}

const QStringList& unitedStatesNames()
{
    static const QStringList list{"",        "us",   "usa",
                                  "u.s.",    "u.s.a.", "united states",
                                  "united states of america", "america", "unitedstates"};
    return list;
}

const QList<std::pair<QString, QString>>& unitWords()
{
    // Keys are lowercase spellings and values the printed form, so "suite" and "ste" both print as
    // "Ste".
    static const QList<std::pair<QString, QString>> table{
        {"apt", "Apt"},   {"apartment", "Apt"}, {"ste", "Ste"},  {"suite", "Ste"},  {"unit", "Unit"},
        {"fl", "Fl"},     {"floor", "Fl"},      {"rm", "Rm"},    {"room", "Rm"},    {"bldg", "Bldg"},
        {"building", "Bldg"}, {"lot", "Lot"},   {"spc", "Spc"},  {"space", "Spc"},  {"trlr", "Trlr"},
        {"dept", "Dept"}, {"#", "#"},
    };
    return table;
}

const QList<std::pair<QString, QString>>& stateNames()
{
    // Several names may share a code. Short forms are stored without a final full stop because
    // stateCode trims it: "Calif." is looked up as "calif" and gives "CA".
    static const QList<std::pair<QString, QString>> table{
        {"alabama", "AL"},
        {"alaska", "AK"},
        {"arizona", "AZ"},
        {"arkansas", "AR"},
        {"california", "CA"},
        {"colorado", "CO"},
        {"connecticut", "CT"},
        {"delaware", "DE"},
        {"district of columbia", "DC"},
        {"washington dc", "DC"},
        {"washington d.c.", "DC"},
        {"florida", "FL"},
        {"georgia", "GA"},
        {"hawaii", "HI"},
        {"idaho", "ID"},
        {"illinois", "IL"},
        {"indiana", "IN"},
        {"iowa", "IA"},
        {"kansas", "KS"},
        {"kentucky", "KY"},
        {"louisiana", "LA"},
        {"maine", "ME"},
        {"maryland", "MD"},
        {"massachusetts", "MA"},
        {"michigan", "MI"},
        {"minnesota", "MN"},
        {"mississippi", "MS"},
        {"missouri", "MO"},
        {"montana", "MT"},
        {"nebraska", "NE"},
        {"nevada", "NV"},
        {"new hampshire", "NH"},
        {"new jersey", "NJ"},
        {"new mexico", "NM"},
        {"new york", "NY"},
        {"north carolina", "NC"},
        {"north dakota", "ND"},
        {"ohio", "OH"},
        {"oklahoma", "OK"},
        {"oregon", "OR"},
        {"pennsylvania", "PA"},
        {"rhode island", "RI"},
        {"south carolina", "SC"},
        {"south dakota", "SD"},
        {"tennessee", "TN"},
        {"texas", "TX"},
        {"utah", "UT"},
        {"vermont", "VT"},
        {"virginia", "VA"},
        {"washington", "WA"},
        {"west virginia", "WV"},
        {"wisconsin", "WI"},
        {"wyoming", "WY"},
        {"puerto rico", "PR"},
        {"guam", "GU"},
        {"us virgin islands", "VI"},
        {"virgin islands", "VI"},
        {"american samoa", "AS"},
        {"northern mariana islands", "MP"},
        {"armed forces americas", "AA"},
        {"armed forces europe", "AE"},
        {"armed forces pacific", "AP"},
        {"calif", "CA"},
        {"mass", "MA"},
        {"penn", "PA"},
        {"wash", "WA"},
        {"fla", "FL"},
        {"tex", "TX"},
        {"conn", "CT"},
        {"ariz", "AZ"},
        {"mich", "MI"},
    };
    return table;
}

namespace {

const QHash<QString, QString>& unitIndex()
{
    static const QHash<QString, QString> index = indexed(unitWords());
    return index;
}

const QHash<QString, QString>& stateIndex()
{
    static const QHash<QString, QString> index = indexed(stateNames());
    return index;
}

} // namespace

const QStringList& stateCodes()
{
    // Codes repeat in the table, DC for one, so each is kept once, at its first place.
    static const QStringList codes = [] {
        QStringList out;
        for (const auto& entry : stateNames())
            if (!out.contains(entry.second))
                out.append(entry.second);
        return out;
    }();
    return codes;
}

QString clean(const QString& text)
{
    // White space never lies outside the BMP, so runs are cut at QChars.
    QString joined;
    joined.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Each pass skips one run of white space and copies one word, putting a single space between
    // words and none at the ends.
    while (i < n) {
        while (i < n && text[i].isSpace())
            ++i;
        const qsizetype start = i;
        while (i < n && !text[i].isSpace())
            ++i;
        if (i > start) {
            if (!joined.isEmpty())
                joined.append(u' ');
            joined.append(QStringView(text).mid(start, i - start));
        }
    }
    // Trailing separators go first and the space they leave behind goes after: "Austin ," becomes
    // "Austin " and then "Austin".
    while (joined.endsWith(u',') || joined.endsWith(u';'))
        joined.chop(1);
    return Text::trimSpacesTabs(joined);
}

// The tests run from the most specific to the most general, and the first that matches decides.
// `first` matters just for particles and `kind` just for directionals.
QString capitalizeWord(const QString& word, bool first, TextKind kind)
{
    const QString lower = word.toLower();
    const QString letters = lettersOf(lower);
    // Compared by letters alone, so punctuation doesn't hide a match: "p.o." is found as "po" and
    // becomes "P.O.".
    if (upperWords().contains(letters) || romanNumerals().contains(letters))
        return word.toUpper();
    // The length limit admits "n." and "ne,". A longer "n.e." goes on to titleCase, which
    // capitalizes after each full stop and gives "N.E." too.
    if (kind == TextKind::street && directionals().contains(letters) && Text::graphemeCount(lower) <= 3)
        return word.toUpper();
    if (isNumberAt(lower)) {
        static const QStringList suffixes{"st", "nd", "rd", "th"};
        for (const QString& suffix : suffixes) {
            // What stands before the suffix must be all numbers: "21ST" becomes "21st", while
            // "12east" also ends in "st" but becomes "12EAST".
            if (lower.endsWith(suffix) && allNumbers(QStringView(lower).chopped(2)))
                return lower;
        }
        return word.toUpper();
    }
    // "CITY OF INDUSTRY" becomes "City of Industry", but a particle that opens the text is
    // capitalized: "the oaks" becomes "The Oaks".
    if (!first && lowercaseParticles().contains(lower))
        return lower;
    return titleCase(lower);
}

QString smartCase(const QString& text, TextKind kind)
{
    bool upper = false;
    bool lower = false;
    for (const char32_t c : codePoints(text)) {
        if (!QChar::isLetter(c))
            continue;
        const auto category = QChar::category(c);
        upper = upper || category == QChar::Letter_Uppercase || category == QChar::Letter_Titlecase;
        lower = lower || category == QChar::Letter_Lowercase;
    }
    // Mixed case is taken as deliberate and kept, so "DeShawn" survives. Only text wholly in one
    // case is recased: "MAIN ST" becomes "Main St".
    if (upper && lower)
        return text;
    // Without letters there is nothing to recase, and returning here keeps the spacing that the
    // split and join below would collapse.
    if (lettersOf(text).isEmpty())
        return text;
    QStringList out;
    const QStringList pieces = words(text);
    for (qsizetype i = 0; i < pieces.size(); ++i)
        out.append(capitalizeWord(pieces[i], i == 0, kind));
    return out.join(u' ');
}

// Splits "12 Oak St, Apt 4" into "12 Oak St" and "Apt 4". Gives nullopt when no unit is found or
// too little street would be left.
std::optional<std::pair<QString, QString>> splitUnit(const QString& street)
{
    const QStringList parts = words(street);
    if (parts.size() < 2)
        return std::nullopt;
    qsizetype start = -1;
    // Searched from the end, so the last designator wins. A unit word needs something after it, so
    // "5 Sunset Lot" stays whole, while a word such as "#4" carries its own number and may come
    // last.
    for (qsizetype i = parts.size() - 1; i >= 1; --i) {
        const QString word = trimmedOf(parts[i].toLower(), u",.");
        const bool last = i == parts.size() - 1;
        if (word.startsWith(u'#') || (!last && lookup(unitIndex(), word))) {
            start = i;
            break;
        }
    }
    // At least two words must remain as the street, so "100 Suite 5" isn't split. The -1 of a
    // failed search ends here too.
    if (start < 2)
        return std::nullopt;
    const QString rest = trimmedOf(parts.mid(0, start).join(u' '), u", ");
    if (rest.isEmpty())
        return std::nullopt;
    return std::pair{rest, parts.mid(start).join(u' ')};
}

QString normalizeUnit(const QString& unit)
{
    const QString text = trimmedOf(clean(unit), u",");
    if (text.isEmpty())
        return {};
    const QStringList parts = words(text);
    if (parts.isEmpty())
        return {};
    const QString first = trimmedOf(parts.first().toLower(), u".,");
    // The pieces are joined without spaces: "# 4b" becomes "#4B".
    if (first.startsWith(u'#'))
        return u'#' + (first.mid(1) + parts.mid(1).join(QString())).toUpper();
    if (const auto form = lookup(unitIndex(), first)) {
        QStringList out{*form};
        for (qsizetype i = 1; i < parts.size(); ++i) {
            // The unit word makes the number sign redundant: "suite #200" becomes "Ste 200". A "#"
            // standing alone turns empty and is dropped, so "apt # 5" becomes "Apt 5".
            const QString word = parts[i].toUpper().remove(u'#');
            if (!word.isEmpty())
                out.append(word);
        }
        return out.join(u' ');
    }
    // A lone number gets the sign in place of a unit word: "4b" becomes "#4B". Other text, such as
    // "rear", is just recased.
    if (parts.size() == 1 && isNumberAt(parts.first()))
        return u'#' + parts.first().toUpper();
    return smartCase(text, TextKind::street);
}

// Takes a code or a name in either case: "tx." and "Texas" both give "TX". Nullopt means unknown,
// which tidy and issues each handle in their own way.
std::optional<QString> stateCode(const QString& state)
{
    const QString key = trimmedOf(clean(state).toLower(), u".");
    if (Text::graphemeCount(key) == 2) {
        const QString upper = key.toUpper();
        if (stateCodes().contains(upper))
            return upper;
    }
    return lookup(stateIndex(), key);
}

// Spaces and hyphens are dropped and the rest is judged by its count of digits. Any other
// character, or a count not listed, returns the text as it came.
QString normalizeZIP(const QString& zip)
{
    QString digits;
    for (const char32_t c : codePoints(zip)) {
        if (QChar::isNumber(c))
            digits.append(QStringView(QChar::fromUcs4(c)));
        else if (c != U'-' && c != U' ')
            return zip;
    }
    // Counted as characters, so a digit outside the BMP still counts once.
    switch (Text::graphemeCount(digits)) {
    // Four or eight digits are taken as a ZIP that lost its leading zero, as happens when a
    // spreadsheet stores it as a number: "2139" becomes "02139" and "21391234" becomes
    // "02139-1234".
    case 4: return u'0' + digits;
    case 5: return digits;
    case 8: return u'0' + digits.left(4) + u'-' + digits.right(4);
    case 9: return digits.left(5) + u'-' + digits.right(4);
    default: return zip;
    }
}

// Strict about form, so it expects the result of normalizeZIP. An empty piece, as in "78701-",
// passes the number test but fails on its length.
bool isValidZIP(const QString& zip)
{
    const QStringList pieces = zip.split(u'-');
    for (const QString& piece : pieces)
        if (!allNumbers(piece))
            return false;
    if (pieces.size() == 1)
        return Text::graphemeCount(pieces[0]) == 5;
    return pieces.size() == 2 && Text::graphemeCount(pieces[0]) == 5 && Text::graphemeCount(pieces[1]) == 4;
}

bool isUnitedStates(const QString& country)
{
    return unitedStatesNames().contains(clean(country).toLower());
}

bool isUnitedKingdom(const QString& country)
{
    return unitedKingdomNames().contains(clean(country).toLower());
}

// A United States spelling becomes an empty country, so tidied domestic addresses are alike
// however the country was typed.
QString normalizeCountry(const QString& country)
{
    if (isUnitedStates(country))
        return {};
    return smartCase(clean(country), TextKind::name);
}

PostalAddress tidy(const PostalAddress& address)
{
    // Starting from a copy carries over the fields not set below, such as the id and source.
    PostalAddress out = address;
    out.name = smartCase(clean(address.name), TextKind::name);
    out.organization = smartCase(clean(address.organization), TextKind::name);
    out.city = smartCase(clean(address.city), TextKind::name);

    QString street = clean(address.street);
    QString unit = clean(address.unit);
    // The street is searched only when the unit field is blank; a unit that was typed is never
    // replaced by one found in the street.
    if (unit.isEmpty()) {
        if (const auto split = splitUnit(street)) {
            street = split->first;
            unit = split->second;
        }
    }
    out.street = smartCase(street, TextKind::street);
    out.unit = normalizeUnit(unit);

    out.country = normalizeCountry(address.country);
    const QString state = clean(address.state);
    if (isUnitedStates(out.country)) {
        // An unknown state is kept in capitals rather than dropped, so nothing typed is lost.
        out.state = stateCode(state).value_or(state.toUpper());
        out.zip = normalizeZIP(clean(address.zip));
    } else {
        // Up to three characters are treated as an abbreviation, so "nsw" becomes "NSW", while a
        // longer "ontario" is recased to "Ontario".
        out.state = Text::graphemeCount(state) > 3 ? smartCase(state, TextKind::name) : state.toUpper();
        out.zip = clean(address.zip).toUpper();
    }
    return out;
}

QStringList lines(const PostalAddress& address, bool capitals)
{
    const PostalAddress a = tidy(address);
    QStringList out;
    // Empty lines are left out, so the block has no gaps and its number of lines varies. Callers
    // can't count on a field being at a fixed position.
    auto add = [&out](const QString& line) {
        if (!line.isEmpty())
            out.append(line);
    };
    add(a.name);
    // Compared after tidying, so "ACME" and "acme" count as the same and print once.
    if (a.organization != a.name)
        add(a.organization);
    if (isUnitedStates(a.country)) {
        const QString joined = Text::joinNonEmpty({a.street, a.unit}, u" ");
        // Street and unit share a line up to and including 40 characters. Beyond that they are
        // parted, provided both have text.
        if (Text::graphemeCount(joined) > 40 && !a.street.isEmpty() && !a.unit.isEmpty()) {
            add(a.street);
            add(a.unit);
        } else {
            add(joined);
        }
        add(AddressColumns::cityLine(a.city, a.state, a.zip));
    } else if (isUnitedKingdom(a.country)) {
        // Here the unit goes above the street, and city, postcode and country get a line each. The
        // state prints only in place of a missing city.
        add(a.unit);
        add(a.street);
        add(a.city.isEmpty() ? a.state : a.city);
        add(a.zip.toUpper());
        add(a.country.toUpper());
    } else {
        add(a.street);
        add(a.unit);
        add(Text::joinNonEmpty({a.city, a.state, a.zip}, u" "));
        add(a.country.toUpper());
    }
    // Capitals are applied last, over the finished lines, so they don't affect the casing and
    // comparisons above.
    if (capitals) {
        for (QString& line : out)
            line = line.toUpper();
    }
    return out;
}

// Problems are listed in a fixed order, and an empty list means none was found. Fields are cleaned
// before the test, so white space alone counts as missing.
QList<AddressIssue> issues(const PostalAddress& address)
{
    QList<AddressIssue> out;
    if (clean(address.name).isEmpty() && clean(address.organization).isEmpty())
        out.append(AddressIssue::missingName);
    if (clean(address.street).isEmpty())
        out.append(AddressIssue::missingStreet);
    if (clean(address.city).isEmpty())
        out.append(AddressIssue::missingCity);
    // ZIP and state rules hold for domestic addresses only; others return with just the checks
    // made so far.
    if (!address.isDomestic())
        return out;
    const QString zip = clean(address.zip);
    if (zip.isEmpty())
        out.append(AddressIssue::missingZIP);
    else if (!isValidZIP(normalizeZIP(zip)))
        out.append(AddressIssue::badZIP);
    const QString state = clean(address.state);
    // A blank state is no issue; only text that matches no state is.
    if (!state.isEmpty() && !stateCode(state))
        out.append(AddressIssue::unknownState);
    return out;
}

// Works from the right: "Austin, TX 78701" gives up "78701", then "TX", and what remains is the
// city "Austin". The ZIP is returned as typed, not normalized.
std::optional<CityLine> parseCityLine(const QString& text)
{
    QString spaced = clean(text);
    // Makes each comma a word of its own, so "Austin,TX" comes apart as well.
    spaced.replace(u',', QStringLiteral(" , "));
    QStringList tokens = words(spaced);
    if (tokens.size() < 2)
        return std::nullopt;
    CityLine line;
    if (isNumberAt(tokens.last()))
        line.zip = tokens.takeLast();
    auto dropCommas = [&tokens] {
        while (!tokens.isEmpty() && tokens.last() == u",")
            tokens.removeLast();
    };
    dropCommas();
    // One word must be left for the city. In "Washington 20001" the remaining "Washington" is also
    // a state name, but it stays the city.
    if (tokens.size() >= 2 && stateCode(tokens.last()))
        line.state = tokens.takeLast();
    dropCommas();
    tokens.removeAll(QStringLiteral(","));
    line.city = tokens.join(u' ');
    // Plain words with neither a state nor a ZIP, such as "New Castle", aren't accepted as a city
    // line, and neither is a line without a city.
    if (line.city.isEmpty() || (line.state.isEmpty() && line.zip.isEmpty()))
        return std::nullopt;
    return line;
}

} // namespace VodudAde::AddressTidy
