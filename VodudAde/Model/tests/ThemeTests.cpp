// Colour themes, swatches and the label-printer guess.
#include "Model/BarcodeContrast.h"
#include "Model/ColorTheme.h"
#include "Model/PrinterInk.h"

#include <gtest/gtest.h>

using namespace VodudAde;

namespace {

// The parse result is dereferenced unchecked, so pass only literals that fromHex accepts.
LabelColor hex(const char* text)
{
    return *LabelColor::fromHex(QString::fromLatin1(text));
}

// An unknown name records a failure and falls back to the first theme. ADD_FAILURE is used because
// the fatal gtest macros can't appear in a function that returns a value.
const ColorTheme& theme(const char* name)
{
    for (const ColorTheme& t : ColorTheme::all()) {
        if (t.name == QLatin1String(name))
            return t;
    }
    ADD_FAILURE() << name;
    return ColorTheme::all().front();
}

// Builds four fields whose order the tests below index: 0 barcode, 1 text, 2 price, 3 date with
// day colours.
LabelTemplate threeLines()
{
    LabelTemplate t;
    t.id = QUuid::createUuid();
    t.name = "T";
    t.size = LabelSize::inches(2, 1);
    t.border = LabelBorder::dashed;
    LabelField date = LabelField::create(FieldKind::date);
    date.dayColors = true;
    t.fields = {LabelField::create(FieldKind::barcode), LabelField::create(FieldKind::text),
                LabelField::create(FieldKind::price), date};
    return t;
}

} // namespace

TEST(ColorTheme, Lists)
{
    // ASSERT ends the test on a wrong count, before front() is read.
    ASSERT_EQ(ColorTheme::all().size(), 7);
    EXPECT_EQ(ColorTheme::all().front().name, "Classic Black");
    EXPECT_EQ(theme("Kraft Brown").background, hex("#F6EFE6"));
    EXPECT_EQ(theme("Sunny Yellow").onAccent, LabelColor::black);
    ASSERT_EQ(ColorTheme::swatches().size(), 11);
    EXPECT_EQ(ColorTheme::swatches().back(), LabelColor::white);
    ASSERT_EQ(ColorTheme::barcodeSwatches().size(), 5);
    for (const LabelColor& c : ColorTheme::barcodeSwatches())
        EXPECT_EQ(checkBarcodeContrast(c, LabelColor::white), BarcodeContrast::ok) << c.hex().toStdString();
}

TEST(ColorTheme, ApplyColoursTheHeadlineBand)
{
    const LabelTemplate before = threeLines();
    // The text field is the headline here: it alone gets the accent as fill, with white writing.
    // Price and date take the theme's dark colour without a fill, and the barcode stays plain
    // black.
    const LabelTemplate t = theme("Ocean Blue").apply(before);
    EXPECT_EQ(t.background, LabelColor::white);
    EXPECT_EQ(t.borderColor, hex("#1565C0"));
    EXPECT_EQ(t.border, LabelBorder::dashed);
    EXPECT_EQ(t.fields[0].color, LabelColor::black);
    EXPECT_EQ(t.fields[0].fill, std::nullopt);
    EXPECT_EQ(t.fields[1].fill, hex("#1565C0"));
    EXPECT_EQ(t.fields[1].color, LabelColor::white);
    EXPECT_EQ(t.fields[2].fill, std::nullopt);
    EXPECT_EQ(t.fields[2].color, hex("#0D2F5E"));
    EXPECT_TRUE(t.fields[3].dayColors);
    EXPECT_EQ(t.fields[3].color, hex("#0D2F5E"));

    // Themes are stacked to show that the second one clears what the first set: no fill or pink
    // may survive under Classic Black.
    const LabelTemplate plain = theme("Classic Black").apply(theme("Berry Pink").apply(before));
    EXPECT_EQ(plain.background, LabelColor::white);
    EXPECT_EQ(plain.borderColor, LabelColor::black);
    for (const LabelField& f : plain.fields) {
        EXPECT_EQ(f.fill, std::nullopt);
        EXPECT_EQ(f.color, LabelColor::black);
    }
}

TEST(ColorTheme, NoHeadlineNoBand)
{
    LabelTemplate t = threeLines();
    // The higher index goes first, since removing 1 would move the price from 2 to 1. The barcode
    // and the date remain, at 0 and 1.
    t.fields.removeAt(2);
    t.fields.removeAt(1);
    const LabelTemplate themed = theme("Forest Green").apply(t);
    EXPECT_EQ(themed.fields[0].color, LabelColor::black);
    EXPECT_EQ(themed.fields[1].color, hex("#1B3D1E"));
    for (const LabelField& f : themed.fields)
        EXPECT_EQ(f.fill, std::nullopt);
}

TEST(PrinterInk, RecognisesLabelPrinters)
{
    struct Case {
        const char* name;
        const char* model;
        bool label;
    };
    // Name and model both count, so DYMO in the model is enough. What follows the @ is a host and
    // must not count: zebra-host leaves Printer unrecognised.
    const Case cases[] = {
        {"Zebra_ZD421 @ office-mac", "", true},
        {"Brother QL-800 @ front-desk", "", true},
        {"TSC", "", true},
        {"HP LaserJet", "HP LaserJet Pro M404", false},
        {"Label Printer", "", true},
        {"Office", "DYMO LabelWriter 450", true},
        {"  SATO\t CL4NX ", "", true},
        {"Printer @ zebra-host", "", false},
        {"Canon_Inkjet", "Canon PIXMA", false},
        {"EPSON", "TM-T88", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrinterInk::isLabelPrinter(c.name, c.model), c.label) << c.name << " / " << c.model;
    // Covers trimming, lower case, a run of underscores becoming one blank, and the cut at the
    // first of two @ signs.
    EXPECT_EQ(PrinterInk::normalized("  Zebra__ZD421  @ host @ x"), "zebra zd421");
    EXPECT_EQ(PrinterInk::words().size(), 15 + 22);
}

TEST(PrinterInk, PrintsColor)
{
    // The third argument is a known answer about colour, or none. The same DYMO printer gives true
    // when told so, but false when the names alone must decide.
    EXPECT_FALSE(PrinterInk::printsColor("HP LaserJet", "", false));
    EXPECT_TRUE(PrinterInk::printsColor("DYMO LabelWriter 450", "", true));
    EXPECT_FALSE(PrinterInk::printsColor("DYMO LabelWriter 450", "", std::nullopt));
    EXPECT_TRUE(PrinterInk::printsColor("Office Inkjet", "EPSON ET-2800", std::nullopt));
}
