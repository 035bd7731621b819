// Writes pictures of the pages for a person to look at, when OUTPUT_VIEW_DIR is set.
#include "OutputTestSupport.h"

#include "Output/LabelExport.h"
#include "Output/LabelPages.h"

#include <QPainter>
#include <QPdfWriter>
#include <gtest/gtest.h>

using namespace VodudAde;
using namespace VodudAde::OutputTest;

// Nothing is asserted about the pictures; the test only has to get through, and a person judges
// the files.
TEST(ViewDump, WritesPictures)
{
    const QString dir = qEnvironmentVariable("OUTPUT_VIEW_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "OUTPUT_VIEW_DIR not set";
    const LabelTemplate t = fnskuSheet();
    const auto sheet = *SheetLayout::layout("5160");
    // More labels than the 30 a sheet holds, so the sheet PDF needs a second page.
    const auto labels = labelsFor(t, 33);
    writeTemp(QTemporaryDir(dir), {}, "x");
    auto save = [&](const QByteArray& data, const QString& name) {
        QFile f(dir + "/" + name);
        // Opening for writing truncates, so another run replaces the earlier pictures.
        f.open(QIODevice::WriteOnly);
        f.write(data);
    };
    save(*LabelExport::sheetPDF(labels, t, sheet, 4, {}), "sheet.pdf");
    // 612 × 792 points is the letter paper this sheet is made for.
    save(*LabelExport::page(QSizeF(612, 792), [&](Canvas& c) {
        LabelRenderer::drawAlignmentPage(sheet, c, Calibration::none(), {});
    }), "alignment.pdf");
    // 4 × 2 inches, at 72 points to the inch.
    const CalibrationPage cp(QSizeF(288, 144), LengthUnit::inches, false);
    save(*LabelExport::page(cp.size, [&](Canvas& c) { LabelRenderer::drawCalibrationPage(cp, c); }), "calibration.pdf");
    const CalibrationPage cpm(QSizeF(millimetersToPoints(62), millimetersToPoints(100)), LengthUnit::millimeters, false);
    save(*LabelExport::page(cpm.size, [&](Canvas& c) { LabelRenderer::drawCalibrationPage(cpm, c); }), "calibration-mm.pdf");
    // Seven labels from position 1 fit on one page, so pages[0] holds them all.
    const auto pages = SheetPages::pages(7, sheet, 1);
    LabelRenderer::sheetImage(labels, pages[0], t, sheet, 1.5, true, InkMode::color)->save(dir + "/sheet-image.png");
    LabelRenderer::image(labels[0], t, 4, InkMode::color)->save(dir + "/label.png");
    // A copy, so turning on rotation leaves the built-in template as it was.
    LabelTemplate rolled = *BuiltIns::named("FNSKU Label");
    rolled.print.rotate = true;
    const auto rollLabels = labelsFor(rolled, 1);
    // Width and height change places because the label is drawn turned.
    save(*LabelExport::page(QSizeF(rolled.size.height, rolled.size.width), [&](Canvas& c) {
        LabelRenderer::drawPage(rollLabels[0], rolled, c, Calibration{3, 3, 1.0, 1.0}, InkMode::blackOnly);
    }), "roll-rotated.pdf");
}
