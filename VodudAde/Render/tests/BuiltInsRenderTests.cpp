// Every built-in template drawn with sample values at printer resolutions
// and into one PDF; every barcode on them read back with zxing-cpp.
// Set TAGSMITH_RENDER_OUT to a folder to keep the pictures and the PDF.
#include "Barcode/Barcode.h"
#include "Batch/Batch.h"
#include "Images/LabelImages.h"
#include "Model/BuiltIns.h"
#include "Render/LabelLayout.h"
#include "Render/LabelRenderer.h"
#include "RenderTestSupport.h"
#include "TestSupport/BarcodeDecode.h"

#include <QBuffer>
#include <QDir>
#include <QPageSize>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <poppler-qt6.h>
#include <thread>

using namespace VodudAde;

namespace {

// The UPC-A, EAN-13 and ITF-14 samples are full length, with their check digits in place.
QString sampleBarcode(Symbology symbology)
{
    switch (symbology) {
    case Symbology::code128: return QStringLiteral("SKU-1001");
    case Symbology::code39: return QStringLiteral("ABC-123");
    case Symbology::gs1128: return QStringLiteral("(01)09501101530003(17)270101(10)AB12");
    case Symbology::upcA: return QStringLiteral("036000291452");
    case Symbology::ean13: return QStringLiteral("5901234123457");
    case Symbology::itf14: return QStringLiteral("15400141288763");
    case Symbology::qr: return QStringLiteral("https://example.com/p/42");
    case Symbology::dataMatrix: return QStringLiteral("LOT 2024-17");
    }
    return {};
}

// Combines a smooth colour gradient, a curved antialiased edge and a hard white cut-out in one
// picture.
QImage sampleLogo()
{
    QImage logo(240, 160, QImage::Format_RGB32);
    logo.fill(Qt::white);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 240, 0);
    gradient.setColorAt(0, QColor(30, 90, 200));
    gradient.setColorAt(1, QColor(240, 180, 40));
    painter.setBrush(gradient);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(20, 10, 200, 140));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(100, 40, 40, 80));
    return logo;
}

// One template with everything needed to draw it and to check the result. A line whose value the
// encoder refuses is drawn but gets no entry in `expected`.
struct Sample {
    LabelTemplate tmpl;
    ResolvedLabel label;
    QList<QPair<QUuid, QString>> expected; // barcode lines and their texts as read back, normalised
};

// Applied to both the expected and the decoded text, because a reader may return GS1 data without
// parentheses or with group separators (0x1D). The GS1 sample
// "(01)09501101530003(17)270101(10)AB12" becomes "01095011015300031727010110AB12".
QString normalised(QString text)
{
    text.remove(QChar(0x1D));
    text.remove(u'(');
    text.remove(u')');
    return text;
}

// The template's first label, with a sample for every line that would be empty.
Sample sampleOf(const LabelTemplate& tmpl, const QString& picture)
{
    // Date, locale and time zone are fixed, so the labels do not change with the machine or the
    // day.
    BatchInput input;
    input.template_ = tmpl;
    input.copies = 1;
    input.date = QDateTime(QDate(2026, 3, 5), QTime(10, 0), QTimeZone::utc());
    input.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    input.timeZone = QTimeZone::utc();
    if (tmpl.name == QStringLiteral("Sale Tag"))
        input.markdown = Markdown{Markdown::Kind::percent, 25, Markdown::Rounding::ninetyNine};
    const auto labels = Batch::expand(input, 1);
    // If the batch yields no label, an empty one is used and the loop below fills its lines.
    Sample sample{tmpl, labels.isEmpty() ? ResolvedLabel() : labels.first(), {}};
    for (const LabelField& field : tmpl.fields) {
        // Taken by reference, so the samples assigned below land in the label that is drawn.
        QString& value = sample.label.values[field.id];
        if (value.isEmpty()) {
            switch (field.kind) {
            case FieldKind::text: value = field.name.isEmpty() ? QStringLiteral("Sample") : field.name + QStringLiteral(" sample"); break;
            case FieldKind::price: value = QStringLiteral("12.50"); break;
            case FieldKind::barcode: value = sampleBarcode(field.symbology); break;
            case FieldKind::date: value = QStringLiteral("Mar 5, 2026"); break;
            case FieldKind::serial: value = QStringLiteral("0001"); break;
            case FieldKind::image: value = picture; break;
            }
        }
        if (field.kind == FieldKind::barcode) {
            // Made once here just to learn whether the value can be encoded. A refused value would
            // draw the refusal box, which holds nothing to read back.
            const auto made = Barcode::make(field, value);
            if (made)
                sample.expected.append({field.id, normalised(value)});
        }
    }
    return sample;
}

// Accepts an equal text, a text with something added at the end ("ABC-123" read as "ABC-123X"), or
// one that agrees with the expected text up to its own last character.
bool decodedMatches(const QString& decoded, const QString& expected)
{
    const QString d = normalised(decoded);
    // Code 39 may read its check character; UPC-A and EAN-13 may be completed.
    return d == expected || d.startsWith(expected) || expected.startsWith(d.left(std::max<qsizetype>(d.size() - 1, 1)));
}

// Reads each barcode line in its own frame (zxing-cpp 1.4 trips over some
// pictures holding a linear and a matrix symbol together).
void expectAllRead(const QImage& image, double dpi, const Sample& sample, const QString& where)
{
    const auto frames = LabelLayout::frames(sample.tmpl);
    const double k = dpi / 72;
    QStringList missing;
    for (const auto& [id, text] : sample.expected) {
        // Two extra points on each side keep some blank surroundings in the crop, and the
        // intersection below holds it inside the picture.
        const QRectF frame = frames.value(id).adjusted(-2, -2, 2, 2);
        // Label y points up and pixel rows run down, so the top row is the image height less the
        // frame's top edge. At 144 dpi `k` is 2: in an image 200 high, a widened frame with y 10
        // and height 30 starts at row 200 − 80 = 120.
        const QRect pixels = QRect(QPoint(int(frame.x() * k), int(image.height() - (frame.y() + frame.height()) * k)),
                                   QSize(int(std::ceil(frame.width() * k)), int(std::ceil(frame.height() * k))))
                                 .intersected(image.rect());
        bool read = false;
        // One matching symbol is enough, so a neighbour caught in the crop does no harm. Unread
        // texts are collected and reported in a single failure.
        for (const auto& symbol : TestSupport::decodeAll(image.copy(pixels)))
            read = read || decodedMatches(symbol.text, text);
        if (!read)
            missing.append(text);
    }
    EXPECT_TRUE(missing.isEmpty()) << where.toStdString() << ": unread " << missing.join(u", ").toStdString();
}

} // namespace

TEST(BuiltInsRender, EveryTemplateDrawsAndItsBarcodesRead)
{
    QTemporaryDir images;
    ASSERT_TRUE(images.isValid());
    LabelImages& store = LabelImages::shared();
    // The image store is shared by the whole process, so its folder is remembered here and put
    // back at the end. The temporary folder has to be set before the logo is added, and it lives
    // as long as the test, because the samples refer to the stored picture.
    const auto previousFolder = store.folder();
    store.setFolder(images.path());
    const auto picture = store.add(sampleLogo());
    ASSERT_TRUE(picture);

    const QString outDir = qEnvironmentVariable("TAGSMITH_RENDER_OUT");
    if (!outDir.isEmpty())
        QDir().mkpath(outDir);

    const auto& templates = BuiltIns::templates();
    // Adding or removing a built-in template means changing this number and the PDF page count
    // below.
    ASSERT_EQ(templates.size(), 39);
    QList<Sample> samples;
    for (const LabelTemplate& tmpl : templates)
        samples.append(sampleOf(tmpl, *picture));

    // Counts each barcode line once, not once per resolution. The check after the loop needs it:
    // if no value could be encoded, every `expected` list would be empty and the read-back would
    // pass without testing anything.
    int symbols = 0;
    for (qsizetype n = 0; n < samples.size(); ++n) {
        const Sample& s = samples[n];
        symbols += int(s.expected.size());
        for (int dpi : {203, 300}) {
            const QImage image = RenderTest::label(s.label, s.tmpl, dpi);
            ASSERT_FALSE(image.isNull());
            expectAllRead(image, dpi, s, s.tmpl.name + QStringLiteral(" at ") + QString::number(dpi));
            // Slashes and spaces are replaced so the template name can serve in a file name: a
            // fifth template "Sale Tag" at 203 dpi is saved as "05-Sale_Tag-203.png".
            if (!outDir.isEmpty())
                image.save(QDir(outDir).filePath(QStringLiteral("%1-%2-%3.png")
                    .arg(n + 1, 2, 10, QChar(u'0')).arg(s.tmpl.name).arg(dpi).replace(u'/', u'-').replace(u' ', u'_')));
        }
        // Black-only printers get black and white.
        const QImage black = RenderTest::label(s.label, s.tmpl, 203, InkMode::blackOnly);
        expectAllRead(black, 203, s, s.tmpl.name + QStringLiteral(" black only"));
        if (!outDir.isEmpty())
            black.save(QDir(outDir).filePath(QStringLiteral("%1-%2-black-203.png")
                .arg(n + 1, 2, 10, QChar(u'0')).arg(s.tmpl.name).replace(u'/', u'-').replace(u' ', u'_')));
    }
    EXPECT_GE(symbols, 10); // the catalogue has a dozen barcode lines

    // One PDF, a page of each label's size; read back through poppler.
    QByteArray pdf;
    {
        // The inner block ends painter, writer and buffer in turn, so `pdf` is complete before it
        // is saved or parsed.
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Tagsmith"));
        writer.setResolution(1200);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        for (qsizetype n = 0; n < samples.size(); ++n) {
            const Sample& s = samples[n];
            const QSizeF size(s.tmpl.size.width, s.tmpl.size.height);
            // The size applies to the next page started, so it is set before `begin` for the first
            // page and before `newPage` for the others. ExactMatch keeps a label size from being
            // swapped for a standard paper size close to it.
            writer.setPageSize(QPageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch));
            if (n == 0)
                ASSERT_TRUE(painter.begin(&writer));
            else
                writer.newPage();
            Canvas canvas(painter, size);
            LabelRenderer::draw(s.label, s.tmpl, canvas, InkMode::color);
        }
        painter.end();
    }
    if (!outDir.isEmpty()) {
        QFile file(QDir(outDir).filePath(QStringLiteral("built-ins.pdf")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pdf);
    }
    auto document = Poppler::Document::loadFromData(pdf);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->numPages(), 39);
    document->setRenderHint(Poppler::Document::Antialiasing, true);
    for (int n = 0; n < document->numPages(); ++n) {
        auto page = document->page(n);
        const QSizeF points = page->pageSizeF();
        // A point of tolerance allows for rounding of the page size in the PDF.
        EXPECT_NEAR(points.width(), samples[n].tmpl.size.width, 1.0) << n;
        EXPECT_NEAR(points.height(), samples[n].tmpl.size.height, 1.0) << n;
        // Rendered at the same 300 dpi that is passed on, since the crop is computed from that
        // figure.
        expectAllRead(page->renderToImage(300, 300), 300, samples[n], samples[n].tmpl.name + QStringLiteral(" in the PDF"));
    }
    store.setFolder(previousFolder);
}

// Compares drawings made at the same time with ones made beforehand on a single thread. The set
// texts that `drawText` keeps are held per thread, so each new thread fits its texts afresh and
// must reach the same result. The samples get no picture, so an image line without a value stays
// empty.
TEST(BuiltInsRender, DrawingOnSeveralThreadsGivesTheSamePictures)
{
    const auto& templates = BuiltIns::templates();
    QList<Sample> samples;
    for (qsizetype n = 0; n < 8; ++n)
        samples.append(sampleOf(templates[n], QString()));
    QList<QImage> expected;
    for (const Sample& s : samples)
        expected.append(RenderTest::label(s.label, s.tmpl, 203));

    // Sized before the threads start, so no write makes the list grow. Each thread fills its own
    // run of eight: thread 2 puts sample 3 at 2 × 8 + 3 = 19, and no lock is needed.
    QList<QImage> results(samples.size() * 4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (qsizetype n = 0; n < samples.size(); ++n)
                results[t * samples.size() + n] = RenderTest::label(samples[n].label, samples[n].tmpl, 203);
        });
    // Every thread must have finished before the results are read.
    for (auto& thread : threads)
        thread.join();
    // The remainder leads back to the sample: result 19 is compared with expected picture 19 % 8 =
    // 3.
    for (qsizetype i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i], expected[i % samples.size()]) << samples[i % samples.size()].tmpl.name.toStdString();
}
