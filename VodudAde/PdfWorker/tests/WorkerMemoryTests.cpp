// A page whose reading needs more memory than the worker may have: that page
// is left out and named, as a page too slow to read is, and the labels of
// the other pages are found, checked and converted.
#include "Output/PDFFindings.h"
#include "PdfWorker/WorkerPDF.h"
#include "TestSupport/Shipping/LabelPdfs.h"

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

using namespace VodudAde;

namespace {

// The worker's cap in these tests: room for a label page's reading and
// checks, none for the pages below. Smaller than the real one, so that
// running out takes seconds, not most of a minute.
constexpr qint64 cap = qint64(1) << 30;

QByteArray written(QPDF& pdf)
{
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.write();
    const auto buffer = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

// Deep content: graphics states saved millions of times over, each kept
// until the page ends; a 4 × 6 page.
QPDFObjectHandle deepContent(QPDF& out)
{
    std::string content;
    for (int i = 0; i < 4'000'000; ++i)
        content += "q ";
    content += "0 0 10 10 re f";
    QPDFObjectHandle page = QPDFObjectHandle::newDictionary();
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    page.replaceKey("/MediaBox", QPDFObjectHandle::newFromRectangle({0, 0, 288, 432}));
    page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&out, content));
    return out.makeIndirectObject(page);
}

// `labels` 4 × 6 label pages (numbered from 1 in their order) with a page of
// deep content at each position of `at` (0-based, in the whole file).
QByteArray withHungryPages(int labels, const QList<int>& at)
{
    const QByteArray good = LabelPdfs::manyPages(std::max(labels, 1));
    QPDF from;
    from.setSuppressWarnings(true);
    from.processMemoryFile("labels", good.constData(), std::size_t(good.size()));
    const std::vector<QPDFPageObjectHelper> labelPages = QPDFPageDocumentHelper(from).getAllPages();
    QPDF out;
    out.emptyPDF();
    QPDFPageDocumentHelper pages(out);
    int next = 0;
    for (int position = 0; position < labels + int(at.size()); ++position) {
        if (at.contains(position))
            pages.addPage(QPDFPageObjectHelper(deepContent(out)), false);
        else
            pages.addPage(QPDFPageObjectHelper(out.copyForeignObject(labelPages[std::size_t(next++)].getObjectHandle())),
                          false);
    }
    return written(out);
}

} // namespace

TEST(PdfWorker, APageOverTheMemoryCapIsLeftOutNotTheFile)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the worker runs without its memory cap under the sanitizers";
#endif
    PdfWorkerLimits limits;
    limits.memoryBytes = cap;
    // The memory cap alone decides here: a busy machine makes filling it
    // cost more processor time, which must not turn the page into a slow one.
    limits.pageDeadline = std::chrono::seconds(60);
    const struct {
        const char* name;
        int labels;
        QList<int> at; // 0-based positions in the file
    } cases[] = {
        {"first", 2, {0}},
        {"in the middle", 2, {1}},
        {"last", 2, {2}},
        {"two of them", 3, {1, 3}},
        {"alone", 0, {0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray data = withHungryPages(c.labels, c.at);
        auto opened = WorkerPDF::open(data, std::make_unique<PdfWorker>(QStringLiteral(PDF_WORKER), limits));
        ASSERT_TRUE(opened.has_value());
        WorkerPDF& pdf = **opened;
        const auto scan = pdf.scan(ShippingPreset::automatic, {});
        ASSERT_TRUE(scan.has_value()) << "refused: " << int(scan.error());
        ASSERT_TRUE(*scan);
        EXPECT_FALSE(pdf.failure());
        EXPECT_EQ((*scan)->slowPages, c.at);
        for (int index : c.at)
            EXPECT_TRUE(pdf.isTooComplex(index) && !pdf.isSlow(index)) << index;
        QStringList numbers;
        for (int index : c.at)
            numbers << QString::number(index + 1);
        EXPECT_EQ(pdf.slowPagesMessage((*scan)->slowPages),
                  (ShippingSource::Message{
                      QStringLiteral("Not every page was read"),
                      (c.at.size() == 1 ? QStringLiteral("Page %1 needs more memory to read than Tagsmith may use, "
                                                         "so any label on it is left out.")
                                        : QStringLiteral("Pages %1 need more memory to read than Tagsmith may use, "
                                                         "so any labels on them are left out."))
                              .arg(numbers.join(QStringLiteral(", "))) +
                          QStringLiteral(" Open the PDF in a PDF viewer, print it to PDF, then open that.")}));
        const QList<ShippingItem> items = (*scan)->items;
        ASSERT_EQ(items.size(), c.labels);
        if (items.isEmpty())
            continue;
        for (const ShippingItem& item : items) {
            EXPECT_FALSE(c.at.contains(item.page)) << item.page;
            const auto check = pdf.check(item.page, item.crop, item.turn, QSizeF(288, 432), 203);
            ASSERT_TRUE(check.has_value()) << item.page << " failed " << int(check.error());
            EXPECT_TRUE(check->isOK()) << item.page;
        }
        // A label on the page (a job printed again, say) is left out of a
        // job, and named so; the others are kept.
        ShippingItem onHungryPage = items.first();
        onHungryPage.id = 100;
        onHungryPage.page = c.at.first();
        const auto job = pdf.jobFindings(QList<ShippingItem>{onHungryPage} + items, {});
        ASSERT_TRUE(job.has_value()) << int(job.error());
        EXPECT_EQ(job->kept, items);
        EXPECT_EQ(job->slow, QList<ShippingItem>{onHungryPage});
        EXPECT_EQ(pdf.lateLabelsMessage(job->slow, false).detail,
                  QStringLiteral("Page %1 needs more memory to read than Tagsmith may use, so the label on it is left "
                                 "out. Open the PDF in a PDF viewer, print it to PDF, then open that.")
                      .arg(c.at.first() + 1));
        const auto converted = pdf.convert(job->kept, {}, std::nullopt, pdf.budgetEnd());
        ASSERT_TRUE(converted.has_value()) << int(converted.error());
        EXPECT_EQ(converted->labels, c.labels);
        ASSERT_TRUE(converted->pdf);
        QPDF made;
        made.processMemoryFile("converted", converted->pdf->constData(), std::size_t(converted->pdf->size()));
        EXPECT_EQ(QPDFPageDocumentHelper(made).getAllPages().size(), std::size_t(c.labels));
        EXPECT_FALSE(pdf.failure());
    }
}
