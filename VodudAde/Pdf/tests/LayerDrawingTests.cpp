// The layer probe: its text, the fitting of readings to dark squares, and
// what this machine's poppler measures (pinned, so a change fails loudly).
#include "Pdf/LayerDrawing.h"
#include "PdfBuilder.h"

#include <gtest/gtest.h>

using namespace VodudAde;
using namespace VodudAde::Testing;

namespace {

using Reading = LayerStates::Reading;
using Place = LayerStates::Place;
using Kind = LayerDrawing::Kind;

// Folds the readings into one bit mask, so order and repetition make no difference. With the bits
// pinned in the last test, meant (1), anyOn (2) and asLayer (4) together give 7, and meant with
// anyOn gives 3.
LayerDrawing::Readings set(std::initializer_list<Reading> readings)
{
    LayerDrawing::Readings out = 0;
    for (Reading r : readings)
        out |= LayerDrawing::bit(r);
    return out;
}

// Cuts out one object's body by searching the raw bytes, without a parser. The newline in front of
// the header keeps a search for object 5 from stopping at "15 0 obj" or "25 0 obj". A number that
// isn't in the file gives an empty array, which the test uses to show that 333 is the last object.
QByteArray objectText(const QByteArray& file, int number)
{
    const QByteArray header = "\n" + QByteArray::number(number) + " 0 obj\n";
    const qsizetype begin = file.indexOf(header);
    if (begin < 0)
        return {};
    const qsizetype start = begin + header.size();
    return file.mid(start, file.indexOf("\nendobj\n", start) - start);
}

TEST(LayerDrawing, ProbeText)
{
    const QByteArray normal = LayerDrawing::Probe::text(false);
    const QByteArray baseOff = LayerDrawing::Probe::text(true);
    EXPECT_EQ(normal.size(), 45050);
    EXPECT_EQ(baseOff.size(), 45063);
    // The length 42 is 14 + 11 + 13 + 4 bytes for the four lines, without the line break before
    // endstream. The square at x 32 lies outside the marked content and is drawn whatever the
    // layers say; the one at x 0 depends on /K.
    EXPECT_EQ(objectText(normal, 5), "<</Length 42>>stream\n32 0 8 8 re f\n/OC /K BDC\n0 0 8 8 re f\nEMC\n\nendstream");
    EXPECT_EQ(objectText(normal, 6),
              "<</Type/Page/Parent 2 0 R/MediaBox[0 0 40 8]/Resources<</Properties<</K 3 0 R>>>>/Contents 5 0 R>>");
    EXPECT_TRUE(objectText(normal, 23).startsWith("<</Type/Page/")) << "the first reference's last page";
    EXPECT_EQ(objectText(normal, 43), "<</Type/OCMD/OCGs 3 0 R>>");
    EXPECT_TRUE(objectText(normal, 333).size() > 0);
    EXPECT_TRUE(objectText(normal, 334).isEmpty());
    EXPECT_TRUE(qpdfChecks(normal));
    EXPECT_TRUE(qpdfChecks(baseOff));
}

// Readings fitted to flags given by hand, without rendering.
TEST(LayerDrawing, FittingFollowsTheFlags)
{
    auto normal = LayerDrawing::Probe::open(false);
    auto baseOff = LayerDrawing::Probe::open(true);
    ASSERT_TRUE(normal && baseOff);
    ASSERT_EQ(normal->cases.size(), 96);
    // Plays a renderer that follows the rules exactly: each case counts as drawn just when
    // evaluate() shows its layer. The meant reading must then fit everywhere.
    for (auto* probe : {&*normal, &*baseOff})
        for (auto& c : probe->cases)
            c.drawn = probe->layers->evaluate(c.layer);
    // Flags set by hand in place of rendered pages. The fit needs all four rows: at the end of
    // this test one is removed and the measurement is lost.
    normal->quirks = {{false, false, true, true, true}, {false, false, true, true, true},
                      {false, true, false, false, true}, {false, false, false, false, true}};
    const LayerDrawing fitted = LayerDrawing::fit(*normal, *baseOff);
    EXPECT_TRUE(fitted.isMeasured);
    for (int b = 0; b < 2; ++b)
        for (int place = 0; place < 4; ++place) {
            // A reading stays in the set as long as no case of that kind contradicts it. Plain
            // layers can't tell these three apart, simple rules rule out asLayer, and full rules
            // leave meant alone.
            EXPECT_EQ(fitted.fits[b][place][int(Kind::layer)], set({Reading::meant, Reading::anyOn, Reading::asLayer}));
            EXPECT_EQ(fitted.fits[b][place][int(Kind::simpleRule)], set({Reading::meant, Reading::anyOn}));
            EXPECT_EQ(fitted.fits[b][place][int(Kind::rule)], set({Reading::meant}));
        }
    EXPECT_EQ(fitted.firstEndStops, (LayerDrawing::EndStops{false, false}));
    EXPECT_TRUE(fitted.stopsAtBlockEnd);
    EXPECT_TRUE(fitted.skipsBlocks);

    // The readings of single references, as the probe document parses them.
    const auto& states = *normal->layers;
    // Each reference owns six cases in a row, so its first is at reference * 6. Sixteen references
    // make the 96 cases asserted above, and reference 15 starts at index 90.
    auto layerOf = [&](int reference) { return normal->cases[reference * 6].layer; };
    EXPECT_FALSE(states.visible(layerOf(3), Reading::meant));
    EXPECT_FALSE(states.visible(layerOf(3), Reading::anyOn));
    EXPECT_TRUE(states.visible(layerOf(3), Reading::asLayer));
    // References 14 and 15 separate meant from anyOn in both directions, just as reference 3
    // separates asLayer from the other two.
    EXPECT_FALSE(states.visible(layerOf(14), Reading::meant));
    EXPECT_TRUE(states.visible(layerOf(14), Reading::anyOn));
    EXPECT_TRUE(states.visible(layerOf(15), Reading::meant));
    EXPECT_FALSE(states.visible(layerOf(15), Reading::anyOn));
    auto offLayer = [&](int reference) { return baseOff->cases[reference * 6].layer; };
    for (int reference = 2; reference < 16; ++reference)
        EXPECT_FALSE(baseOff->layers->visible(offLayer(reference), Reading::asLayer)) << reference;
    EXPECT_FALSE(baseOff->layers->visible(offLayer(12), Reading::anyOn));
    EXPECT_FALSE(baseOff->layers->visible(offLayer(13), Reading::anyOn));
    EXPECT_EQ(LayerDrawing::kindOf(layerOf(9)), Kind::rule);

    // A row fitting meant and always, where meant hides: drawn, uncertain.
    LayerDrawing both;
    // The one row the next two lookups read. Where its two readings disagree (reference 1), the
    // outcome is flagged uncertain; where both draw (reference 0), it is not.
    both.fits[0][int(Place::content)][int(Kind::layer)] = set({Reading::meant, Reading::always});
    EXPECT_EQ(states.outcome(layerOf(1), Place::content, both), (LayerOutcome{false, true, true}));
    EXPECT_EQ(states.outcome(layerOf(0), Place::content, both), (LayerOutcome{true, true, false}));
    EXPECT_TRUE(states.isRisky(layerOf(0), LayerDrawing::unmeasured()));
    EXPECT_TRUE(baseOff->layers->isRisky(offLayer(0), fitted)) << "base OFF is always risky";
    EXPECT_FALSE(states.isRisky(layerOf(0), fitted));
    EXPECT_TRUE(states.isRisky(layerOf(1), fitted));

    // A page that did not render spoils the whole measurement.
    normal->quirks.removeLast();
    // The result must equal unmeasured() as a whole, so nothing fitted from the three rows that
    // remain may survive.
    EXPECT_EQ(LayerDrawing::fit(*normal, *baseOff), LayerDrawing::unmeasured());
}

// What poppler 22.12 on this machine does with layers. A different renderer
// changes these figures; the change should be looked at, not silenced.
TEST(LayerDrawing, ThisRendererIsPinned)
{
    const LayerDrawing& measured = LayerDrawing::measured();
    ASSERT_TRUE(measured.isMeasured);
    // All rows go into one string, so a failure shows the complete new picture at once: two base
    // states by four places give eight groups of three kinds.
    std::string rows;
    for (int b = 0; b < 2; ++b)
        for (int place = 0; place < 4; ++place)
            for (int kind = 0; kind < 3; ++kind)
                rows += std::to_string(measured.fits[b][place][kind]) + (kind == 2 ? ";" : ",");
    // Poppler follows the rules: every row fits the meant reading (7 = meant,
    // anyOn, asLayer; 3 = meant, anyOn; 1 = meant).
    EXPECT_EQ(rows, "7,3,1;7,3,1;7,3,1;7,3,1;7,3,1;7,3,1;7,3,1;7,3,1;");
    EXPECT_EQ(measured.firstEndStops, (LayerDrawing::EndStops{false, false}));
    EXPECT_TRUE(measured.stopsAtBlockEnd);
    EXPECT_TRUE(measured.skipsBlocks);
    // Both calls must return the same object, so the measurement is kept and not made anew for
    // each caller.
    EXPECT_EQ(&LayerDrawing::measured(), &measured);
}

} // namespace
