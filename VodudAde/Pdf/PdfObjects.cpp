/*
 * Reads values out of qpdf objects that may be damaged, missing or of the wrong type, answering
 * with a null object, an empty list or no value rather than an exception. Most lookups go through
 * pdfKey, which resolves the value at once, and typed readers then accept only the type they
 * expect. Annotation geometry, colours and inherited resources are built on those readers. Stream
 * decoding is bounded twice: by the predictor parameters before it starts and by the output size
 * while it runs.
 */
#include "Pdf/PdfObjects.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>

#include <cctype>
#include <cmath>
#include <cstring>
#include <exception>

namespace VodudAde {

// A stream stands for its dictionary here, so the key lookups below work on both. The type tests
// are inside the try because they may resolve an indirect object, which can throw.
QPDFObjectHandle pdfDictionaryOf(QPDFObjectHandle object)
{
    try {
        if (object.isDictionary())
            return object;
        if (object.isStream())
            return object.getDict();
    } catch (const std::exception&) {
    }
    return QPDFObjectHandle::newNull();
}

// The key is given without its slash. Since a null object is accepted and gives null again,
// lookups can be nested without testing each step.
QPDFObjectHandle pdfKey(QPDFObjectHandle object, const char* key)
{
    try {
        QPDFObjectHandle dictionary = pdfDictionaryOf(object);
        if (dictionary.isDictionary()) {
            QPDFObjectHandle value = dictionary.getKey(std::string("/") + key);
            // Resolve now so that a damaged object throws here, not in the caller.
            (void)value.getTypeCode();
            return value;
        }
    } catch (const std::exception&) {
    }
    return QPDFObjectHandle::newNull();
}

// True for a stream under the key as well, since pdfDictionaryOf takes its dictionary.
bool pdfHasDictionary(QPDFObjectHandle object, const char* key)
{
    return !pdfDictionaryOf(pdfKey(object, key)).isNull();
}

// The name comes back without its leading slash, so it compares directly with plain words.
std::optional<std::string> pdfName(QPDFObjectHandle object, const char* key)
{
    try {
        QPDFObjectHandle value = pdfKey(object, key);
        if (value.isName())
            return value.getName().substr(1);
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

bool pdfNameIs(QPDFObjectHandle object, const char* key, const char* name)
{
    const auto value = pdfName(object, key);
    return value && *value == name;
}

// Only true integers count: a value written as 612.0 is a real and gives nothing.
std::optional<long long> pdfInteger(QPDFObjectHandle object, const char* key)
{
    try {
        QPDFObjectHandle value = pdfKey(object, key);
        if (value.isInteger())
            return value.getIntValue();
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Takes the value itself, not a dictionary and key. Infinite or NaN reals are dropped, so callers
// can calculate with the result.
std::optional<double> pdfNumber(QPDFObjectHandle object)
{
    try {
        if (object.isInteger())
            return double(object.getIntValue());
        if (object.isReal()) {
            const double value = object.getNumericValue();
            if (std::isfinite(value))
                return value;
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::vector<QPDFObjectHandle> pdfElements(QPDFObjectHandle array)
{
    try {
        if (array.isArray())
            return array.getArrayAsVector();
    } catch (const std::exception&) {
    }
    return {};
}

// A null value in a dictionary means the same as an absent key, so it is left out. If reading
// fails midway, the values gathered so far are returned.
std::vector<QPDFObjectHandle> pdfValues(QPDFObjectHandle dictionary)
{
    std::vector<QPDFObjectHandle> values;
    try {
        QPDFObjectHandle object = pdfDictionaryOf(dictionary);
        if (object.isDictionary())
            for (auto& [key, value] : object.getDictAsMap())
                if (!value.isNull())
                    values.push_back(value);
    } catch (const std::exception&) {
    }
    return values;
}

// A lone dictionary is treated as an array of one. Other elements, streams included, are skipped.
std::vector<QPDFObjectHandle> pdfDictionaries(QPDFObjectHandle object, const char* key)
{
    std::vector<QPDFObjectHandle> out;
    try {
        QPDFObjectHandle value = pdfKey(object, key);
        if (value.isDictionary())
            out.push_back(value);
        else
            for (QPDFObjectHandle element : pdfElements(value))
                if (element.isDictionary())
                    out.push_back(element);
    } catch (const std::exception&) {
    }
    return out;
}

// An array without names gives an empty list, while a value that is neither a name nor an array
// gives nothing.
std::optional<std::vector<std::string>> pdfNames(QPDFObjectHandle object, const char* key)
{
    try {
        QPDFObjectHandle value = pdfKey(object, key);
        if (value.isName())
            return std::vector<std::string>{value.getName().substr(1)};
        if (value.isArray()) {
            std::vector<std::string> names;
            for (QPDFObjectHandle element : pdfElements(value))
                if (element.isName())
                    names.push_back(element.getName().substr(1));
            return names;
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Elements that are not numbers are dropped and later ones move up: [1 /A 3] gives two numbers, 1
// and 3. Callers therefore check the size before relying on positions.
QList<double> pdfNumbers(QPDFObjectHandle array)
{
    QList<double> numbers;
    for (QPDFObjectHandle element : pdfElements(array))
        if (const auto number = pdfNumber(element))
            numbers.append(*number);
    return numbers;
}

// Gives the string's raw bytes; turning them into text is left to the caller.
std::optional<std::string> pdfString(QPDFObjectHandle object)
{
    try {
        if (object.isString())
            return object.getStringValue();
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

namespace {

// Collects decoded bytes and gives up past a limit, so that a small
// compressed stream cannot expand into gigabytes.
class CappedSink final : public Pipeline {
public:
    CappedSink(std::string& out, std::size_t limit) : Pipeline("capped", nullptr), out(out), limit(limit) {}
    void write(unsigned char const* data, size_t length) override
    {
        // Subtracting cannot wrap because out never grows past limit, whereas adding the two sizes
        // could. With a limit of 10 and 7 bytes held, a write of 4 throws and leaves the 7 as they
        // were.
        if (length > limit - out.size())
            throw std::length_error("stream too large");
        out.append(reinterpret_cast<const char*>(data), length);
    }
    void finish() override {}

private:
    std::string& out;
    std::size_t limit;
};

} // namespace

namespace {

// The parameters are one dictionary or an array of them, one for each filter, where null marks a
// filter without any. Absent values pass.
bool parametersBounded(QPDFObjectHandle parameters)
{
    for (QPDFObjectHandle entry : parameters.isArray() ? pdfElements(parameters) : std::vector{parameters}) {
        if (!entry.isDictionary())
            continue;
        const auto columns = pdfNumber(pdfKey(entry, "Columns"));
        const auto colors = pdfNumber(pdfKey(entry, "Colors"));
        // Magnitudes are compared, so a large negative value is refused like a large positive one.
        if ((columns && !(std::abs(*columns) <= pdfMaxPredictorColumns)) ||
            (colors && !(std::abs(*colors) <= pdfMaxPredictorColors)))
            return false;
    }
    return true;
}

bool isDelimiter(char c)
{
    // strchr also matches the terminating zero, so a zero byte counts as a delimiter; isWhite
    // accepts it too, and a name ends there either way.
    return std::strchr("()<>[]{}/%", c) != nullptr;
}

bool isWhite(char c)
{
    // PDF's own six white-space characters. The C library's isspace differs: it leaves out the
    // zero byte and takes in the vertical tab.
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

} // namespace

// Searches the raw bytes without parsing them, so it needs no opened document. It does not see
// inside compressed streams; parametersBounded looks at the parsed values when pdfStreamBytes
// reads a stream.
bool pdfPredictorsBounded(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] != '/')
            continue;
        // The name, with #hh escapes decoded, up to a delimiter or white space.
        std::string name;
        qsizetype j = i + 1;
        // Stopping at 16 characters keeps long names cheap and cannot cause a false match, as both
        // names sought are shorter.
        for (; j < size && !isWhite(data[j]) && !isDelimiter(data[j]) && name.size() < 16; ++j) {
            // An escape counts only with two hex digits inside the buffer, so /#43olumns reads as
            // Columns; otherwise the # is kept as an ordinary character.
            if (data[j] == '#' && j + 2 < size && std::isxdigit(uchar(data[j + 1])) && std::isxdigit(uchar(data[j + 2]))) {
                name += char(std::stoi(std::string(data + j + 1, 2), nullptr, 16));
                j += 2;
            } else {
                name += data[j];
            }
        }
        const bool columns = name == "Columns", colors = name == "Colors";
        if (!columns && !colors)
            continue;
        while (j < size && isWhite(data[j]))
            ++j;
        qsizetype end = j;
        while (end < size && (std::isdigit(uchar(data[end])) || data[end] == '.' || data[end] == '-' || data[end] == '+'))
            ++end;
        if (end == j)
            continue; // a reference or another object: checked when the stream is read
        bool ok = false;
        const double value = QByteArray(data + j, end - j).toDouble(&ok);
        if (!ok)
            continue;
        if (!(std::abs(value) <= (columns ? pdfMaxPredictorColumns : pdfMaxPredictorColors)))
            return false;
        // The loop's own increment then lands on end, so a slash directly after the number, as in
        // /Columns 5/Colors 3, is still seen.
        i = end - 1;
    }
    return true;
}

std::optional<std::string> pdfStreamBytes(QPDFObjectHandle stream, std::size_t limit)
{
    try {
        if (!stream.isStream())
            return std::nullopt;
        // Must come before decoding: a predictor sizes its row buffer from these values, and the
        // sink's limit covers only the bytes that come out.
        if (!parametersBounded(pdfKey(stream, "DecodeParms")))
            return std::nullopt;
        std::string bytes;
        CappedSink sink(bytes, limit);
        bool filtered = false;
        // The generalized level undoes general-purpose filters such as Flate but not image codings
        // such as JPEG. When the data could not be decoded, filtered is false and the
        // still-encoded bytes are not returned.
        if (!stream.pipeStreamData(&sink, &filtered, 0, qpdf_dl_generalized, true) || !filtered)
            return std::nullopt;
        return bytes;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::optional<QRectF> annotationRect(QPDFObjectHandle annotation)
{
    const QList<double> n = pdfNumbers(pdfKey(annotation, "Rect"));
    if (n.size() < 4)
        return std::nullopt;
    // The two corners may come in any order: [200 50 100 80] gives x 100, y 50, width 100, height
    // 30. The y stays in PDF's upward direction, so the rectangle's top is the lower edge on the
    // page.
    return QRectF(std::min(n[0], n[2]), std::min(n[1], n[3]), std::abs(n[2] - n[0]), std::abs(n[3] - n[1]));
}

double borderWidth(QPDFObjectHandle annotation)
{
    double width = 1;
    QPDFObjectHandle style = pdfKey(annotation, "BS");
    // A BS dictionary wins even when it has no W: the width then stays 1 and Border is not read.
    if (style.isDictionary()) {
        if (const auto w = pdfNumber(pdfKey(style, "W")))
            width = *w;
    } else {
        const std::vector<QPDFObjectHandle> border = pdfElements(pdfKey(annotation, "Border"));
        // Border lists two corner radii first and the width third.
        if (border.size() > 2)
            width = pdfNumber(border[2]).value_or(1);
    }
    return std::max(width, 0.0);
}

std::optional<QColor> annotationColor(QPDFObjectHandle dictionary, const char* key)
{
    auto unit = [](double v) { return std::clamp(v, 0.0, 1.0); };
    // The count of numbers chooses the colour space: one is gray, three RGB, four CMYK. An empty
    // array means no colour and falls to the default. Components are clamped, so 1.2 becomes 1,
    // because QColor refuses CMYK values outside 0 to 1.
    const QList<double> n = pdfNumbers(pdfKey(dictionary, key));
    switch (n.size()) {
    case 1:
        return QColor::fromRgbF(unit(n[0]), unit(n[0]), unit(n[0]));
    case 3:
        return QColor::fromRgbF(unit(n[0]), unit(n[1]), unit(n[2]));
    case 4:
        return QColor::fromCmykF(unit(n[0]), unit(n[1]), unit(n[2]), unit(n[3]));
    default:
        return std::nullopt;
    }
}

// An interior colour alone is not enough: on a Line, for one, IC colours the line endings and
// fills no area.
bool isFilledShape(QPDFObjectHandle annotation)
{
    if (!annotationColor(annotation, "IC"))
        return false;
    const auto subtype = pdfName(annotation, "Subtype");
    return subtype && (*subtype == "Square" || *subtype == "Circle" || *subtype == "Polygon");
}

QPDFObjectHandle inheritedResources(QPDFObjectHandle dictionary)
{
    QPDFObjectHandle current = pdfDictionaryOf(dictionary);
    // The nearest Resources wins, even an empty dictionary. The limit of 32 levels ends the climb
    // when damaged Parent links form a loop.
    for (int looked = 0; looked < 32 && current.isDictionary(); ++looked) {
        QPDFObjectHandle resources = pdfKey(current, "Resources");
        if (resources.isDictionary())
            return resources;
        current = pdfKey(current, "Parent");
    }
    return QPDFObjectHandle::newNull();
}

} // namespace VodudAde
