/*
 * Writes PDFs as text in memory. A generator supplies page content and extra objects, onePage puts
 * the catalog, page tree and page before them, and document joins the list and works out byte
 * offsets; the page tree case calls document directly. An object's number is its place in that
 * list, so the references spelled out in the generators depend on its order.
 */
#include "HostilePdfs.h"

#include "TestSupport/Shipping/LabelPdfs.h"

#include <QString>

namespace VodudAde::HostilePdfs {

namespace {

// /Length counts the data alone: the line break before endstream lies outside it.
QByteArray stream(const QByteArray& dictionary, const QByteArray& data)
{
    return "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// Objects numbered from 1, with a cross-reference table that fits them.
QByteArray document(const QList<QByteArray>& objects)
{
    QByteArray out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Taken before the object's number is appended, so the offset points at it: 15 for the
        // first, after the two header lines.
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // An entry must be exactly 20 bytes, hence the zero padding and the space before the line
    // break: readers find entry n by multiplying.
    for (qsizetype offset : offsets)
        out += QString::asprintf("%010lld 00000 n \n", (long long)offset).toLatin1();
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

QByteArray repeated(const QByteArray& piece, int times)
{
    QByteArray out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Form i is object 4 + i and draws object 5 + i as its own /F, up to 50,003, so no object repeats
// and a search for cycles doesn't cut the chain short. The last form fills a square instead.
QByteArray nestedForms()
{
    constexpr int depth = 50'000;
    QList<QByteArray> forms;
    for (int i = 0; i < depth; ++i) {
        const int self = 4 + i;
        const QByteArray inner = i + 1 < depth ? "/XObject << /F " + QByteArray::number(self + 1) + " 0 R >>" : "";
        forms << stream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources << " + inner + " >>",
                        i + 1 < depth ? "/F Do" : "0 0 10 10 re f");
    }
    return onePage("/F Do", "/XObject << /F 4 0 R >>", forms);
}

// Object 5 refers to itself both by /UseCMap and by usecmap in its text, and the font takes it as
// /Encoding and /ToUnicode.
QByteArray selfCMap()
{
    const QByteArray cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /Self def "
                            "/Self usecmap 1 begincodespacerange <00> <FF> endcodespacerange endcmap "
                            "CMapName currentdict /CMap defineresource pop end end";
    return onePage("BT /F1 24 Tf 72 700 Td (Label 12345) Tj ET", "/Font << /F1 4 0 R >>",
                   {"<< /Type /Font /Subtype /Type0 /BaseFont /Helvetica /Encoding 5 0 R /DescendantFonts [6 0 R] "
                    "/ToUnicode 5 0 R >>",
                    stream("/Type /CMap /CMapName /Self /UseCMap 5 0 R", cmap),
                    "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Helvetica /CIDSystemInfo << /Registry (Adobe) "
                    "/Ordering (Identity) /Supplement 0 >> >>"});
}

QByteArray unbalancedQ()
{
    return onePage(repeated("q ", 1'000'000) + "0 0 10 10 re f", "");
}

QByteArray millionPoints()
{
    QByteArray path = "1 w 0 0 m\n";
    // The remainders keep the points on the page: i = 700 gives 88 148. The single S at the end
    // makes them all one path.
    for (int i = 0; i < 1'000'000; ++i)
        path += QByteArray::number(i % 612) + ' ' + QByteArray::number((i * 7) % 792) + " l\n";
    return onePage(path + "S", "");
}

QByteArray hundredThousandKids()
{
    constexpr int kids = 100'000;
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    QByteArray list;
    for (int i = 0; i < kids; ++i)
        list += QByteArray::number(3 + i) + " 0 R ";
    objects << "<< /Type /Pages /Count " + QByteArray::number(kids) + " /Kids [" + list + "] >>";
    for (int i = 0; i < kids; ++i)
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>";
    return document(objects);
}

// Declares 10,000,000,000 bytes of samples, more than 32 bits can count, but carries 4,096.
QByteArray hugeImage()
{
    return onePage("q 612 0 0 792 0 0 cm /Im Do Q", "/XObject << /Im 4 0 R >>",
                   {stream("/Type /XObject /Subtype /Image /Width 100000 /Height 100000 /BitsPerComponent 8 "
                           "/ColorSpace /DeviceGray",
                           repeated("\x80", 4096))});
}

// Both dash lengths are 0, so stepping through the pattern never advances along the line.
QByteArray zeroDash()
{
    return onePage("[0 0] 0 d 0.1 w 0 0 m 612 792 l 0 792 m 612 0 l S", "");
}

QByteArray hugeJpx()
{
    return onePage("q 612 0 0 792 0 0 cm /Im Do Q", "/XObject << /Im 4 0 R >>",
                   {stream("/Type /XObject /Subtype /Image /Width 100000 /Height 100000 /BitsPerComponent 8 "
                           "/ColorSpace /DeviceCMYK /Filter /JPXDecode",
                           LabelPdfs::endlessJpx())});
}

// Each line has its own S, so these are separate strokes, unlike the single path of millionPoints.
QByteArray manyLines()
{
    QByteArray lines = "0.5 w\n";
    for (int i = 0; i < 400'000; ++i) {
        const int x = (i * 37) % 600, y = (i * 91) % 780;
        lines += QByteArray::number(x) + ' ' + QByteArray::number(y) + " m " + QByteArray::number(x + 9) + ' ' +
                 QByteArray::number(y + 5) + " l S\n";
    }
    return onePage(lines, "");
}

} // namespace

// The content stream goes last, so its number follows from the extras: with three it is 7.
// `resources` lands inside << >>, so it is given as bare entries.
QByteArray onePage(const QByteArray& content, const QByteArray& resources, const QList<QByteArray>& objects)
{
    QList<QByteArray> all{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << " + resources + " >> /Contents " +
            QByteArray::number(4 + objects.size()) + " 0 R >>",
    };
    all += objects;
    all << stream("", content);
    return document(all);
}

QList<Case> all()
{
    return {
        {"nested-forms", nestedForms},     {"self-cmap", selfCMap},       {"unbalanced-q", unbalancedQ},
        {"million-points", millionPoints}, {"page-tree", hundredThousandKids}, {"huge-image", hugeImage},
        {"zero-dash", zeroDash},           {"huge-jpx", hugeJpx},         {"many-lines", manyLines},
    };
}

} // namespace VodudAde::HostilePdfs
