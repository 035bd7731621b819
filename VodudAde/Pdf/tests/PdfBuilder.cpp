/*
 * Assembles small PDF files from object texts in a list where object n sits at index n - 1, the
 * first two places being kept for the catalog and the page tree root. build() fills those two if
 * they are still empty and lays everything out with a cross-reference table of real byte offsets.
 * written() sends that result through qpdf's writer, with encryption if asked, and appendUpdate()
 * adds an incremental update to finished bytes. parse() opens bytes in memory, while runTool()
 * gives them to an outside program as a temporary file, which is how qpdfChecks() gets its
 * verdict.
 */
#include "PdfBuilder.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdio>

namespace VodudAde::Testing {

// Empty texts hold the places of objects 1 and 2, so the first object added is number 3.
PdfBuilder::PdfBuilder()
{
    objects = {QByteArray(), QByteArray()};
}

int PdfBuilder::add(const QByteArray& text)
{
    objects.append(text);
    return int(objects.size());
}

// /Length counts the data alone; the line break before endstream is not part of it.
int PdfBuilder::addStream(const QByteArray& data, const QByteArray& entries)
{
    return add("<<" + entries + "/Length " + QByteArray::number(data.size()) + ">>stream\n" + data + "\nendstream");
}

// The content stream is added first because the page has to name its number. One call thus uses
// two numbers, and the page's own is returned.
int PdfBuilder::addPage(const QByteArray& content, const QByteArray& resources, const QByteArray& extra,
                        const QByteArray& mediaBox)
{
    const int stream = addStream(content);
    const int page = add("<</Type/Page/Parent 2 0 R/MediaBox" + mediaBox + "/Resources<<" + resources + ">>" + extra +
                         "/Contents " + ref(stream) + ">>");
    pages.append(page);
    return page;
}

// The text is taken as it is, so it must bring its own /Type and /Parent. The page is still
// counted in the generated /Kids.
int PdfBuilder::addPageObject(const QByteArray& text)
{
    const int page = add(text);
    pages.append(page);
    return page;
}

namespace {

QByteArray objectsFile(const QList<QByteArray>& objects, const QByteArray& trailer)
{
    QByteArray out = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Taken before the object is written, so it points at the object's number, as the table
        // requires.
        offsets.append(out.size());
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // One entry more than there are objects, because the table begins with entry 0, the head of
    // the free list.
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Table entries have a fixed size of 20 bytes: ten digits and the ten characters after them.
    // Readers may compute an entry's position from this, so the space before the line break
    // matters.
    for (qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer<</Size " + QByteArray::number(objects.size() + 1) + "/Root 1 0 R" + trailer + ">>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

} // namespace

QByteArray PdfBuilder::build() const
{
    // Works on a copy, so the builder keeps its empty places, and pages added later appear in the
    // next build.
    QList<QByteArray> all = objects;
    QByteArrayList kids;
    for (int page : pages)
        kids.append(ref(page));
    // catalogExtra goes into the generated catalog alone; a catalog text set by the caller is used
    // unchanged.
    if (all[0].isEmpty())
        all[0] = "<</Type/Catalog/Pages 2 0 R" + catalogExtra + ">>";
    if (all[1].isEmpty())
        all[1] = "<</Type/Pages/Kids[" + kids.join(' ') + "]/Count " + QByteArray::number(pages.size()) + ">>";
    return objectsFile(all, trailerExtra);
}

QByteArray PdfBuilder::written(const std::optional<Encryption>& encryption) const
{
    const QByteArray source = build();
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    // qpdf reads from this buffer without copying it, so source must live until the writer is
    // done.
    pdf.processMemoryFile("fixture", source.constData(), std::size_t(source.size()));
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // Gives a fixed /ID in place of one that changes from run to run. Left uncompressed, the
    // streams stay readable in a file without encryption.
    writer.setStaticID(true);
    writer.setCompressStreams(false);
    if (encryption) {
        const Encryption& e = *encryption;
        // printHigh counts just when print is set. Revision 2 has no such levels and takes the
        // plain flag.
        const qpdf_r3_print_e print = !e.print ? qpdf_r3p_none : e.printHigh ? qpdf_r3p_full : qpdf_r3p_low;
        switch (e.revision) {
        case 2:
            writer.setR2EncryptionParametersInsecure(e.user.constData(), e.owner.constData(), e.print, e.modify,
                                                     e.extract, e.annotate);
            break;
        case 3:
            writer.setR3EncryptionParametersInsecure(e.user.constData(), e.owner.constData(), e.accessibility,
                                                     e.extract, e.assemble, e.annotate, e.fillForms, e.modify, print);
            break;
        case 4:
            writer.setR4EncryptionParametersInsecure(e.user.constData(), e.owner.constData(), e.accessibility,
                                                     e.extract, e.assemble, e.annotate, e.fillForms, e.modify, print,
                                                     true, true);
            break;
        default:
            // Any revision other than 2, 3 or 4 ends up here as revision 6.
            writer.setR6EncryptionParameters(e.user.constData(), e.owner.constData(), e.accessibility, e.extract,
                                             e.assemble, e.annotate, e.fillForms, e.modify, print, true);
            break;
        }
    }
    writer.write();
    std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

// Appends new versions of objects and leaves the old bytes untouched. The last startxref is the
// newest table, and + 10 skips the word's nine letters and the line break to reach its offset,
// which becomes /Prev. Each object gets a table section of its own, so the numbers may have gaps.
// /Prev is the one trailer entry added here; /Size and /Root must come in with the trailer text.
QByteArray appendUpdate(const QByteArray& file, const QList<std::pair<int, QByteArray>>& objects,
                        const QByteArray& trailer)
{
    const qsizetype previous = file.lastIndexOf("startxref");
    const QByteArray previousXref = file.mid(previous + 10).split('\n').value(0).trimmed();
    QByteArray out = file;
    if (!out.endsWith('\n'))
        out += '\n';
    QByteArray table = "xref\n";
    int size = 0;
    for (const auto& [number, text] : objects) {
        const qsizetype offset = out.size();
        out += QByteArray::number(number) + " 0 obj\n" + text + "\nendobj\n";
        table += QByteArray::number(number) + " 1\n" + QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        size = std::max(size, number + 1);
    }
    const qsizetype xref = out.size();
    out += table + "trailer<<" + trailer + "/Prev " + previousXref + ">>\nstartxref\n" + QByteArray::number(xref) +
           "\n%%EOF\n";
    return out;
}

// Replaces an argument that is exactly "%1" with the path of the temporary file and returns
// standard output followed by standard error. If the file can't be written, the result is empty
// and exitCode stays untouched, so callers start it at -1. A crash also reports -1.
QByteArray runTool(const QString& program, const QStringList& arguments, const QByteArray& pdf, int* exitCode)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("file.pdf");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return {};
    // Closing flushes the data; the program might otherwise read an incomplete file.
    file.close();
    QStringList args;
    for (const QString& a : arguments)
        args.append(a == "%1" ? path : a);
    QProcess process;
    process.start(program, args);
    process.waitForFinished(60000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput() + process.readAllStandardError();
}

bool qpdfChecks(const QByteArray& pdf, QByteArray* output)
{
    int code = -1;
    const QByteArray out = runTool("qpdf", {"--check", "%1"}, pdf, &code);
    if (output)
        *output = out;
    // qpdf exits with 3 for mere warnings, so a file passes this check when it has neither errors
    // nor warnings.
    return code == 0;
}

} // namespace VodudAde::Testing

namespace VodudAde::Testing {

Parsed parse(const QByteArray& bytes)
{
    // The bytes travel with the QPDF object because qpdf goes on reading from them when objects
    // are resolved later. That is why the call below uses the member and not the parameter.
    Parsed parsed{bytes, std::make_unique<QPDF>()};
    parsed.pdf->setSuppressWarnings(true);
    parsed.pdf->processMemoryFile("test", parsed.bytes.constData(), std::size_t(parsed.bytes.size()));
    return parsed;
}

} // namespace VodudAde::Testing
