#include "Output/PdfJoin.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <charconv>
#include <future>
#include <limits>
#include <numeric>
#include <string_view>
#include <thread>
#include <vector>

namespace VodudAde::PdfJoin {

namespace {

// What a part looks like when it isn't what QPdfWriter writes.
const QString unreadable = QStringLiteral("A part of the PDF couldn’t be read back.");

// A part as far as the join needs it beside its file: what is per page
// (its page list) takes four bytes a page, and each object's place is read
// from its own table again when the part is copied.
struct Part {
    QIODevice* device = nullptr;
    QByteArray header;  // what comes before the first object
    qint64 table = 0;   // where its cross-reference table starts
    qint64 entries = 0; // where the table's entry for object 0 starts
    qint64 count = 0;   // objects 1 … count - 1, every one in use
    QByteArray trailer; // the trailer's dictionary
    qint64 info = 0, catalog = 0, pages = 0;
    std::vector<quint32> kids; // its page objects, in turn
    // Its objects keep their order in the whole, numbered from `first` on,
    // but for those left out: its page tree, and after the first part its
    // information and catalogue.
    qint64 first = 0;
    std::vector<qint64> left;
    qint64 pageTree = 0; // the whole's page tree
};

// The number in the whole of a part's object `number`, or none for an
// object left out or not there.
std::optional<qint64> numberInWhole(const Part& part, qint64 number)
{
    if (number == part.pages)
        return part.pageTree;
    if (number < 1 || number >= part.count)
        return std::nullopt;
    qint64 before = 0;
    for (const qint64 left : part.left) {
        if (left == number)
            return std::nullopt;
        before += left < number;
    }
    return part.first + number - 1 - before;
}

bool isDelimiter(char c)
{
    static constexpr auto delimiters = [] {
        std::array<bool, 256> is{};
        for (const char d : std::string_view(" \t\r\n\f()<>[]{}/%\0", 17))
            is[static_cast<unsigned char>(d)] = true;
        return is;
    }();
    return delimiters[static_cast<unsigned char>(c)];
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

// The "N 0 R" references of some part's text, each numbered as in the
// whole; strings, names and numbers that aren't references pass unchanged.
// None when a reference is to an object left out or not there, or a string
// doesn't end.
std::optional<QByteArray> renumbered(QByteArrayView text, const Part& part)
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
                    const auto found = numberInWhole(part, *number);
                    if (!found || text.sliced(g, gEnd - g) != "0")
                        return std::nullopt;
                    out.append(QByteArray::number(*found));
                    out.append(text.sliced(j, r + 1 - j));
                    i = r + 1;
                    continue;
                }
            }
            out.append(token);
            i = j;
        } else {
            // Up to where a string, a name or a number could begin.
            qsizetype j = i + 1;
            while (j < n && text[j] != '(' && text[j] != '<' && text[j] != '/'
                   && !(isDigit(text[j]) && isDelimiter(text[j - 1])))
                ++j;
            out.append(text.sliced(i, j - i));
            i = j;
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

// The references of the array after `key` ("/Kids [6 0 R 13 0 R]"), each
// below `below`.
std::optional<std::vector<quint32>> referencesAfter(QByteArrayView text, QByteArrayView key, qint64 below,
                                                    qsizetype* open = nullptr, qsizetype* close = nullptr)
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
    // Read word by word: a long document's list is hundreds of thousands.
    std::vector<quint32> found;
    const QByteArrayView list = text.sliced(start + 1, end - start - 1);
    qsizetype i = 0, word = 0;
    qint64 number = 0;
    while (true) {
        while (i < list.size() && (list[i] == ' ' || list[i] == '\n' || list[i] == '\r' || list[i] == '\t'))
            ++i;
        if (i == list.size())
            break;
        qsizetype j = i;
        while (j < list.size() && !(list[j] == ' ' || list[j] == '\n' || list[j] == '\r' || list[j] == '\t'))
            ++j;
        const QByteArrayView token = list.sliced(i, j - i);
        switch (word++ % 3) {
        case 0: {
            const auto read = integer(token);
            if (!read || *read >= below)
                return std::nullopt;
            number = *read;
            break;
        }
        case 1:
            if (token != "0")
                return std::nullopt;
            break;
        case 2:
            if (token != "R")
                return std::nullopt;
            found.push_back(quint32(number));
            break;
        }
        i = j;
    }
    if (word % 3 != 0)
        return std::nullopt;
    return found;
}

// Each object's place in a part by its number (none for 0), from the
// part's table, read a block at a time; none unless every entry is one of
// an object in use before the table.
std::optional<std::vector<quint32>> places(const Part& part)
{
    constexpr qint64 entrySize = 20, perBlock = 4096;
    std::vector<quint32> at(size_t(part.count), 0);
    QByteArray block;
    for (qint64 n = 1; n < part.count; n += perBlock) {
        const qint64 entries = std::min(perBlock, part.count - n);
        if (!readAt(*part.device, part.entries + n * entrySize, entries * entrySize, block))
            return std::nullopt;
        for (qint64 e = 0; e < entries; ++e) {
            const QByteArrayView entry = QByteArrayView(block).sliced(e * entrySize, entrySize);
            const auto offset = integer(entry.first(10));
            if (!offset || entry.sliced(10, 7) != " 00000 " || entry[17] != 'n' || *offset >= part.table)
                return std::nullopt;
            at[size_t(n + e)] = quint32(*offset);
        }
    }
    return at;
}

// The body of object `number`: what follows "N 0 obj\n" in `bytes`.
std::optional<QByteArrayView> body(QByteArrayView bytes, qint64 number)
{
    char head[32];
    const auto digits = std::to_chars(head, head + 20, number).ptr;
    const auto end = std::copy_n(" 0 obj\n", 7, digits);
    if (!bytes.startsWith(QByteArrayView(head, end - head)))
        return std::nullopt;
    return bytes.sliced(end - head);
}

// The body of object `number` of a part whose places are `at`: to where
// the next object in the file, or the table, starts.
std::optional<QByteArray> body(const Part& part, const std::vector<quint32>& at, qint64 number)
{
    if (number < 1 || number >= part.count)
        return std::nullopt;
    const qint64 from = at[size_t(number)];
    qint64 to = part.table;
    for (const quint32 offset : at)
        if (offset > from && offset < to)
            to = offset;
    QByteArray bytes;
    if (!readAt(*part.device, from, to - from, bytes))
        return std::nullopt;
    const auto found = body(bytes, number);
    return found ? std::optional(found->toByteArray()) : std::nullopt;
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
    // The places are kept in 32 bits, as QPdfWriter writes them.
    if (!table || *table <= 0 || *table >= size || *table > std::numeric_limits<quint32>::max())
        return unreadable;
    part.table = *table;
    QByteArray head;
    if (!readAt(device, *table, std::min<qint64>(64, size - *table), head) || !head.startsWith("xref\n"))
        return unreadable;
    const qsizetype countEnd = head.indexOf('\n', 5);
    if (countEnd < 0)
        return unreadable;
    const QList<QByteArray> section = head.mid(5, countEnd - 5).trimmed().split(' ');
    const auto count = section.size() == 2 && section[0] == "0" ? integer(section[1]) : std::nullopt;
    part.entries = *table + countEnd + 1;
    // Twenty bytes an entry, all of them there.
    if (!count || *count < 4 || *count > (size - part.entries) / 20)
        return unreadable;
    part.count = *count;
    const auto at = places(part);
    if (!at)
        return unreadable;
    const qint64 firstObject = *std::min_element(at->begin() + 1, at->end());
    if (!readAt(device, 0, firstObject, part.header))
        return unreadable;

    QByteArray rest;
    const qint64 restAt = part.entries + *count * 20;
    if (!readAt(device, restAt, size - restAt, rest) || !rest.startsWith("trailer\n"))
        return unreadable;
    const qsizetype trailerEnd = rest.indexOf(">>");
    if (trailerEnd < 0)
        return unreadable;
    part.trailer = rest.sliced(8, trailerEnd + 2 - 8);
    part.info = referenceAfter(part.trailer, "/Info");
    part.catalog = referenceAfter(part.trailer, "/Root");
    const auto catalogBody = body(part, *at, part.catalog);
    part.pages = catalogBody ? referenceAfter(*catalogBody, "/Pages") : 0;
    const auto pagesBody = body(part, *at, part.pages);
    auto kids = pagesBody ? referencesAfter(*pagesBody, "/Kids", part.count) : std::nullopt;
    if (part.info < 1 || part.info >= part.count || !kids)
        return unreadable;
    part.kids = std::move(*kids);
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

// A run of a part's objects, next to one another in its file, read
// whole and renumbered by a thread of its own: renumbering is most of a
// join's time, and a million-page document has millions of objects.
struct Run {
    QByteArray bytes;       // the objects as the part has them
    qint64 from = 0;        // where `bytes` starts in the part
    std::vector<qint64> at; // where each object starts in the part, then where the run ends
    std::vector<quint32> numbers;
    // What each object becomes: its number in the whole (none when it is
    // left out), where its renumbered text ends in `texts`, and what follows
    // the text unchanged (a stream's bytes), in `bytes`.
    struct Object {
        qint64 whole = 0;
        qsizetype textEnd = 0;
        QByteArrayView rest;
    };
    QByteArray texts;
    std::vector<Object> objects;
};

// Renumbers a run's objects; false when one isn't what QPdfWriter writes.
bool renumberRun(Run& run, const Part& part)
{
    for (size_t i = 0; i < run.numbers.size(); ++i) {
        const qint64 number = run.numbers[i];
        const QByteArrayView bytes =
            QByteArrayView(run.bytes).sliced(run.at[i] - run.from, run.at[i + 1] - run.at[i]);
        const auto found = body(bytes, number);
        if (!found)
            return false;
        const auto whole = numberInWhole(part, number);
        if (!whole || *whole == part.pageTree)
            continue;
        // A stream's bytes pass as they are; only its dictionary is read.
        qsizetype textEnd = found->size();
        if (const qsizetype stream = found->indexOf(">>\nstream\n");
            stream >= 0 && found->endsWith("endstream\nendobj\n"))
            textEnd = stream + 3;
        auto text = renumbered(found->first(textEnd), part);
        if (!text)
            return false;
        retag(*text, *whole);
        run.texts.append(*text);
        run.objects.push_back({*whole, run.texts.size(), found->sliced(textEnd)});
    }
    return true;
}

// The joined document on its way out, in blocks: most objects are a few
// dozen bytes, and a write each would cost more than copying them.
class Output {
public:
    explicit Output(QIODevice& out) : m_out(out) { m_block.reserve(blockSize); }

    void write(QByteArrayView bytes)
    {
        if (bytes.size() >= blockSize) { // a picture's stream: not copied again
            flush();
            if (m_ok && m_out.write(bytes.data(), bytes.size()) != bytes.size())
                m_ok = false;
            m_at += bytes.size();
            return;
        }
        m_block.append(bytes);
        m_at += bytes.size();
        if (m_block.size() >= blockSize)
            flush();
    }
    // "N 0 obj\n", "N 0 R\n", a table entry: a number and what follows it.
    void write(qint64 number, QByteArrayView after, int width = 0)
    {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        if (const int pad = width - int(end - digits); pad > 0) {
            m_block.append(pad, '0');
            m_at += pad;
        }
        write(QByteArrayView(digits, end - digits));
        write(after);
    }
    qint64 at() const { return m_at; }
    // Whether everything written went out.
    bool finish()
    {
        flush();
        return m_ok;
    }

private:
    static constexpr qsizetype blockSize = 1 << 16;

    void flush()
    {
        if (m_ok && m_out.write(m_block.constData(), m_block.size()) != m_block.size())
            m_ok = false;
        m_block.resize(0); // its room kept for the next block
    }

    QIODevice& m_out;
    QByteArray m_block;
    qint64 m_at = 0;
    bool m_ok = true;
};

// Page p of the whole is writer writerOf[p]'s next, or without writerOf
// writer p mod w's.
std::optional<QString> joined(std::span<const std::vector<QIODevice*>> writers,
                              std::optional<std::span<const quint8>> writerOf, QIODevice& out)
{
    // The parts writer by writer, each writer's in turn.
    const size_t w = writers.size();
    std::vector<Part> parts;
    std::vector<size_t> writersFirst; // each writer's first part
    for (const auto& devices : writers) {
        if (devices.empty())
            return unreadable;
        writersFirst.push_back(parts.size());
        for (QIODevice* device : devices) {
            parts.push_back({});
            parts.back().device = device;
            if (auto refused = read(parts.back()))
                return refused;
        }
    }
    if (parts.empty())
        return unreadable;
    writersFirst.push_back(parts.size());
    // Each writer holds as many pages as the whole says it wrote.
    const size_t n = parts.size();
    size_t total = 0;
    for (const Part& part : parts)
        total += part.kids.size();
    std::vector<quint8> inTurn;
    if (!writerOf) {
        if (w > 256)
            return unreadable;
        inTurn.reserve(total);
        for (size_t page = 0; page < total; ++page)
            inTurn.push_back(quint8(page % w));
        writerOf = inTurn;
    }
    if (writerOf->size() != total)
        return unreadable;
    std::vector<size_t> written(w, 0);
    for (const quint8 k : *writerOf) {
        if (k >= w)
            return unreadable;
        ++written[k];
    }
    for (size_t k = 0; k < w; ++k) {
        size_t pages = 0;
        for (size_t p = writersFirst[k]; p < writersFirst[k + 1]; ++p)
            pages += parts[p].kids.size();
        if (pages != written[k])
            return unreadable;
    }

    // Each part's objects in turn, the page tree last.
    qint64 next = 1;
    for (size_t k = 0; k < n; ++k) {
        Part& part = parts[k];
        part.left = {part.pages};
        if (k > 0)
            part.left.insert(part.left.end(), {part.info, part.catalog});
        std::sort(part.left.begin(), part.left.end());
        if (std::adjacent_find(part.left.begin(), part.left.end()) != part.left.end()
            || std::ranges::any_of(part.left, [&](qint64 number) { return number < 1 || number >= part.count; }))
            return unreadable;
        part.first = next;
        next += part.count - 1 - qint64(part.left.size());
    }
    const qint64 pageTree = next++;
    for (Part& part : parts)
        part.pageTree = pageTree;

    // Where each object went, from where its part began: four bytes an
    // object, where a whole offset would take eight.
    Output to(out);
    constexpr qint64 runBytes = 1 << 17;
    const int threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 6u));
    std::vector<quint32> placed(size_t(next), 0);
    std::vector<qint64> partAt(n, 0);
    to.write(parts[0].header);
    for (size_t k = 0; k < n; ++k) {
        Part& part = parts[k];
        partAt[k] = to.at();
        const auto at = places(part);
        if (!at)
            return unreadable;
        // Its objects in the order of the file.
        std::vector<quint32> order(size_t(part.count - 1));
        std::iota(order.begin(), order.end(), 1);
        std::sort(order.begin(), order.end(), [&](quint32 a, quint32 b) { return (*at)[a] < (*at)[b]; });
        if ((*at)[order.front()] != quint32(part.header.size()))
            return unreadable;
        if (!part.device->seek((*at)[order.front()]))
            return unreadable;
        // Runs of about runBytes, as many at a time as there are threads
        // to renumber them, written in turn.
        for (size_t i = 0; i < order.size();) {
            std::vector<Run> runs;
            while (runs.size() < size_t(threads) && i < order.size()) {
                Run& run = runs.emplace_back();
                run.from = (*at)[order[i]];
                qint64 runEnd = run.from;
                while (i < order.size() && (run.numbers.empty() || runEnd - run.from < runBytes)) {
                    const qint64 number = order[i];
                    const qint64 end = i + 1 < order.size() ? qint64((*at)[order[i + 1]]) : part.table;
                    if (end <= (*at)[size_t(number)])
                        return unreadable;
                    run.numbers.push_back(quint32(number));
                    run.at.push_back(runEnd);
                    runEnd = end;
                    ++i;
                }
                run.at.push_back(runEnd);
                run.bytes.resize(runEnd - run.from);
                if (part.device->read(run.bytes.data(), run.bytes.size()) != run.bytes.size())
                    return unreadable;
            }
            std::vector<std::future<bool>> renumbering;
            for (size_t r = 1; r < runs.size(); ++r)
                renumbering.push_back(std::async(std::launch::async, renumberRun, std::ref(runs[r]), std::cref(part)));
            bool ok = renumberRun(runs.front(), part);
            for (auto& done : renumbering)
                ok = done.get() && ok;
            if (!ok)
                return unreadable;
            for (const Run& run : runs) {
                qsizetype text = 0;
                for (const Run::Object& object : run.objects) {
                    if (to.at() - partAt[k] > qint64(std::numeric_limits<quint32>::max()))
                        return QStringLiteral("The PDF is too large to be written.");
                    placed[size_t(object.whole)] = quint32(to.at() - partAt[k]);
                    to.write(object.whole, " 0 obj\n");
                    to.write(QByteArrayView(run.texts).sliced(text, object.textEnd - text));
                    to.write(object.rest);
                    text = object.textEnd;
                }
            }
        }
    }

    // The first part's page tree, listing every page of the whole in turn.
    Part& first = parts[0];
    const auto firstAt = places(first);
    const auto treeBody = firstAt ? body(first, *firstAt, first.pages) : std::nullopt;
    auto treeText = treeBody ? renumbered(*treeBody, first) : std::nullopt;
    qsizetype open = 0, close = 0;
    const qsizetype count = treeText ? treeText->indexOf("/Count ") : -1;
    if (count < 0 || !referencesAfter(*treeText, "/Kids", next, &open, &close) || close > count)
        return unreadable;
    qsizetype countEnd = count + 7;
    while (countEnd < treeText->size() && isDigit(treeText->at(countEnd)))
        ++countEnd;
    treeText->replace(count + 7, countEnd - count - 7, QByteArray::number(qint64(total)));
    const qint64 treeAt = to.at();
    to.write(pageTree, " 0 obj\n");
    to.write(QByteArrayView(*treeText).first(open + 1));
    to.write("\n");
    // Where each writer's next page is: its part, and the page in it.
    std::vector<std::pair<size_t, size_t>> at;
    for (size_t k = 0; k < w; ++k)
        at.push_back({writersFirst[k], 0});
    for (size_t page = 0; page < total; ++page) {
        auto& [p, kid] = at[(*writerOf)[page]];
        while (kid == parts[p].kids.size()) {
            ++p;
            kid = 0;
        }
        const auto number = numberInWhole(parts[p], parts[p].kids[kid++]);
        if (!number || *number == pageTree)
            return unreadable;
        to.write(*number, " 0 R\n");
    }
    to.write(QByteArrayView(*treeText).sliced(close));

    // The table and the first part's trailer, of the new size.
    const qint64 table = to.at();
    to.write("xref\n0 " + QByteArray::number(next) + "\n0000000000 65535 f \n");
    size_t k = 0;
    for (qint64 number = 1; number < next; ++number) {
        while (k + 1 < n && number >= parts[k + 1].first)
            ++k;
        const qint64 offset = number == pageTree ? treeAt : partAt[k] + placed[size_t(number)];
        if (offset > 9'999'999'999)
            return QStringLiteral("The PDF is too large to be written.");
        to.write(offset, " 00000 n \n", 10);
    }
    auto trailer = renumbered(first.trailer, first);
    const qsizetype size = trailer ? trailer->indexOf("/Size ") : -1;
    if (size < 0)
        return unreadable;
    qsizetype sizeEnd = size + 6;
    while (sizeEnd < trailer->size() && isDigit(trailer->at(sizeEnd)))
        ++sizeEnd;
    trailer->replace(size + 6, sizeEnd - size - 6, QByteArray::number(next));
    to.write("trailer\n" + *trailer + "\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n");
    if (!to.finish())
        return QStringLiteral("The PDF couldn’t be written.");
    return std::nullopt;
}

} // namespace

std::optional<QString> join(std::span<QIODevice* const> devices, QIODevice& out)
{
    std::vector<std::vector<QIODevice*>> writers;
    for (QIODevice* device : devices)
        writers.push_back({device});
    return join(writers, out);
}

std::optional<QString> join(std::span<const std::vector<QIODevice*>> writers, QIODevice& out)
{
    return joined(writers, std::nullopt, out);
}

std::optional<QString> join(std::span<const std::vector<QIODevice*>> writers, std::span<const quint8> writerOf,
                            QIODevice& out)
{
    return joined(writers, writerOf, out);
}

} // namespace VodudAde::PdfJoin
