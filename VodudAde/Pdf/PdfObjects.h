#pragma once
// Small readers of parsed PDF objects shared by the whole PDF area: lists of
// dictionaries or names under a key, numbers of an array, an annotation's
// rectangle, colours and border, inherited resources, and sets and maps that
// know objects by identity (never by content). Every reader treats a missing,
// mistyped or damaged object as absent: none of them throws.
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace VodudAde {

// The value under `key` of a dictionary or a stream's dictionary; null when
// there is none or the object is damaged.
QPDFObjectHandle pdfKey(QPDFObjectHandle object, const char* key);
// The object itself when it is a dictionary, a stream's dictionary, else null.
QPDFObjectHandle pdfDictionaryOf(QPDFObjectHandle object);
// `key` holds a dictionary (or a stream) ...
bool pdfHasDictionary(QPDFObjectHandle object, const char* key);
// The name under `key` without its solidus.
std::optional<std::string> pdfName(QPDFObjectHandle object, const char* key);
bool pdfNameIs(QPDFObjectHandle object, const char* key, const char* name);
std::optional<long long> pdfInteger(QPDFObjectHandle object, const char* key);
std::optional<double> pdfNumber(QPDFObjectHandle object);

// A dictionary, or an array of them, under `key` as a list: the dictionary
// alone, or the array's dictionary elements in order (others skipped).
std::vector<QPDFObjectHandle> pdfDictionaries(QPDFObjectHandle object, const char* key);
// A name, or the name elements of an array, under `key`; none otherwise.
std::optional<std::vector<std::string>> pdfNames(QPDFObjectHandle object, const char* key);
// The number elements of an array, in order; other elements are skipped.
QList<double> pdfNumbers(QPDFObjectHandle array);
// The values of a dictionary, in key order.
std::vector<QPDFObjectHandle> pdfValues(QPDFObjectHandle dictionary);
// The elements of an array (empty for anything else).
std::vector<QPDFObjectHandle> pdfElements(QPDFObjectHandle array);
// The bytes of a string object; none for anything else.
std::optional<std::string> pdfString(QPDFObjectHandle object);
// Decoded stream data is capped: content streams of label PDFs are far smaller.
constexpr std::size_t pdfStreamLimit = std::size_t(32) << 20;
// A stream's decoded bytes; none when it cannot be decoded (image encodings
// included) or decodes to more than `limit` bytes.
std::optional<std::string> pdfStreamBytes(QPDFObjectHandle stream, std::size_t limit = pdfStreamLimit);

// Predictor parameters of a stream's filters that no real file needs and
// that make the PDF library allocate and scan gigabytes for a tiny stream:
// more columns than this, or more colours than a colour space can have.
constexpr double pdfMaxPredictorColumns = 100000;
constexpr double pdfMaxPredictorColors = 32;
// False when the raw bytes of a file hold a /Columns or /Colors entry past
// those bounds (names written with #-escapes included). Streams can't sit
// in object streams, so every stream dictionary is among the raw bytes.
bool pdfPredictorsBounded(const QByteArray& bytes);

// The annotation's /Rect, normalised; none with fewer than four numbers.
std::optional<QRectF> annotationRect(QPDFObjectHandle annotation);
// /BS /W, else /Border[2], else 1; never below 0.
double borderWidth(QPDFObjectHandle annotation);
// One number a grey, three RGB, four CMYK, opaque; any other count none.
std::optional<QColor> annotationColor(QPDFObjectHandle dictionary, const char* key);
// /IC set on a Square, Circle or Polygon.
bool isFilledShape(QPDFObjectHandle annotation);
// The /Resources that apply to a page or field: its own, else the nearest
// ancestor's through /Parent, looking at 32 dictionaries at most.
QPDFObjectHandle inheritedResources(QPDFObjectHandle dictionary);

// Identity of a parsed object: indirect objects by number and generation,
// direct ones by the object itself (isSameObjectAs). Only meaningful inside
// the document the objects came from.
template <typename Value>
class PdfObjectMap {
public:
    Value* find(QPDFObjectHandle object)
    {
        if (object.isIndirect()) {
            auto it = indirect.find(object.getObjGen());
            return it == indirect.end() ? nullptr : &it->second;
        }
        for (auto& [handle, value] : direct)
            if (handle.isSameObjectAs(object))
                return &value;
        return nullptr;
    }
    const Value* find(QPDFObjectHandle object) const { return const_cast<PdfObjectMap*>(this)->find(object); }
    bool contains(QPDFObjectHandle object) const { return find(object) != nullptr; }
    void set(QPDFObjectHandle object, Value value)
    {
        if (Value* existing = find(object))
            *existing = std::move(value);
        else if (object.isIndirect())
            indirect.emplace(object.getObjGen(), std::move(value));
        else
            direct.emplace_back(object, std::move(value));
    }
    bool isEmpty() const { return indirect.empty() && direct.empty(); }
    std::size_t size() const { return indirect.size() + direct.size(); }

private:
    std::map<QPDFObjGen, Value> indirect;
    std::vector<std::pair<QPDFObjectHandle, Value>> direct;
};

class PdfObjectSet {
public:
    bool contains(QPDFObjectHandle object) const { return objects.contains(object); }
    void insert(QPDFObjectHandle object)
    {
        if (!objects.contains(object))
            objects.set(object, true);
    }
    bool isEmpty() const { return objects.isEmpty(); }
    std::size_t size() const { return objects.size(); }

private:
    PdfObjectMap<bool> objects;
};

} // namespace VodudAde
