/*
 * Turns the character codes of PDF fonts into text and finds the pages whose text can't be read
 * back. Decoding builds on the font's ToUnicode map, its encoding and its glyph names, with the
 * more specific source written over the more general one. The loss check opens a finished PDF,
 * walks from each page's resources through its fonts and nested XObjects, and looks for fonts that
 * map to no usable characters. Both parts read the ToUnicode stream with the same small helpers
 * for lines and hexadecimal tokens. The verdicts of one check are shared between pages through a
 * cache that lasts for that call.
 */
#include "Pdf/FontText.h"

#include "Core/Text.h"
#include "Pdf/FaithfulPDF.h"
#include "Pdf/PdfObjects.h"

#include <qpdf/QPDFPageDocumentHelper.hh>

#include <algorithm>
#include <mutex>

namespace VodudAde::FontText {

namespace {

// Text-loss judgements of one call, by dictionary identity.
using LossCache = PdfObjectMap<bool>;

// Resource dictionaries nested deeper than this are not followed.
constexpr int deepestResources = 32;
// A bfrange covers at most this many codes.
constexpr int rangeLimit = 4096;

// Each byte becomes exactly one character, whatever its value, so binary bytes in a map can't make
// the conversion fail or shift the text.
QString latin1(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

// Lines split at every line break, empty lines dropped.
QList<QStringView> mappingLines(const QString& text)
{
    QList<QStringView> lines;
    qsizetype begin = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i <= size; ++i) {
        // A line break is supposed after the last character, which closes a final line that has
        // none of its own.
        const char16_t c = i < size ? text[i].unicode() : u'\n';
        if (c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x85 || c == 0x2028 || c == 0x2029) {
            // Between the two characters of a CR LF pair there is nothing, so the pair ends one
            // line and does not add an empty one.
            if (i > begin)
                lines.append(QStringView(text).sliced(begin, i - begin));
            begin = i + 1;
        }
    }
    return lines;
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Reads digits as one number and gives nothing for an empty token, a character that isn't a digit,
// or a value over the limit. The limit is tested after each digit, so the 64-bit value can't
// overflow however long the token is.
std::optional<quint32> hexNumber(QStringView digits, quint32 limit)
{
    if (digits.isEmpty())
        return std::nullopt;
    quint64 value = 0;
    for (QChar c : digits) {
        if (!isHexDigit(c))
            return std::nullopt;
        value = value * 16 + quint64(QString(c).toUInt(nullptr, 16));
        if (value > limit)
            return std::nullopt;
    }
    return quint32(value);
}

// Every <…> token of hexadecimal digits, in order.
QList<QStringView> hexTokens(QStringView text)
{
    QList<QStringView> tokens;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'<')
            continue;
        qsizetype j = i + 1;
        while (j < text.size() && isHexDigit(text[j]))
            ++j;
        // Only a run of digits closed by ">" counts. In "<<" the second bracket is no digit, so
        // the first is passed over and the search goes on from the next character. "<>" gives an
        // empty token, which callers must expect.
        if (j < text.size() && text[j] == u'>') {
            tokens.append(text.sliced(i + 1, j - i - 1));
            i = j;
        }
    }
    return tokens;
}

// A mapping line that gives code 0 alone the text U+0000 ("<0000> <0000>", or
// the range "<0000> <0000> <0000>"): the entry writers such as QPdfWriter give
// the .notdef glyph, which shows no character, so no text is lost by it.
bool mapsNotdefToNothing(QStringView line)
{
    const QList<QStringView> tokens = hexTokens(line);
    if (tokens.size() != 2 && tokens.size() != 3)
        return false;
    return std::all_of(tokens.cbegin(), tokens.cend(), [](QStringView token) {
        const auto value = hexNumber(token, 0xFFFF);
        return value && *value == 0;
    });
}

QString unitsText(const QList<char16_t>& units)
{
    return QString::fromUtf16(units.constData(), units.size());
}

} // namespace

// Cuts a token into UTF-16 units of four digits: "D83DDE00" gives D83D and DE00, the two halves of
// one emoji. Digits left over at the end are dropped, so "41" gives no unit.
QList<char16_t> hexUnits(QStringView digits)
{
    QList<char16_t> units;
    for (qsizetype i = 0; i + 4 <= digits.size(); i += 4)
        if (const auto unit = hexNumber(digits.sliced(i, 4), 0xFFFF))
            units.append(char16_t(*unit));
    return units;
}

// Returns the text between each begin and end keyword. A section whose end is missing runs up to
// the next begin or to the end of the text, so a truncated map still gives its entries.
QStringList cmapSections(const QString& text, const QString& begin, const QString& end)
{
    const QStringList pieces = text.split(begin);
    QStringList sections;
    // The first piece is what stands before the first keyword, so it is skipped.
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const qsizetype stop = pieces[i].indexOf(end);
        sections.append(stop < 0 ? pieces[i] : pieces[i].left(stop));
    }
    return sections;
}

// Reads a font's ToUnicode stream into a map from code to text. Single entries come first and
// ranges after them, so a range wins where both name a code. Nothing is returned when there is no
// readable stream or not one entry in it, so a caller that gets a map has at least one.
std::optional<CodeMap> toUnicodeMap(QPDFObjectHandle font)
{
    const auto bytes = pdfStreamBytes(pdfKey(font, "ToUnicode"));
    if (!bytes)
        return std::nullopt;
    const QString text = latin1(*bytes);
    CodeMap map;
    for (const QString& section : cmapSections(text, "beginbfchar", "endbfchar")) {
        const QList<QStringView> tokens = hexTokens(section);
        // Tokens are paired across the whole section, not by line, since an entry is just a code
        // and its text. A last token without a partner is ignored.
        for (qsizetype i = 0; i + 1 < tokens.size(); i += 2)
            if (const auto code = hexNumber(tokens[i], 0xFFFF))
                map.insert(quint16(*code), unitsText(hexUnits(tokens[i + 1])));
    }
    for (const QString& section : cmapSections(text, "beginbfrange", "endbfrange")) {
        for (QStringView line : mappingLines(section)) {
            const QList<QStringView> tokens = hexTokens(line);
            // Ranges are read line by line, because an array makes the number of tokens vary and
            // the line is what keeps one entry apart from the next.
            if (tokens.size() < 3 || tokens[0].isEmpty())
                continue;
            const auto low = hexNumber(tokens[0], 0xFFFF);
            const auto high = hexNumber(tokens[1], 0xFFFF);
            // A range that runs backwards or spans more than rangeLimit codes is dropped as a
            // whole, so a single line can't fill the map.
            if (!low || !high || *low > *high || *high - *low >= rangeLimit)
                continue;
            // The array form gives each code its own text: "<01> <03> [<0041> <0042> <0043>]" maps
            // 1 to A, 2 to B and 3 to C. Texts beyond the upper code are ignored, and codes
            // without a text get no entry.
            if (line.contains(u'[')) {
                for (qsizetype j = 2; j < tokens.size() && *low + (j - 2) <= *high; ++j)
                    map.insert(quint16(*low + (j - 2)), unitsText(hexUnits(tokens[j])));
                continue;
            }
            QList<char16_t> units = hexUnits(tokens[2]);
            if (units.isEmpty())
                continue;
            // Only the last unit counts up: "<20> <22> <0041>" gives A, B and C for 20, 21 and 22.
            // The counter is wider than 16 bits on purpose, as a range ending at FFFF would
            // otherwise never finish.
            for (quint32 code = *low; code <= *high; ++code) {
                map.insert(quint16(code), unitsText(units));
                units.last() = char16_t(units.last() + 1); // FFFF wraps to 0000
            }
        }
    }
    if (map.isEmpty())
        return std::nullopt;
    return map;
}

namespace {

struct GlyphName {
    const char* name;
    const char16_t* text;
};

// Names the Adobe Glyph List spells out, with spaces for the non-breaking
// ones, the hyphen for minus and ligatures as their letters.
constexpr GlyphName glyphNames[] = {
    {"space", u" "}, {"nbspace", u" "}, {"nonbreakingspace", u" "}, {"period", u"."}, {"comma", u","},
    {"hyphen", u"-"}, {"minus", u"-"}, {"endash", u"\u2013"}, {"emdash", u"\u2014"}, {"slash", u"/"},
    {"backslash", u"\\"}, {"colon", u":"}, {"semicolon", u";"}, {"parenleft", u"("}, {"parenright", u")"},
    {"bracketleft", u"["}, {"bracketright", u"]"}, {"braceleft", u"{"}, {"braceright", u"}"}, {"dollar", u"$"},
    {"percent", u"%"}, {"ampersand", u"&"}, {"asterisk", u"*"}, {"numbersign", u"#"}, {"at", u"@"},
    {"plus", u"+"}, {"equal", u"="}, {"less", u"<"}, {"greater", u">"}, {"bar", u"|"}, {"underscore", u"_"},
    {"exclam", u"!"}, {"question", u"?"}, {"quotesingle", u"'"}, {"quoteright", u"\u2019"},
    {"quoteleft", u"\u2018"}, {"quotedbl", u"\""}, {"quotedblleft", u"\u201C"}, {"quotedblright", u"\u201D"},
    {"quotesinglbase", u"\u201A"}, {"quotedblbase", u"\u201E"}, {"bullet", u"\u2022"},
    {"periodcentered", u"\u00B7"}, {"ellipsis", u"\u2026"}, {"asciitilde", u"~"}, {"asciicircum", u"^"},
    {"Euro", u"\u20AC"}, {"sterling", u"\u00A3"}, {"yen", u"\u00A5"}, {"cent", u"\u00A2"},
    {"currency", u"\u00A4"}, {"section", u"\u00A7"}, {"paragraph", u"\u00B6"}, {"degree", u"\u00B0"},
    {"copyright", u"\u00A9"}, {"registered", u"\u00AE"}, {"trademark", u"\u2122"}, {"multiply", u"\u00D7"},
    {"divide", u"\u00F7"}, {"dagger", u"\u2020"}, {"daggerdbl", u"\u2021"}, {"germandbls", u"\u00DF"},
    {"ae", u"\u00E6"}, {"AE", u"\u00C6"}, {"oe", u"\u0153"}, {"OE", u"\u0152"}, {"oslash", u"\u00F8"},
    {"Oslash", u"\u00D8"}, {"eth", u"\u00F0"}, {"Eth", u"\u00D0"}, {"thorn", u"\u00FE"}, {"Thorn", u"\u00DE"},
    {"dotlessi", u"\u0131"}, {"lslash", u"\u0142"}, {"Lslash", u"\u0141"}, {"fi", u"fi"}, {"fl", u"fl"},
    {"ff", u"ff"}, {"ffi", u"ffi"}, {"ffl", u"ffl"},
};

// Accent names with their combining marks. glyphNameText() puts the mark after the base letter, so
// these must be combining characters and not the free-standing accents.
constexpr std::pair<const char*, char16_t> accents[] = {
    {"acute", 0x0301}, {"grave", 0x0300}, {"circumflex", 0x0302}, {"dieresis", 0x0308},
    {"tilde", 0x0303}, {"ring", 0x030A},  {"cedilla", 0x0327},    {"caron", 0x030C},
};

// The position in the array is the digit the name stands for, so the order matters.
constexpr const char* digitNames[] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};

// Filled on first use, once even when several threads ask together, and only read after that.
const QHash<QString, QString>& glyphTable()
{
    static std::once_flag once;
    static QHash<QString, QString> table;
    std::call_once(once, [] {
        for (const GlyphName& entry : glyphNames)
            table.insert(QString::fromLatin1(entry.name), QString::fromUtf16(entry.text));
    });
    return table;
}

// Surrogates are refused because alone they are no character, and so is anything above 10FFFF.
std::optional<QString> scalarText(QStringView digits)
{
    const auto value = hexNumber(digits, 0x10FFFF);
    if (!value || (*value >= 0xD800 && *value <= 0xDFFF))
        return std::nullopt;
    const char32_t scalar = *value;
    return QString::fromUcs4(&scalar, 1);
}

} // namespace

// Finds the text of a glyph name by trying single letters, digit names, names that carry a
// hexadecimal code, the table, and at last a letter with an accent. Nothing is returned for a name
// that fits none of these, and that is an answer callers must handle.
std::optional<QString> glyphNameText(const QString& fullName)
{
    QString name = fullName;
    // The first part that isn't empty is the name proper, so "a.sc" is read as "a". In ".notdef"
    // the empty part before the dot is skipped, which leaves "notdef", a name without text.
    for (const QString& piece : fullName.split(u'.'))
        if (!piece.isEmpty()) {
            name = piece;
            break;
        }
    if (name.size() == 1 && name[0].unicode() < 128 && name[0].isLetter())
        return name;
    for (int digit = 0; digit < 10; ++digit)
        if (name == QLatin1String(digitNames[digit]))
            return QString::number(digit);
    // "uni0041" gives A. The shorter form below takes four to six digits, as in "u1F600". A name
    // that only looks like one of these, with other letters in it, goes on to the table.
    if (name.startsWith(u"uni") && name.size() == 7)
        if (auto text = scalarText(QStringView(name).sliced(3)))
            return text;
    if (name.startsWith(u'u') && name.size() >= 5 && name.size() <= 7)
        if (auto text = scalarText(QStringView(name).sliced(1)))
            return text;
    if (const auto it = glyphTable().constFind(name); it != glyphTable().constEnd())
        return *it;
    // "eacute" is e followed by the combining acute, which normalisation joins into one é. The
    // length test allows exactly one character before the accent name.
    for (const auto& [accent, mark] : accents) {
        const QLatin1String accentName(accent);
        if (name.size() == accentName.size() + 1 && name.endsWith(accentName))
            return Text::nfc(name.left(1) + QChar(mark));
    }
    return std::nullopt;
}

namespace {

// A font counts as embedded when its descriptor holds a font program under one of the three keys
// as a stream.
bool isEmbedded(QPDFObjectHandle font)
{
    QPDFObjectHandle descriptor = pdfKey(font, "FontDescriptor");
    for (const char* key : {"FontFile", "FontFile2", "FontFile3"})
        if (pdfKey(descriptor, key).isStream())
            return true;
    return false;
}

} // namespace

// Builds the text of each of the 256 codes of a simple font. The base encoding is laid down first,
// then Differences, then ToUnicode, and each overwrites what came before, so the order must stay.
// With strict set, codes whose meaning would be a guess stay without text; otherwise the likeliest
// character is filled in.
SimpleTable simpleFontDecoding(QPDFObjectHandle font, bool strict)
{
    SimpleTable table;
    const std::string subtype = pdfName(font, "Subtype").value_or("");
    const std::string baseFont = pdfName(font, "BaseFont").value_or("");
    // The symbols of this font when it isn't embedded are all given as bullets, and the rest of
    // the decoding is skipped.
    if (baseFont == "ZapfDingbats" && !isEmbedded(font) && subtype == "Type1") {
        table.fill(QString(u'\u2022'));
        return table;
    }
    if (strict && subtype == "Type3")
        return table;

    QPDFObjectHandle encoding = pdfKey(font, "Encoding");
    const QPDFObjectHandle encodingDictionary = encoding.isDictionary() ? encoding : QPDFObjectHandle::newNull();
    // Encoding is either a name by itself or a dictionary that may name its base.
    std::optional<std::string> baseName = pdfName(font, "Encoding");
    if (!baseName)
        baseName = pdfName(encodingDictionary, "BaseEncoding");
    const bool macRoman = baseName == "MacRomanEncoding";

    QPDFObjectHandle descriptor = pdfKey(font, "FontDescriptor");
    bool symbolic = false;
    if (descriptor.isDictionary())
        symbolic = (pdfInteger(descriptor, "Flags").value_or(0) & 4) != 0;
    else
        symbolic = baseFont == "Symbol" || baseFont == "ZapfDingbats";

    const bool knownBase = !baseName || *baseName == "WinAnsiEncoding" || *baseName == "MacRomanEncoding" ||
                           *baseName == "StandardEncoding";
    // A symbolic font has its own meaning for each code, and an unknown base name tells nothing,
    // so strict decoding lays down no base for them and relies on the steps below.
    if (!(strict && (symbolic || !knownBase))) {
        const bool standard = !baseName || *baseName == "StandardEncoding";
        for (int code = 0; code < 256; ++code) {
            // The standard encoding is filled in from Windows-1252, which agrees with it on
            // printable ASCII apart from the two quotes handled next. Beyond that range they
            // differ, so strict decoding leaves those codes open.
            if (standard && strict && (code < 32 || code > 126))
                continue;
            if (standard && code == 0x27) {
                table[code] = QString(u'\u2019');
                continue;
            }
            if (standard && code == 0x60) {
                table[code] = QString(u'\u2018');
                continue;
            }
            const std::optional<char16_t> c = macRoman ? Text::macRoman(uchar(code)) : Text::windows1252(uchar(code));
            if (c)
                table[code] = QString(QChar(*c));
            else if (!strict)
                table[code] = QString(QChar(code));
        }
    }

    QPDFObjectHandle differences = pdfKey(encodingDictionary, "Differences");
    if (differences.isArray() && !(strict && symbolic && subtype == "TrueType")) {
        // A number sets the code and each name after it takes the next one: [65 /a /b 200 /Euro]
        // gives a to 65, b to 66 and the euro sign to 200.
        long long code = 0;
        for (QPDFObjectHandle element : pdfElements(differences)) {
            try {
                if (element.isInteger()) {
                    code = element.getIntValue();
                } else if (element.isName()) {
                    // Names for codes outside the table are passed over but still counted. A name
                    // without known text clears the entry, because the character from the base
                    // encoding no longer applies. The slash in front of the name is cut off.
                    if (code >= 0 && code <= 255)
                        table[code] = glyphNameText(QString::fromStdString(element.getName().substr(1)));
                    // The code comes from the document and may be huge, so counting stops at this
                    // bound before it could overflow.
                    if (code < (1ll << 40))
                        ++code;
                }
            } catch (const std::exception&) {
            }
        }
    }

    // What the font itself says about its text beats the encoding. Codes from 256 up have no place
    // in a simple font's table.
    if (const auto map = toUnicodeMap(font))
        for (auto it = map->constBegin(); it != map->constEnd(); ++it)
            if (it.key() < 256)
                table[it.key()] = it.value();
    return table;
}

// Judges whether text set in a font can be read back. Without a ToUnicode map only a composite
// font loses its text, as a simple one still has its encoding. With a map, one entry that leads to
// an unusable character condemns the font. A stream that can't be decoded is not counted as a
// loss.
bool fontLosesText(QPDFObjectHandle font)
{
    QPDFObjectHandle toUnicode = pdfKey(font, "ToUnicode");
    if (!toUnicode.isStream())
        return pdfNameIs(font, "Subtype", "Type0");
    const auto bytes = pdfStreamBytes(toUnicode);
    if (!bytes)
        return false;
    const QString text = latin1(*bytes);
    bool inSection = false;
    for (QStringView line : mappingLines(text)) {
        if (line.contains(u"beginbfchar") || line.contains(u"beginbfrange")) {
            inSection = true;
            continue;
        }
        if (line.contains(u"endbf") || !inSection) {
            inSection = false;
            continue;
        }
        if (mapsNotdefToNothing(line))
            continue;
        // The last token of a line is the text side: the second in a single entry, the third in a
        // range, the final one in an array. The codes before it are not judged.
        const QList<QStringView> pieces = line.split(u'<', Qt::SkipEmptyParts);
        if (pieces.isEmpty())
            continue;
        QStringView token = pieces.last();
        if (const qsizetype close = token.indexOf(u'>'); close >= 0)
            token = token.first(close);
        if (token.size() < 4)
            continue;
        // Takes the first full unit of four digits, skipping odd digits in front: "0041" is read
        // from its start, and in a token of five digits the first is left out.
        const auto value = hexNumber(token.sliced(token.size() % 4, 4), 0xFFFF);
        if (!value)
            continue;
        const quint32 v = *value;
        // Control characters other than tab, line feed and carriage return, the private use area,
        // and FFFD to FFFF carry no readable text. So "E001" means a loss and "0041" does not.
        if ((v < 0x20 && v != 0x09 && v != 0x0A && v != 0x0D) || (v >= 0xE000 && v <= 0xF8FF) || v > 0xFFFC)
            return true;
    }
    return false;
}

namespace {

// Looks through a resource dictionary and the XObjects below it for a font that loses text. The
// cache holds verdicts for fonts and for resource dictionaries alike, so a font shared by many
// pages is judged once.
bool resourcesLoseText(QPDFObjectHandle resources, LossCache& cache, int depth)
{
    if (const bool* known = cache.find(resources))
        return *known;
    // Deeper nesting keeps its text, as a dictionary met again does.
    if (depth >= deepestResources)
        return false;
    // The provisional verdict is set before going deeper. A form whose resources lead back here
    // then finds an answer instead of recursing without end; the real verdict replaces it at the
    // bottom.
    cache.set(resources, false);
    bool loses = false;
    for (QPDFObjectHandle value : pdfValues(pdfKey(resources, "Font"))) {
        QPDFObjectHandle font = pdfDictionaryOf(value);
        if (!font.isDictionary())
            continue;
        const bool* known = cache.find(font);
        const bool verdict = known ? *known : fontLosesText(font);
        if (!known)
            cache.set(font, verdict);
        loses = loses || verdict;
    }
    // Nested forms are opened only when the fonts at this level are fine, since one loss already
    // settles the matter.
    if (!loses) {
        for (QPDFObjectHandle value : pdfValues(pdfKey(resources, "XObject"))) {
            QPDFObjectHandle inner = pdfKey(value, "Resources");
            if (inner.isDictionary() && resourcesLoseText(inner, cache, depth + 1)) {
                loses = true;
                break;
            }
        }
    }
    cache.set(resources, loses);
    return loses;
}

} // namespace

} // namespace VodudAde::FontText

namespace VodudAde {

// Lists the pages, counted from 1, that use a font losing its text. The check of the predictors
// comes before qpdf opens the bytes, and bytes that fail it give an empty list. An error while
// reading ends the search but keeps the pages found so far, so an empty list does not prove that
// the document was read.
QList<int> FaithfulPDF::textLost(const QByteArray& bytes)
{
    QList<int> pages;
    if (!pdfPredictorsBounded(bytes))
        return pages;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("text.pdf", bytes.constData(), std::size_t(bytes.size()), "");
        // One cache serves all pages of this document. Its keys are the identities of objects in
        // this QPDF, so it must not outlive it or be used with another.
        FontText::LossCache cache;
        const std::vector<QPDFPageObjectHelper> all = QPDFPageDocumentHelper(pdf).getAllPages();
        for (std::size_t i = 0; i < all.size(); ++i) {
            // A page may take its resources from an ancestor in the page tree, so the inherited
            // ones are looked up, not just the page's own.
            QPDFObjectHandle resources = inheritedResources(all[i].getObjectHandle());
            if (resources.isDictionary() && FontText::resourcesLoseText(resources, cache, 0))
                pages.append(int(i) + 1);
        }
    } catch (const std::exception&) {
    }
    return pages;
}

} // namespace VodudAde
