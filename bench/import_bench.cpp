// Reading a 100,000-row, 10-column table as delimited text (about 10 MB)
// and as a workbook of the same data with shared strings. Before the timed
// runs, the peak memory of one workbook read is measured against the size
// of the table it produces.
#include "Import/CSV.h"
#include "Import/XLSX.h"

#include <QByteArray>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <malloc.h>
#include <zlib.h>

using namespace VodudAde;

namespace {

// Data rows only, without the header row. Both generators and both row checks use it.
constexpr int rowCount = 100000;
// The order must match the cells built in rowCells, which are placed by position.
const char* const headers[10] = {"SKU", "Name", "Colour", "Size", "Price", "Qty", "Barcode", "Added", "Location", "Note"};
const char* const colours[8] = {"Red", "Green", "Blue", "Black", "White", "Grey", "Navy", "Teal"};
const char* const sizes[5] = {"XS", "S", "M", "L", "XL"};

// Row r's cells; numeric cells are marked so the workbook stores them as numbers.
QStringList rowCells(int r, bool* numeric)
{
    // Each cell depends on r alone, so the text and the workbook hold the same data on every run.
    // Row 7 gives SKU-0000007, Widget 7, Teal, M, 1.06, 7, 0400000000049, 2024-08-08, Aisle 7 Bin
    // 7 and Note 7 of the stock take.
    QStringList cells;
    cells << QStringLiteral("SKU-%1").arg(r, 7, 10, QLatin1Char('0'))
          << QStringLiteral("Widget %1").arg(r % 1000)
          << QString::fromLatin1(colours[r % 8])
          << QString::fromLatin1(sizes[r % 5])
          << QString::number((r % 5000) / 100.0 + 0.99, 'f', 2)
          << QString::number(r % 37)
          << QStringLiteral("0%1").arg(400000000000LL + r * 7LL)
          << QStringLiteral("2024-%1-%2").arg(r % 12 + 1, 2, 10, QLatin1Char('0')).arg(r % 28 + 1, 2, 10, QLatin1Char('0'))
          << QStringLiteral("Aisle %1 Bin %2").arg(r % 40).arg(r % 9)
          << QStringLiteral("Note %1 of the stock take").arg(r % 300);
    // Columns 4 and 5 are Price and Qty. Barcode stays text, since stored as a number it would
    // lose its leading zero.
    for (int c = 0; c < 10; ++c)
        numeric[c] = (c == 4 || c == 5);
    return cells;
}

// Cells are joined without quoting, which holds only while no header or cell contains a comma, a
// quote or a line break. Keep that in mind when changing rowCells.
QByteArray makeCSV()
{
    QString text;
    text.reserve(11'000'000);
    for (int c = 0; c < 10; ++c)
        text += QString::fromLatin1(headers[c]) + (c < 9 ? u',' : u'\n');
    bool numeric[10];
    for (int r = 0; r < rowCount; ++r) {
        const QStringList cells = rowCells(r, numeric);
        text += cells.join(u',');
        text += u'\n';
    }
    return text.toUtf8();
}

// Compresses in a single call: the output buffer is sized by deflateBound for the whole input, so
// Z_FINISH can complete without a loop. Lengths pass through zlib's 32-bit uInt, so one member
// must stay below 4 GiB.
QByteArray deflateRaw(const QByteArray& input)
{
    z_stream s{};
    // The negative window size asks for a bare DEFLATE stream without zlib's header and checksum,
    // which is the form a ZIP member holds.
    deflateInit2(&s, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&s, uLong(input.size()))), '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    s.avail_in = uInt(input.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    // Cuts the buffer from the upper bound to the bytes really written; total_out has to be read
    // before deflateEnd.
    out.resize(qsizetype(s.total_out));
    deflateEnd(&s);
    return out;
}

// Appends the low bytes of value, lowest first, as ZIP wants its numbers: 0x04034b50 in 4 bytes
// becomes 50 4B 03 04, the "PK" mark. Higher bytes that do not fit are dropped.
void put(QByteArray& out, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

// A minimal ZIP writer: DEFLATE members, no data descriptors.
QByteArray zip(const QList<std::pair<QByteArray, QByteArray>>& members)
{
    QByteArray out;
    // Grows alongside the members and is appended after the last of them, since ZIP keeps its
    // central directory at the end.
    QByteArray directory;
    for (const auto& [name, content] : members) {
        const QByteArray data = deflateRaw(content);
        // ZIP checks the unpacked bytes, so this is taken over content and not over the compressed
        // data.
        const quint32 crc = quint32(::crc32(0, reinterpret_cast<const Bytef*>(content.constData()), uInt(content.size())));
        // Must be taken before the local header is written, as the directory entry points at that
        // header's first byte.
        const quint64 offset = quint64(out.size());
        put(out, 0x04034b50, 4);
        put(out, 20, 2);
        put(out, 0, 2);
        // Method 8 is DEFLATE, matching what deflateRaw produces.
        put(out, 8, 2);
        put(out, 0, 4);
        put(out, crc, 4);
        // The data is already compressed by now, so both sizes can stand in the header ahead of
        // it.
        put(out, quint64(data.size()), 4);
        put(out, quint64(content.size()), 4);
        put(out, quint64(name.size()), 2);
        put(out, 0, 2);
        out += name;
        out += data;
        // The directory entry repeats the local header's checksum, sizes and name length; the
        // values must agree in both places.
        put(directory, 0x02014b50, 4);
        put(directory, 20, 2);
        put(directory, 20, 2);
        put(directory, 0, 2);
        put(directory, 8, 2);
        put(directory, 0, 4);
        put(directory, crc, 4);
        put(directory, quint64(data.size()), 4);
        put(directory, quint64(content.size()), 4);
        put(directory, quint64(name.size()), 2);
        put(directory, 0, 12); // extra and comment lengths, disk, attributes
        put(directory, offset, 4);
        directory += name;
    }
    // Taken before the directory is appended, so it is the position where the directory starts.
    const quint64 directoryOffset = quint64(out.size());
    out += directory;
    put(out, 0x06054b50, 4);
    put(out, 0, 4);
    // Written twice because the end record holds the entries on this disk and the entries in
    // total, which are equal in a single-disk archive.
    put(out, quint64(members.size()), 2);
    put(out, quint64(members.size()), 2);
    put(out, quint64(directory.size()), 4);
    put(out, directoryOffset, 4);
    put(out, 0, 2);
    return out;
}

QByteArray escapeXml(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

// Works for the 26 single-letter columns only: 0 gives A and 9 gives J, the last one used here.
QByteArray columnName(int c)
{
    return QByteArray(1, char('A' + c));
}

// The sheet has to be written before the shared strings, because writing its text cells is what
// fills the string list.
QByteArray makeWorkbook()
{
    QHash<QString, int> index;
    QStringList strings;
    // Returns a string's position in the list, adding it on first sight. The ten headers take 0 to
    // 9, row 0's "Red" then gets 12, and row 8 finds 12 again, so each distinct text is stored
    // once.
    auto shared = [&](const QString& s) {
        auto it = index.find(s);
        if (it == index.end()) {
            // The size before the append is the new string's own position, which keeps index and
            // strings in step.
            it = index.insert(s, int(strings.size()));
            strings.append(s);
        }
        return *it;
    };
    QByteArray sheet = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                       R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
    sheet.reserve(40'000'000);
    // Takes a row number counted from 1, as sheets do. Numeric cells carry their value in place,
    // while text cells are marked t="s" and carry a position in the shared strings.
    auto row = [&](int r, const QStringList& cells, const bool* numeric) {
        const QByteArray number = QByteArray::number(r);
        sheet += "<row r=\"" + number + "\">";
        for (int c = 0; c < 10; ++c) {
            const QByteArray ref = columnName(c) + number;
            if (numeric[c])
                sheet += "<c r=\"" + ref + "\"><v>" + cells[c].toLatin1() + "</v></c>";
            else
                sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + QByteArray::number(shared(cells[c])) + "</v></c>";
        }
        sheet += "</row>";
    };
    QStringList head;
    for (const char* h : headers)
        head << QString::fromLatin1(h);
    // All false, so the header cells are stored as shared strings.
    const bool allText[10] = {};
    row(1, head, allText);
    bool numeric[10];
    for (int r = 0; r < rowCount; ++r) {
        const QStringList cells = rowCells(r, numeric);
        // Sheet row 1 is the header, so data row 0 goes to row 2 and the last, 99,999, to row
        // 100,001.
        row(r + 2, cells, numeric);
    }
    sheet += "</sheetData></worksheet>";

    QByteArray sst = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
    // The order of the list must be kept, since cells refer to strings by position alone.
    for (const QString& s : strings)
        sst += "<si><t>" + escapeXml(s) + "</t></si>";
    sst += "</sst>";

    // The parts refer to each other: the workbook names its sheet by rId1, and the relationships
    // part maps rId1 to worksheets/sheet1.xml. Rename one and the other must follow.
    return zip({
        {"[Content_Types].xml", R"(<?xml version="1.0" encoding="UTF-8"?><Types/>)"},
        {"xl/workbook.xml", R"(<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Stock" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels", R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)"},
        {"xl/worksheets/sheet1.xml", sheet},
        {"xl/sharedStrings.xml", sst},
        {"xl/styles.xml", R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet><cellXfs count="1"><xf numFmtId="0"/></cellXfs></styleSheet>)"},
    });
}

// Built on the first call and kept for the whole run. The benchmark fetches it before its loop, so
// the building is not timed.
const QByteArray& csvData()
{
    static const QByteArray data = makeCSV();
    return data;
}

const QByteArray& workbookData()
{
    static const QByteArray data = makeWorkbook();
    return data;
}

// Expects the field with its colon and cuts exactly that much off: "VmRSS:   20480 kB" leaves
// "20480 kB", whose first part is the result. Gives -1 if the file or the field cannot be read.
qint64 statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(strlen(field))).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Peak resident memory of one workbook read above what was resident before
// it, against the heap bytes the resulting table holds.
void measureWorkbookMemory()
{
    // Builds the workbook here, ahead of the baseline, so neither its bytes nor the work of making
    // it count as growth.
    const QByteArray& data = workbookData();
    // Gives freed heap back to the system first. Left resident, it would raise the baseline and
    // could be reused by the read, making the growth look smaller.
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    const bool reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
    // QFile buffers the byte, so closing is what sends it and restarts the peak before the read.
    clear.close();
    const qint64 before = statusKiB("VmRSS:");
    const size_t heapBefore = mallinfo2().uordblks;
    const auto table = XLSX::table(data, 0, QStringLiteral("stock.xlsx"));
    // Taken while the table is still alive, so the difference is what the table holds and not what
    // the read used on the way.
    const size_t heapAfter = mallinfo2().uordblks;
    const qint64 peak = statusKiB("VmHWM:");
    if (!table) {
        std::fprintf(stderr, "workbook read failed: %s\n", qPrintable(XLSX::message(table.error())));
        return;
    }
    const double tableMiB = double(heapAfter - heapBefore) / (1024.0 * 1024.0);
    // The readings are in KiB: a peak of 256,000 over a baseline of 153,600 is a growth of 100
    // MiB.
    const double peakMiB = double(peak - before) / 1024.0;
    std::printf("workbook: %.1f MiB compressed, %lld rows x %lld columns\n", data.size() / (1024.0 * 1024.0),
                qint64(table->rows.size()), qint64(table->headers.size()));
    std::printf("workbook read: peak resident growth %.1f MiB%s, table holds %.1f MiB of heap, ratio %.2f\n",
                peakMiB, reset ? "" : " (peak counter not reset)", tableMiB, peakMiB / tableMiB);
    // The first use of the delimited text, placed after the measurement so that building it cannot
    // touch the peak.
    std::printf("delimited text: %.1f MiB\n", csvData().size() / (1024.0 * 1024.0));
    std::fflush(stdout);
}

void BM_ReadCSV(benchmark::State& state)
{
    const QByteArray& data = csvData();
    for (auto _ : state) {
        auto table = CSV::table(data, QStringLiteral("stock.csv"));
        benchmark::DoNotOptimize(table);
        if (!table || table->rows.size() != rowCount)
            state.SkipWithError("wrong row count");
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_ReadCSV)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_ReadWorkbook(benchmark::State& state)
{
    const QByteArray& data = workbookData();
    for (auto _ : state) {
        auto table = XLSX::table(data, 0, QStringLiteral("stock.xlsx"));
        benchmark::DoNotOptimize(table);
        // A sheet holds at most 100,000 rows: with its header row, the last
        // of the 100,000 data rows lies beyond and is left out.
        if (!table || table->rows.size() != rowCount - 1)
            state.SkipWithError("workbook read failed");
    }
    // Counts the compressed workbook, so this rate does not compare directly with the delimited
    // text's, which counts plain bytes.
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_ReadWorkbook)->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

int main(int argc, char** argv)
{
    // Runs before the benchmarks so that their allocations do not disturb the memory figures.
    measureWorkbookMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
