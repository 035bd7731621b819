// Excel workbooks. An input that starts with "PK" is read as a whole
// workbook; any other input is cut at NUL bytes into the workbook, shared
// strings, styles and sheet parts of a stored archive, so that the XML
// readers see the mutations instead of a checksum failure. Each part is
// also read by QXmlStreamReader: whatever it accepts, the workbook's own XML
// reader must accept with the same events.
#include "Import/XLSX.h"

#include "Import/tests/XmlOracle.h"
#include "Import/tests/ZipBuilder.h"

#include <cstddef>
#include <cstdint>

namespace {

void readAll(const QByteArray& workbook)
{
    using namespace VodudAde;
    const auto names = XLSX::sheetNames(workbook);
    if (!names)
        return;
    for (qsizetype i = 0; i < names->size() && i < 3; ++i) {
        const auto table = XLSX::table(workbook, i, QStringLiteral("fuzz.xlsx"));
        if (table) {
            for (const QStringList& row : table->rows) {
                if (row.size() != table->headers.size())
                    __builtin_trap();
            }
        }
    }
    const auto grid = XLSX::grid(workbook, 0);
    if (grid) {
        for (const QStringList& row : *grid) {
            if (row.size() != grid->first().size())
                __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace VodudAde::Testing;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (bytes.startsWith("PK")) {
        readAll(bytes);
        return 0;
    }
    const QList<QByteArray> parts = bytes.split('\0');
    static const char* const names[] = {"xl/workbook.xml", "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml",
                                        "xl/styles.xml", "xl/_rels/workbook.xml.rels"};
    QList<ZipMember> members;
    for (qsizetype i = 0; i < parts.size() && i < 5; ++i) {
        members.append(ZipMember(names[i], parts[i], 0));
        if (const auto expected = qtEvents(parts[i])) {
            const auto events = scannerEvents(parts[i]);
            if (!events || *events != *expected)
                __builtin_trap();
        }
    }
    readAll(buildZip(members));
    return 0;
}
