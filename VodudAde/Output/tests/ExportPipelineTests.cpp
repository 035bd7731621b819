// Exports prepared on many threads and written by one: the pages look as if
// each label were drawn straight onto them, and PNG batches are written in
// order, never over a file, going on past a picture that fails.
#include "OutputTestSupport.h"

#include "Core/Files.h"
#include "Model/BuiltIns.h"
#include "Output/LabelExport.h"
#include "Output/LabelPages.h"
#include "Output/PdfPages.h"
#include "Output/PreparedLabels.h"
#include "Output/SheetLayout.h"
#include "Render/LabelRenderer.h"
#include "TestSupport/DiskFull.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <cerrno>
#include <gtest/gtest.h>
#include <optional>

using namespace VodudAde;
using namespace VodudAde::OutputTest;

namespace {

// Pixels of `a` that differ from `b` by more than a quarter of the grey
// range and match no pixel next to them in `b` either: edges that moved by
// a fraction of a pixel are anti-aliasing, anything else is a changed mark.
qsizetype changedPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return std::max<qsizetype>(qsizetype(a.width()) * a.height(), 1);
    const QImage x = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage y = b.convertToFormat(QImage::Format_Grayscale8);
    constexpr int tolerance = 64;
    qsizetype changed = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* line = x.constScanLine(row);
        for (int col = 0; col < x.width(); ++col) {
            const int value = line[col];
            bool matched = false;
            for (int dy = -1; dy <= 1 && !matched; ++dy) {
                const int r = row + dy;
                if (r < 0 || r >= y.height())
                    continue;
                const uchar* other = y.constScanLine(r);
                for (int dx = -1; dx <= 1 && !matched; ++dx) {
                    const int c = col + dx;
                    matched = c >= 0 && c < y.width() && std::abs(other[c] - value) <= tolerance;
                }
            }
            changed += matched ? 0 : 1;
        }
    }
    return changed;
}

// The same labels drawn straight onto the pages, one by one on this thread.
QByteArray drawnDirectly(const QList<ResolvedLabel>& labels, const LabelTemplate& tmpl)
{
    return *PdfPages::make(QSizeF(tmpl.size.width, tmpl.size.height), labels.size(),
                           [&](std::int64_t i, Canvas& canvas) {
                               LabelRenderer::draw(labels[i], tmpl, canvas, InkMode::color);
                           });
}

void expectSamePages(const QByteArray& prepared, const QByteArray& direct, int pages, const std::string& what)
{
    for (int page = 1; page <= pages; ++page) {
        const QImage a = renderPage(prepared, page, 300);
        const QImage b = renderPage(direct, page, 300);
        ASSERT_FALSE(a.isNull()) << what;
        EXPECT_EQ(changedPixels(a, b), 0) << what << " page " << page;
        EXPECT_EQ(changedPixels(b, a), 0) << what << " page " << page;
    }
}

} // namespace

TEST(ExportPipeline, PreparedLabelPagesLookAsDrawnDirectly)
{
    // A sample of the catalogue: every kind of line, band, border and
    // barcode (Code 128, EAN, UPC, QR, Data Matrix, GS1-128) is among them.
    const QList<LabelTemplate>& all = BuiltIns::templates();
    for (qsizetype i = 0; i < all.size(); i += 3) {
        const LabelTemplate& tmpl = all[i];
        const auto labels = labelsFor(tmpl, 3);
        const auto prepared = LabelExport::pdf(labels, tmpl);
        ASSERT_TRUE(prepared) << tmpl.name.toStdString();
        EXPECT_TRUE(inspect(*prepared).checked) << tmpl.name.toStdString();
        expectSamePages(*prepared, drawnDirectly(labels, tmpl), 2, tmpl.name.toStdString());
    }
}

TEST(ExportPipeline, PreparedSheetPagesLookAsDrawnDirectly)
{
    const LabelTemplate tmpl = fnskuSheet();
    const SheetLayout layout = *SheetLayout::layout(*tmpl.sheet);
    const auto labels = labelsFor(tmpl, 35);
    const auto prepared = LabelExport::sheetPDF(labels, tmpl, layout, 3, {});
    ASSERT_TRUE(prepared);
    const auto pages = SheetPages::pages(labels.size(), layout, 3);
    const auto direct = PdfPages::make(PaperInfo::size(layout.paper), pages.size(), [&](std::int64_t i, Canvas& canvas) {
        LabelRenderer::drawSheet(labels, pages[i], tmpl, layout, canvas, Calibration::none(), false, InkMode::color);
    });
    ASSERT_TRUE(direct);
    expectSamePages(*prepared, *direct, 2, "5160 sheet");
    // Lean pages: no white fills over white paper, bars as rectangles.
    const QString content = pageContent(*prepared, 1);
    EXPECT_FALSE(content.contains(QStringLiteral("1 1 1 scn")));
    EXPECT_GT(content.count(QStringLiteral(" re\n")), 28 * 30);
}

// Played back, a label keeps its clip only when its drawing reaches past
// it: labels whose content stays inside carry no clip path (nor the state
// reset around it), and what does reach out is still cut at the edge.
TEST(ExportPipeline, PreparedPagesClipOnlyWhereTheDrawingReachesOut)
{
    const LabelTemplate tmpl = fnskuSheet();
    const SheetLayout layout = *SheetLayout::layout(*tmpl.sheet);
    const auto sheet = LabelExport::sheetPDF(labelsFor(tmpl, 30), tmpl, layout, 1, {});
    ASSERT_TRUE(sheet);
    const auto clips = [](const QString& content) {
        return content.count(QStringLiteral("W n")) + content.count(QStringLiteral("W* n"));
    };
    EXPECT_EQ(clips(pageContent(*sheet, 1)), 0);

    struct Case {
        const char* why;
        QRectF fill; // in a 50 × 50 clip on a 100 × 50 page
        int clips;
        QPoint inked, blank; // page pixels at 72 dpi, y down
    };
    const Case cases[] = {
        {"a fill inside", QRectF(10, 10, 20, 20), 0, {20, 25}, {40, 25}},
        {"a fill past the edge", QRectF(30, 10, 40, 20), 1, {40, 25}, {60, 25}},
    };
    for (const Case& c : cases) {
        DisplayList list;
        {
            Canvas recording(list, QSizeF(100, 50));
            recording.save();
            recording.clip(QRectF(0, 0, 50, 50));
            recording.setFill(Qt::black);
            recording.fillRect(c.fill);
            recording.restore();
        }
        const auto pdf = PdfPages::make(QSizeF(100, 50), 1, [&](std::int64_t, Canvas& canvas) { list.replay(canvas); });
        ASSERT_TRUE(pdf) << c.why;
        EXPECT_EQ(clips(pageContent(*pdf, 1)), c.clips) << c.why;
        const QImage page = renderPage(*pdf, 1, 72);
        EXPECT_LT(qGray(page.pixel(c.inked)), 64) << c.why;
        EXPECT_EQ(qGray(page.pixel(c.blank)), 255) << c.why;
    }
}

TEST(ExportPipeline, PngBatchesInOrderWithoutReplacing)
{
    const LabelTemplate tmpl = *BuiltIns::named("FNSKU Label");
    const auto labels = labelsFor(tmpl, 12);
    QTemporaryDir dir;
    QFile taken(dir.filePath("Labels 002.png"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("mine");
    taken.close();

    QList<std::int64_t> seen;
    const auto written = LabelExport::writePNGs(dir.path(), labels, tmpl, 203, QStringLiteral("Labels"),
                                                [&](std::int64_t n) {
                                                    seen << n;
                                                    return true;
                                                });
    EXPECT_EQ(written.failed, 0) << written.firstFailure.toStdString();
    EXPECT_FALSE(written.cancelled);
    EXPECT_EQ(seen.size(), 12);
    EXPECT_EQ(seen.last(), 12);
    QFile mine(dir.filePath("Labels 002.png"));
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), QByteArray("mine"));
    // Each file holds its own label: the FNSKU reads back.
    for (int i : {0, 1, 11}) {
        const QString name = i == 1 ? QStringLiteral("Labels 002 2.png") : LabelExport::fileName(i, 12, "Labels");
        const QImage picture(dir.filePath(name));
        ASSERT_FALSE(picture.isNull()) << name.toStdString();
        EXPECT_EQ(picture.size(), QSize(457, 254));
        EXPECT_EQ(decodeOne(picture), fnskuCode(i)) << name.toStdString();
    }

    // Cancel after the third picture: three files, then nothing more.
    QTemporaryDir cancelled;
    const auto stopped = LabelExport::writePNGs(cancelled.path(), labels, tmpl, 203, QStringLiteral("Labels"),
                                                [](std::int64_t n) { return n < 3; });
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(stopped.failed, 0);
    EXPECT_EQ(QDir(cancelled.path()).entryList(QDir::Files).size(), 3);
}

// A picture that can't be made or written is counted and the others still
// go out; the first failure's reason is kept.
TEST(ExportPipeline, PngBatchCountsFailuresAndGoesOn)
{
    // Every other label is blank, so its picture is far smaller than one
    // with text: a file size limit between the two fails only the texts.
    LabelTemplate tmpl = BuiltIns::blank();
    tmpl.size = LabelSize{162, 90, LengthUnit::inches};
    QList<ResolvedLabel> labels(4);
    for (int i : {0, 2})
        for (const LabelField& field : tmpl.fields)
            labels[i].values.insert(field.id, QStringLiteral("Strawberry jam, picked in June %1").arg(i));
    const auto small = LabelExport::png(labels[1], tmpl, 203);
    const auto large = LabelExport::png(labels[0], tmpl, 203);
    ASSERT_TRUE(small && large);
    ASSERT_LT(small->size() + 200, large->size());
    const rlim_t between = rlim_t(small->size() + large->size()) / 2;

    QTemporaryDir dir;
    const QString plain = dir.filePath("plain");
    ASSERT_TRUE(Files::writeAtomically(plain, "x"));
    const struct Case {
        const char* why;
        QString folder;
        int dpi;
        std::optional<rlim_t> diskFullAt;
        std::int64_t failed, unwritten;
        QString reason;
        QStringList files; // in the folder afterwards
    } cases[] = {
        {"a file where the folder should be", plain + "/pngs", 203, {}, 4, 4,
         QStringLiteral("The folder %1 couldn’t be made.").arg(plain + "/pngs"), {}},
        {"too large a picture: refused before any is drawn", dir.filePath("huge"), 20000, {}, 4, 0,
         *LabelExport::pictureRefusal(tmpl, 20000), {}},
        {"a disk with room for the blank labels only", dir.filePath("full"), 203, between, 2, 2,
         Files::systemReason(EFBIG), {"Labels 002.png", "Labels 004.png"}},
    };
    for (const Case& c : cases) {
        LabelExport::FolderExport result;
        QList<std::int64_t> seen;
        {
            std::optional<TestSupport::DiskFullAt> limit;
            if (c.diskFullAt)
                limit.emplace(*c.diskFullAt);
            result = LabelExport::writePNGs(c.folder, labels, tmpl, c.dpi, QStringLiteral("Labels"),
                                            [&seen](std::int64_t n) {
                                                seen << n;
                                                return true;
                                            });
        }
        EXPECT_EQ(result.failed, c.failed) << c.why;
        EXPECT_EQ(result.unwritten, c.unwritten) << c.why;
        EXPECT_EQ(result.firstFailure, c.reason) << c.why;
        EXPECT_FALSE(result.cancelled) << c.why;
        EXPECT_EQ(QDir(c.folder).entryList(QDir::Files), c.files) << c.why;
        if (!c.files.isEmpty()) {
            EXPECT_EQ(seen, (QList<std::int64_t>{1, 2, 3, 4})) << c.why;
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"plain"});
}

TEST(ExportPipeline, PrintJobLabelsDrawAsTheRendererDrawsThem)
{
    const LabelTemplate tmpl = *BuiltIns::named("FNSKU Label");
    const auto labels = labelsFor(tmpl, 8);
    PreparedLabels prepared(labels, tmpl);
    const auto picture = [&](const std::function<void(Canvas&)>& draw) {
        QImage image(int(tmpl.size.width * 3), int(tmpl.size.height * 3), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        Canvas canvas(painter, QSizeF(tmpl.size.width, tmpl.size.height), 3.0);
        draw(canvas);
        return image;
    };
    // In turn (prepared ahead), out of turn (drawn directly), in another ink.
    const struct {
        qsizetype index;
        InkMode ink;
    } order[] = {{0, InkMode::color}, {1, InkMode::color}, {2, InkMode::color}, {6, InkMode::color},
                 {3, InkMode::color}, {4, InkMode::color}, {5, InkMode::blackOnly}, {6, InkMode::blackOnly},
                 {7, InkMode::blackOnly}};
    for (const auto& step : order) {
        const QImage expected =
            picture([&](Canvas& canvas) { LabelRenderer::draw(labels[step.index], tmpl, canvas, step.ink); });
        const QImage drawn = picture([&](Canvas& canvas) { prepared.draw(step.index, canvas, step.ink); });
        EXPECT_TRUE(drawn == expected) << step.index;
        EXPECT_EQ(decodeOne(drawn), fnskuCode(int(step.index))) << step.index;
    }
}
