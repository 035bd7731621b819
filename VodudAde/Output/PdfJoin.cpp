#include "Output/PdfJoin.h"

#include <QByteArray>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace VodudAde::PdfJoin {

namespace {

// What a part looks like when it isn't what QPdfWriter writes.
const QString unreadable = QStringLiteral("A part of the PDF couldn’t be read back.");

struct Object {
    qint64 number = 0;
    qint64 offset = 0;
    qint64 end = 0; // where the next object, or the table, starts
};

struct Part {
    QIODevice* device = nullptr;
    QByteArray header; // what comes before the first object
    std::vector<Object> objects; // in the order of the file
    QByteArray trailer;          // the trailer's dictionary
    qint64 info = 0, catalog = 0, pages = 0;
    std::vector<qint64> kids; // its page objects, in turn
    std::unordered_map<qint64, qint64> numbers; // its object numbers in the whole
};

bool isDelimiter(char c)
{
    return c == 0 || std::strchr(" \t\r\n\f()<>[]{}/%", c) != nullptr;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::optional<qint64> integer(QByteArrayView text)
{
    qint64 value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

bool readAt(QIODevice& device, qint64 at, qint64 length, QByteArray& into)
{
    if (length < 0 || !device.seek(at))
        return false;
    into.resize(length);
    return device.read(into.data(), length) == length;
}

// The "N 0 R" references of some PDF text, each `map`ped; strings, names and
// numbers that aren't references pass unchanged. None when a reference has
// no mapping or a string doesn't end.
template <class Map> std::optional<QByteArray> renumbered(QByteArrayView text, const Map& map)
{
    QByteArray out;
    out.reserve(text.size() + 16);
    const qsizetype n = text.size();
    qsizetype i = 0;
    const auto skipBlanks = [&](qsizetype at) {
        while (at < n && (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t'))
            ++at;
        return at;
    };
    while (i < n) {
        const char c = text[i];
        if (c == '(') { // a literal string, to its balancing parenthesis
            qsizetype depth = 0, j = i;
            for (; j < n; ++j) {
                if (text[j] == '\\') {
                    ++j;
                } else if (text[j] == '(') {
                    ++depth;
                } else if (text[j] == ')' && --depth == 0) {
                    break;
                }
            }
            if (j >= n)
                return std::nullopt;
            out.append(text.sliced(i, j + 1 - i));
            i = j + 1;
        } else if (c == '<' && i + 1 < n && text[i + 1] == '<') { // a dictionary opens
            out.append("<<");
            i += 2;
        } else if (c == '<') { // a hex string
            const qsizetype j = text.indexOf('>', i);
            if (j < 0)
                return std::nullopt;
            out.append(text.sliced(i, j + 1 - i));
            i = j + 1;
        } else if (c == '/' || (isDigit(c) && (i == 0 || isDelimiter(text[i - 1])))) {
            // A name or a number, whole; a whole number may begin a reference.
            qsizetype j = i + 1;
            while (j < n && !isDelimiter(text[j]))
                ++j;
            const QByteArrayView token = text.sliced(i, j - i);
            if (c != '/') {
                // "number generation R"
                const qsizetype g = skipBlanks(j);
                qsizetype gEnd = g;
                while (gEnd < n && isDigit(text[gEnd]))
                    ++gEnd;
                const qsizetype r = skipBlanks(gEnd);
                const auto number = integer(token);
                if (number && g > j && gEnd > g && r > gEnd && r < n && text[r] == 'R'
                    && (r + 1 == n || isDelimiter(text[r + 1]))) {
                    const auto found = map.find(*number);
                    if (found == map.end() || text.sliced(g, gEnd - g) != "0")
                        return std::nullopt;
                    out.append(QByteArray::number(found->second));
                    out.append(text.sliced(j, r + 1 - j));
                    i = r + 1;
                    continue;
                }
            }
            out.append(token);
            i = j;
        } else {
            out.append(c);
            ++i;
        }
    }
    return out;
}

// The reference after `key` in a dictionary ("/Pages 3 0 R"), or 0.
qint64 referenceAfter(QByteArrayView text, QByteArrayView key)
{
    qsizetype at = text.indexOf(key);
    if (at < 0)
        return 0;
    at += key.size();
    qsizetype end = at;
    while (end < text.size() && (text[end] == ' ' || text[end] == '\n'))
        ++end;
    at = end;
    while (end < text.size() && isDigit(text[end]))
        ++end;
    const auto number = integer(text.sliced(at, end - at));
    if (!number || !text.sliced(end).startsWith(" 0 R"))
        return 0;
    return *number;
}

// The references of the array after `key` ("/Kids [6 0 R 13 0 R]").
std::optional<std::vector<qint64>> referencesAfter(QByteArrayView text, QByteArrayView key, qsizetype* open = nullptr,
                                                   qsizetype* close = nullptr)
{
    const qsizetype at = text.indexOf(key);
    const qsizetype start = at < 0 ? -1 : text.indexOf('[', at);
    const qsizetype end = start < 0 ? -1 : text.indexOf(']', start);
    if (end < 0)
        return std::nullopt;
    if (open)
        *open = start;
    if (close)
        *close = end;
    std::vector<qint64> found;
    const QList<QByteArray> words = text.sliced(start + 1, end - start - 1).toByteArray().simplified().split(' ');
    if (words.size() == 1 && words[0].isEmpty())
        return found;
    if (words.size() % 3 != 0)
        return std::nullopt;
    for (qsizetype w = 0; w < words.size(); w += 3) {
        const auto number = integer(words[w]);
        if (!number || words[w + 1] != "0" || words[w + 2] != "R")
            return std::nullopt;
        found.push_back(*number);
    }
    return found;
}

// The body of an object: what follows "N 0 obj\n".
std::optional<QByteArray> body(const Part& part, const Object& object)
{
    QByteArray bytes;
    if (!readAt(*part.device, object.offset, object.end - object.offset, bytes))
        return std::nullopt;
    const QByteArray head = QByteArray::number(object.number) + " 0 obj\n";
    if (!bytes.startsWith(head))
        return std::nullopt;
    return bytes.sliced(head.size());
}

// The table, the trailer and the page tree of a part.
std::optional<QString> read(Part& part)
{
    QIODevice& device = *part.device;
    const qint64 size = device.size();
    QByteArray tail;
    const qint64 tailAt = std::max<qint64>(0, size - 256);
    if (!readAt(device, tailAt, size - tailAt, tail))
        return unreadable;
    const qsizetype start = tail.lastIndexOf("startxref\n");
    if (start < 0)
        return unreadable;
    const qsizetype startEnd = tail.indexOf('\n', start + 10);
    if (startEnd < 0)
        return unreadable;
    const auto table = integer(QByteArrayView(tail).sliced(start + 10, startEnd - start - 10).trimmed());
    if (!table || *table <= 0 || *table >= size)
        return unreadable;
    QByteArray rest;
    if (!readAt(device, *table, size - *table, rest) || !rest.startsWith("xref\n"))
        return unreadable;
    const qsizetype countEnd = rest.indexOf('\n', 5);
    if (countEnd < 0)
        return unreadable;
    const QList<QByteArray> section = rest.mid(5, countEnd - 5).trimmed().split(' ');
    const auto count = section.size() == 2 && section[0] == "0" ? integer(section[1]) : std::nullopt;
    // Twenty bytes an entry, all of them there.
    if (!count || *count < 4 || *count > (rest.size() - countEnd - 1) / 20)
        return unreadable;
    for (qint64 n = 1; n < *count; ++n) {
        const QByteArrayView entry = QByteArrayView(rest).sliced(countEnd + 1 + n * 20, 20);
        const auto offset = integer(entry.first(10));
        if (!offset || entry.sliced(10, 7) != " 00000 " || entry[17] != 'n' || *offset >= *table)
            return unreadable;
        part.objects.push_back({n, *offset, 0});
    }
    std::sort(part.objects.begin(), part.objects.end(),
              [](const Object& a, const Object& b) { return a.offset < b.offset; });
    for (size_t k = 0; k < part.objects.size(); ++k) {
        part.objects[k].end = k + 1 < part.objects.size() ? part.objects[k + 1].offset : *table;
        if (part.objects[k].end <= part.objects[k].offset)
            return unreadable;
    }
    if (!readAt(device, 0, part.objects.front().offset, part.header))
        return unreadable;

    const qsizetype trailerAt = rest.indexOf("trailer\n", countEnd + 1 + *count * 20);
    const qsizetype trailerEnd = trailerAt < 0 ? -1 : rest.indexOf(">>", trailerAt);
    if (trailerEnd < 0)
        return unreadable;
    part.trailer = rest.sliced(trailerAt + 8, trailerEnd + 2 - trailerAt - 8);
    part.info = referenceAfter(part.trailer, "/Info");
    part.catalog = referenceAfter(part.trailer, "/Root");
    const auto objectNumbered = [&](qint64 number) -> const Object* {
        const auto found = std::find_if(part.objects.begin(), part.objects.end(),
                                        [&](const Object& o) { return o.number == number; });
        return found == part.objects.end() ? nullptr : &*found;
    };
    const Object* catalog = objectNumbered(part.catalog);
    const auto catalogBody = catalog ? body(part, *catalog) : std::nullopt;
    part.pages = catalogBody ? referenceAfter(*catalogBody, "/Pages") : 0;
    const Object* pages = objectNumbered(part.pages);
    const auto pagesBody = pages ? body(part, *pages) : std::nullopt;
    const auto kids = pagesBody ? referencesAfter(*pagesBody, "/Kids") : std::nullopt;
    if (!objectNumbered(part.info) || !kids)
        return unreadable;
    part.kids = *kids;
    return std::nullopt;
}

// A subset's tag from the number of its font descriptor: six capitals, one
// number one tag.
QByteArray tagFor(qint64 number)
{
    QByteArray tag(6, 'A');
    for (int i = 0; i < 6; ++i, number /= 26)
        tag[i] = char('A' + number % 26);
    return tag;
}

// "/FontName /ABCDEF+Name" of a font descriptor takes the tag for `number`.
void retag(QByteArray& text, qint64 number)
{
    if (!text.contains("/Type /FontDescriptor"))
        return;
    const qsizetype at = text.indexOf("/FontName /");
    if (at < 0)
        return;
    const qsizetype tag = at + 11;
    if (tag + 7 > text.size() || text[tag + 6] != '+')
        return;
    for (int i = 0; i < 6; ++i)
        if (text[tag + i] < 'A' || text[tag + i] > 'Z')
            return;
    text.replace(tag, 6, tagFor(number));
}

class Output {
public:
    explicit Output(QIODevice& out) : m_out(out) {}

    void write(QByteArrayView bytes)
    {
        if (m_ok && m_out.write(bytes.data(), bytes.size()) != bytes.size())
            m_ok = false;
        m_at += bytes.size();
    }
    qint64 at() const { return m_at; }
    bool ok() const { return m_ok; }

private:
    QIODevice& m_out;
    qint64 m_at = 0;
    bool m_ok = true;
};

} // namespace

std::optional<QString> join(std::span<QIODevice* const> devices, QIODevice& out)
{
    if (devices.empty())
        return unreadable;
    std::vector<Part> parts(devices.size());
    for (size_t k = 0; k < parts.size(); ++k) {
        parts[k].device = devices[k];
        if (auto refused = read(parts[k]))
            return refused;
    }
    // Part k holds every n-th page from page k.
    const size_t n = parts.size();
    size_t total = 0;
    for (const Part& part : parts)
        total += part.kids.size();
    for (size_t k = 0; k < n; ++k)
        if (parts[k].kids.size() != (total + n - 1 - k) / n)
            return unreadable;

    // Numbers in the order the objects go out; the page tree goes last.
    qint64 next = 1;
    for (size_t k = 0; k < n; ++k) {
        Part& part = parts[k];
        for (const Object& object : part.objects) {
            const bool own = object.number == part.info || object.number == part.catalog;
            if (object.number != part.pages && (k == 0 || !own))
                part.numbers[object.number] = next++;
        }
    }
    const qint64 pageTree = next++;
    for (Part& part : parts)
        part.numbers[part.pages] = pageTree;

    Output to(out);
    std::vector<qint64> offsets(size_t(next), 0);
    to.write(parts[0].header);
    for (Part& part : parts) {
        for (const Object& object : part.objects) {
            const auto number = part.numbers.find(object.number);
            if (object.number == part.pages || number == part.numbers.end())
                continue;
            const auto bytes = body(part, object);
            if (!bytes)
                return unreadable;
            // A stream's bytes pass as they are; only its dictionary is read.
            qsizetype textEnd = bytes->size();
            if (const qsizetype stream = bytes->indexOf(">>\nstream\n"); stream >= 0 && bytes->endsWith("endstream\nendobj\n"))
                textEnd = stream + 3;
            auto text = renumbered(QByteArrayView(*bytes).first(textEnd), part.numbers);
            if (!text)
                return unreadable;
            retag(*text, number->second);
            offsets[size_t(number->second)] = to.at();
            to.write(QByteArray::number(number->second) + " 0 obj\n");
            to.write(*text);
            to.write(QByteArrayView(*bytes).sliced(textEnd));
        }
    }

    // The first part's page tree, listing every page of the whole in turn.
    const Part& first = parts[0];
    const auto tree = std::find_if(first.objects.begin(), first.objects.end(),
                                   [&](const Object& o) { return o.number == first.pages; });
    const auto treeBody = body(first, *tree);
    auto treeText = treeBody ? renumbered(*treeBody, first.numbers) : std::nullopt;
    qsizetype open = 0, close = 0;
    const qsizetype count = treeText ? treeText->indexOf("/Count ") : -1;
    if (count < 0 || !referencesAfter(*treeText, "/Kids", &open, &close) || close > count)
        return unreadable;
    QByteArray kids = "\n";
    for (size_t page = 0; page < total; ++page) {
        const Part& part = parts[page % n];
        const auto number = part.numbers.find(part.kids[page / n]);
        if (number == part.numbers.end())
            return unreadable;
        kids += QByteArray::number(number->second) + " 0 R\n";
    }
    qsizetype countEnd = count + 7;
    while (countEnd < treeText->size() && isDigit(treeText->at(countEnd)))
        ++countEnd;
    treeText->replace(count + 7, countEnd - count - 7, QByteArray::number(qint64(total)));
    treeText->replace(open + 1, close - open - 1, kids);
    offsets[size_t(pageTree)] = to.at();
    to.write(QByteArray::number(pageTree) + " 0 obj\n");
    to.write(*treeText);

    // The table and the first part's trailer, of the new size.
    const qint64 table = to.at();
    to.write("xref\n0 " + QByteArray::number(next) + "\n0000000000 65535 f \n");
    for (qint64 number = 1; number < next; ++number)
        to.write(QByteArray::number(offsets[size_t(number)]).rightJustified(10, '0') + " 00000 n \n");
    auto trailer = renumbered(first.trailer, first.numbers);
    const qsizetype size = trailer ? trailer->indexOf("/Size ") : -1;
    if (size < 0)
        return unreadable;
    qsizetype sizeEnd = size + 6;
    while (sizeEnd < trailer->size() && isDigit(trailer->at(sizeEnd)))
        ++sizeEnd;
    trailer->replace(size + 6, sizeEnd - size - 6, QByteArray::number(next));
    to.write("trailer\n" + *trailer + "\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n");
    if (!to.ok())
        return QStringLiteral("The PDF couldn’t be written.");
    return std::nullopt;
}

} // namespace VodudAde::PdfJoin
