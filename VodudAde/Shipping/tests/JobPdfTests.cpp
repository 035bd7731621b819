// The converted PDF, judged by outside tools: qpdf reads its structure,
// poppler's commands its text and pictures, zxing its barcodes.
#include "Shipping/BarcodeReader.h"
#include "TestSupport/BarcodeDecode.h"
#include "Shipping/ShippingDetector.h"
#include "Shipping/ShippingJob.h"
#include "Shipping/ShippingSamples.h"
#include "TestSupport/Shipping/LabelPdfs.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

using namespace VodudAde;
using LabelPdfs::Case;

namespace {

// The exit code stays at -1 until a program has finished, so a tool that is missing or hangs fails
// a check for 0.
struct Tool {
    int exitCode = -1;
    QByteArray out, err;
};

// Runs a command to its end and gathers both of its output streams. If it can't start or takes
// over two minutes, the result keeps its defaults: exit code -1 and no output.
Tool run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    Tool tool;
    if (!process.waitForFinished(120000))
        return tool;
    tool.exitCode = process.exitCode();
    tool.out = process.readAllStandardOutput();
    tool.err = process.readAllStandardError();
    return tool;
}

// The file is closed, and so flushed, when `file` goes out of scope at the return; an outside tool
// given the path then reads all the bytes. The path is good only as long as the caller's temporary
// directory lives.
QString save(const QTemporaryDir& dir, const QString& name, const QByteArray& data)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(data);
    return path;
}

// A failed scan comes back as an empty list, so callers assert the size before they index into it.
QList<ShippingItem> scanned(const QByteArray& data)
{
    const auto scan = ShippingDetector::scan(data, ShippingPreset::automatic, {});
    return scan ? scan->items : QList<ShippingItem>();
}

} // namespace

TEST(ShippingJobPdf, LabelSizePagesWithTheSourcesVectorsAndText)
{
    const QByteArray source = LabelPdfs::make(Case::letterTopHalf);
    const QList<ShippingItem> items = scanned(source);
    ASSERT_EQ(items.size(), 1);
    ASSERT_TRUE(items[0].slip);
    ShippingOptions options;
    options.packingSlips = true;
    options.size = LabelSize::millimeters(100, 150);
    options.print.rotate = true; // a saved PDF is never turned or nudged
    options.print.offsetX = 20;
    const auto converted = ShippingJob::pdf(source, items, options, ShippingSamples::sampleLabel(7));
    ASSERT_TRUE(converted);

    QPDF pdf;
    // QPDF reads from this buffer without copying it, so `converted` has to stay alive and
    // unchanged for as long as `pdf` is used.
    pdf.processMemoryFile("converted", converted->constData(), size_t(converted->size()));
    const auto pages = QPDFPageDocumentHelper(pdf).getAllPages();
    ASSERT_EQ(pages.size(), 2u); // the label and its slip; no sticker without one chosen
    for (const QPDFPageObjectHelper& page : pages) {
        // `getMediaBox` isn't a const method, while the loop holds its pages by const reference.
        const auto box = const_cast<QPDFPageObjectHelper&>(page).getMediaBox().getArrayAsRectangle();
        // 100 mm is about 283.46 pt and 150 mm about 425.20 pt. EXPECT_DOUBLE_EQ allows four units
        // in the last place, so the numbers written in the PDF must carry nearly full double
        // precision; a box rounded to two decimals would fail.
        EXPECT_DOUBLE_EQ(box.urx - box.llx, 100 * 72 / 25.4);
        EXPECT_DOUBLE_EQ(box.ury - box.lly, 150 * 72 / 25.4);
    }
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    // The key set is compared as a whole, so a title, producer or date carried over from the
    // source would fail here.
    EXPECT_EQ(info.getKeys(), std::set<std::string>{"/Creator"});
    EXPECT_EQ(info.getKey("/Creator").getUTF8Value(), "Tagsmith");
    // Words keep their fonts and their text: the source, written by
    // QPdfWriter, and the converted pages read as text alike.
    EXPECT_TRUE(FaithfulPDF::textLost(source).isEmpty());
    EXPECT_TRUE(FaithfulPDF::textLost(*converted).isEmpty());

    QTemporaryDir dir;
    const QString path = save(dir, QStringLiteral("converted.pdf"), *converted);
    // qpdf exits with 0 only when it has neither errors nor warnings to report, so a file that it
    // merely could repair fails too.
    const Tool check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
    // The page range keeps the slip's text out, so the name has to come from the label itself. The
    // final dash sends the text to standard output.
    const Tool text = run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                        QStringLiteral("1"), path, QStringLiteral("-")});
    EXPECT_EQ(text.exitCode, 0);
    // poppler can complain and still exit with 0, so its messages are searched as well. "rror"
    // matches the word with or without a capital.
    EXPECT_FALSE(text.err.contains("rror")) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains("Jonah Okafor")) << text.out.toStdString();
    const Tool slipText = run(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("2"), path,
                                                            QStringLiteral("-")});
    EXPECT_TRUE(slipText.out.contains("PACKING SLIP"));

    // Page 1 at a label printer's sharpness reads upright.
    const Tool picture = run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("203"),
                                                          QStringLiteral("-gray"), QStringLiteral("-f"),
                                                          QStringLiteral("1"), QStringLiteral("-singlefile"), path,
                                                          dir.filePath(QStringLiteral("page"))});
    ASSERT_EQ(picture.exitCode, 0);
    const QList<FoundBarcode> codes = BarcodeReader::read(QImage(dir.filePath(QStringLiteral("page.pgm"))));
    ASSERT_EQ(codes.size(), 1);
    EXPECT_EQ(codes[0].payload, QStringLiteral("TEST0000000001"));
    EXPECT_NEAR(codes[0].degrees, 0, 2);
}

TEST(ShippingJobPdf, RefusalsGiveNoPdf)
{
    const QByteArray source = LabelPdfs::make(Case::letterTopHalf);
    const QList<ShippingItem> items = scanned(source);
    ASSERT_EQ(items.size(), 1);
    // Having nothing to convert counts as a refusal, not as an empty PDF.
    EXPECT_FALSE(ShippingJob::pdf(source, {}, ShippingOptions{}, std::nullopt));
    EXPECT_FALSE(ShippingJob::pdf(QByteArray("not a pdf"), items, ShippingOptions{}, std::nullopt));

    // A pending redaction on the label's page refuses the conversion.
    QPDF pdf;
    pdf.processMemoryFile("source", source.constData(), size_t(source.size()));
    // The annotation is made in memory on a copy of the source, so the items found in `source`
    // still fit its pages.
    QPDFObjectHandle redact = pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Redact "
                                                                             "/Rect [100 100 200 200] >>"));
    QPDFObjectHandle annots = QPDFObjectHandle::newArray();
    annots.appendItem(redact);
    QPDFPageDocumentHelper(pdf).getAllPages()[0].getObjectHandle().replaceKey("/Annots", annots);
    QPDFWriter writer(pdf);
    // The order matters: the output is set to memory before `write`, and the buffer can be fetched
    // only after it.
    writer.setOutputMemory();
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    // This constructor copies the bytes, so `redacted` doesn't depend on the writer or its buffer.
    const QByteArray redacted(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    const auto opened = ShippingSource::open(redacted);
    ASSERT_TRUE(opened);
    // Page numbers in the findings count from one.
    EXPECT_EQ(ShippingJob::findings(**opened, items, ShippingOptions{}).redactionPages, QList<int>{1});
    EXPECT_FALSE(ShippingJob::pdf(redacted, items, ShippingOptions{}, std::nullopt));
    // With a time too: its pages are looked at as its label begins.
    EXPECT_FALSE(ShippingJob::pdf(redacted, items, ShippingOptions{}, std::nullopt, [] { return false; }));

    // A source its owner lets only be printed is never saved again.
    QTemporaryDir dir;
    const QString plain = save(dir, QStringLiteral("plain.pdf"), source);
    const QString locked = dir.filePath(QStringLiteral("print-only.pdf"));
    // Changing and extracting are forbidden while printing keeps its default, which is allowed.
    // The bare double dash ends the encryption options, and the input and output paths follow it.
    const Tool encrypt = run(QStringLiteral("qpdf"), {QStringLiteral("--encrypt"), QString(), QStringLiteral("owner"),
                                                      QStringLiteral("256"), QStringLiteral("--modify=none"),
                                                      QStringLiteral("--extract=n"), QStringLiteral("--"), plain,
                                                      locked});
    ASSERT_EQ(encrypt.exitCode, 0) << encrypt.err.toStdString();
    QFile lockedFile(locked);
    ASSERT_TRUE(lockedFile.open(QIODevice::ReadOnly));
    const QByteArray printOnly = lockedFile.readAll();
    const auto restricted = ShippingSource::open(printOnly);
    // The file does open, so the refusal further down is due to its permissions and not to a
    // failure to read it.
    ASSERT_TRUE(restricted);
    EXPECT_TRUE((*restricted)->isPrintOnly());
    EXPECT_FALSE(ShippingJob::pdf(printOnly, items, ShippingOptions{}, std::nullopt));
}

TEST(ShippingJobPdf, TheSamplesConvertInTrackingOrder)
{
    QList<ShippingSamples::Layout> layouts(ShippingSamples::allLayouts.begin(), ShippingSamples::allLayouts.end());
    const ShippingSamples::Samples samples = ShippingSamples::pdf(layouts);
    const QList<ShippingItem> items = scanned(samples.data);
    // The loop below relies on this count, both for its limit and for the file names it builds.
    ASSERT_EQ(items.size(), 13);
    const auto converted = ShippingJob::pdf(samples.data, items, ShippingOptions{}, std::nullopt);
    ASSERT_TRUE(converted);
    QTemporaryDir dir;
    const QString path = save(dir, QStringLiteral("samples.pdf"), *converted);
    const Tool picture = run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("203"),
                                                          QStringLiteral("-gray"), path,
                                                          dir.filePath(QStringLiteral("page"))});
    ASSERT_EQ(picture.exitCode, 0);
    for (int i = 1; i <= 13; ++i) {
        // pdftoppm pads page numbers to the width of the last one. With 13 pages the first file is
        // page-01.pgm, hence the two digits here.
        const QString name = dir.filePath(QStringLiteral("page-%1.pgm").arg(i, 2, 10, QLatin1Char('0')));
        const QList<FoundBarcode> codes = BarcodeReader::read(QImage(name));
        ASSERT_FALSE(codes.isEmpty()) << i;
        EXPECT_EQ(codes[0].payload, ShippingSamples::tracking(i)) << i;
        // A turned barcode can still be decoded, so the payload alone wouldn't show that the label
        // came out upright.
        EXPECT_NEAR(std::abs(codes[0].degrees), 0, 2) << i;
    }
}

TEST(ShippingJobPdf, APictureBesideTheLabelStaysBehind)
{
    // A picture placed beside the label, however large, is no part of the
    // converted label; one that shows inside the label's crop is.
    const QByteArray source = LabelPdfs::make(Case::letterTopHalf);
    const QList<ShippingItem> items = scanned(source);
    ASSERT_EQ(items.size(), 1);
    const QRectF label = items[0].crop;
    // From here to the end of the test this hides `LabelPdfs::Case`, which is why the source is
    // made above it.
    struct Case {
        QRectF placed;
        bool kept;
        const char* why;
    };
    // Rectangles are in page points with y going up, so `top()` is the label's lower edge. The
    // third picture begins 10 pt inside the right edge and is 40 pt wide: a quarter of it shows,
    // and that is enough for it to be kept.
    const Case cases[] = {
        {QRectF(560, 20, 40, 40), false, "wholly outside, in a corner of the page"},
        {QRectF(label.right() + 2, label.top(), 6, 6), false, "just outside the label's right edge"},
        {QRectF(label.right() - 10, label.top() + 10, 40, 40), true, "across the label's edge"},
        {QRectF(label.left() + 20, label.top() + 20, 30, 30), true, "inside the label"},
    };
    // 2000 × 2000 grey samples of noise, which no compression makes small.
    constexpr int side = 2000;
    std::string noise(std::size_t(side) * side, '\0');
    // A fixed start gives the same noise on each run, and the unsigned arithmetic wraps at 32 bits
    // by definition. The top byte is taken because the low bits of such a generator repeat after
    // short cycles, and a pattern like that would compress.
    std::uint32_t state = 1;
    for (char& sample : noise) {
        state = state * 1664525u + 1013904223u;
        sample = char(state >> 24);
    }
    for (const Case& c : cases) {
        const QByteArray data = LabelPdfs::edited(source, [&](QPDF& pdf, QPDFObjectHandle page) {
            // One grey component of 8 bits makes a sample one byte, so the stream's length is
            // exactly width times height, as the dictionary below must declare.
            QPDFObjectHandle picture = QPDFObjectHandle::newStream(&pdf, noise);
            QPDFObjectHandle dict = picture.getDict();
            dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
            dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
            dict.replaceKey("/Width", QPDFObjectHandle::newInteger(side));
            dict.replaceKey("/Height", QPDFObjectHandle::newInteger(side));
            dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
            dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
            QPDFObjectHandle resources = page.getKey("/Resources");
            // The picture is added to an existing dictionary where there is one; putting a new one
            // in its place would drop whatever the page already draws from it.
            if (!resources.getKey("/XObject").isDictionary())
                resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
            resources.getKey("/XObject").replaceKey("/Beside", picture);
            // What QPdfWriter drew leaves its own transform set: the picture
            // is placed in points after it.
            QPDFPageObjectHelper(page).addPageContents(QPDFObjectHandle::newStream(&pdf, "q\n"), true);
            QPDFPageObjectHelper(page).addPageContents(QPDFObjectHandle::newStream(&pdf, "\nQ\n"), false);
            const QRectF& r = c.placed;
            // An image fills a unit square, which the matrix scales and moves: the first case
            // becomes "40 0 0 40 560 20 cm".
            QPDFPageObjectHelper(page).addPageContents(
                QPDFObjectHandle::newStream(&pdf, QStringLiteral("q %1 0 0 %2 %3 %4 cm /Beside Do Q\n")
                                                      .arg(r.width())
                                                      .arg(r.height())
                                                      .arg(r.left())
                                                      .arg(r.top())
                                                      .toStdString()),
                false);
        });
        // The picture is ink too and may shift what the finder takes for the label, so the scan
        // supplies the item but not its crop.
        const QList<ShippingItem> found = scanned(data);
        ASSERT_EQ(found.size(), 1) << c.why;
        ShippingItem item = found[0];
        item.crop = label; // the crop the picture was placed against
        const auto converted = ShippingJob::pdf(data, {item}, ShippingOptions{}, std::nullopt);
        ASSERT_TRUE(converted) << c.why;
        // The noise is 4,000,000 bytes and doesn't shrink, so a kept picture lifts the file above
        // that size, while a label without it stays below.
        EXPECT_EQ(converted->size() > side * side, c.kept) << c.why << ": " << converted->size() << " bytes";

        QPDF pdf;
        pdf.processMemoryFile("converted", converted->constData(), size_t(converted->size()));
        bool found2000 = false;
        // Going through all objects, and not just the page's resources, also catches a picture
        // that is stored in the file though no page refers to it.
        for (QPDFObjectHandle object : pdf.getAllObjects()) {
            if (object.isStream() && object.getDict().getKey("/Width").isInteger() &&
                object.getDict().getKey("/Width").getIntValue() == side)
                found2000 = true;
        }
        EXPECT_EQ(found2000, c.kept) << c.why;

        QTemporaryDir dir;
        const QString path = save(dir, QStringLiteral("converted.pdf"), *converted);
        const Tool check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
        EXPECT_EQ(check.exitCode, 0) << c.why << check.out.toStdString();
        const Tool picture = run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("203"),
                                                              QStringLiteral("-gray"), QStringLiteral("-singlefile"),
                                                              path, dir.filePath(QStringLiteral("page"))});
        ASSERT_EQ(picture.exitCode, 0) << c.why;
        EXPECT_FALSE(picture.err.contains("rror")) << c.why << picture.err.toStdString();
        QStringList decoded;
        // The barcode may be anywhere in the list, since the noise beside it could yield symbols
        // of its own.
        for (const auto& symbol : TestSupport::decodeAll(QImage(dir.filePath(QStringLiteral("page.pgm")))))
            decoded << symbol.text;
        EXPECT_TRUE(decoded.contains(QStringLiteral("TEST0000000001"))) << c.why;
    }
}

// A conversion whose time runs out keeps the labels made by then, each with
// its slip and sticker, in a PDF that reads; one that runs out before the
// first label makes none.
TEST(ShippingJobPdf, AConversionOutOfTimeKeepsTheLabelsMadeByThen)
{
    QList<ShippingSamples::Layout> layouts(ShippingSamples::allLayouts.begin(), ShippingSamples::allLayouts.end());
    const ShippingSamples::Samples samples = ShippingSamples::pdf(layouts);
    const QList<ShippingItem> items = scanned(samples.data);
    ASSERT_EQ(items.size(), 13);
    ShippingOptions options;
    options.packingSlips = true;
    // The identifier only switches stickers on; the template itself is handed to `pdf` separately.
    options.sticker = QUuid::createUuid();
    const LabelTemplate sticker = ShippingSamples::sampleLabel(7);
    // Labels with slips alone, or with stickers alone, would come to at most 26 pages for 13
    // items, so more than that needs both.
    ASSERT_GT(ShippingJob::pages(items, options, true).size(), 2 * items.size()); // slips and stickers both go in

    // The callback is asked once before a label is begun, so a yes at the seventh question leaves
    // six labels. Zero is never reached, because `asked` is 1 at the first question, and all 13
    // are made. The callback says yes only once, so the conversion has to stop at that first yes.
    for (const int askedUntilUp : {1, 2, 7, 0}) {
        SCOPED_TRACE(askedUntilUp);
        int asked = 0;
        const auto made = ShippingJob::pdf(samples.data, items, options, sticker,
                                           [&] { return ++asked == askedUntilUp; });
        // Running out of time is no refusal: even with no label made there is a result, with a
        // count of zero and an empty PDF.
        ASSERT_TRUE(made);
        const int expected = askedUntilUp == 0 ? int(items.size()) : askedUntilUp - 1;
        ASSERT_EQ(made->labels, expected);
        if (expected == 0) {
            EXPECT_TRUE(made->pdf.isEmpty());
            continue;
        }
        // The page count can't be worked out as a multiple of the labels, because an item may have
        // no slip; the page plan for the kept items gives it.
        const QList<ShippingPage> wanted = ShippingJob::pages(items.mid(0, expected), options, true);
        QPDF pdf;
        pdf.processMemoryFile("converted", made->pdf.constData(), size_t(made->pdf.size()));
        ASSERT_EQ(QPDFPageDocumentHelper(pdf).getAllPages().size(), std::size_t(wanted.size()));
        QTemporaryDir dir;
        const QString path = save(dir, QStringLiteral("cut.pdf"), made->pdf);
        const Tool check = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
        EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
        // The last label kept is the one it should be.
        int lastLabelPage = 0;
        // The last page may be a slip or a sticker, so the last one of kind label is looked up.
        // Adding 1 turns the index into the page number pdftoppm expects.
        for (int i = 0; i < wanted.size(); ++i)
            lastLabelPage = wanted[i].kind == ShippingPage::Kind::label ? i + 1 : lastLabelPage;
        const QString number = QString::number(lastLabelPage);
        const Tool picture = run(QStringLiteral("pdftoppm"),
                                 {QStringLiteral("-r"), QStringLiteral("203"), QStringLiteral("-gray"),
                                  QStringLiteral("-f"), number, QStringLiteral("-l"), number,
                                  QStringLiteral("-singlefile"), path, dir.filePath(QStringLiteral("page"))});
        ASSERT_EQ(picture.exitCode, 0);
        EXPECT_TRUE(picture.err.isEmpty()) << picture.err.toStdString();
        const QList<FoundBarcode> codes = BarcodeReader::read(QImage(dir.filePath(QStringLiteral("page.pgm"))));
        ASSERT_FALSE(codes.isEmpty());
        // The samples are in tracking order and numbered from one, so six kept labels must end
        // with `tracking(6)`.
        EXPECT_EQ(codes[0].payload, ShippingSamples::tracking(expected));
    }
}
