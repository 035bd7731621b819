// The job's page list, sticker, options and the wording of refusals and
// warnings.
#include "Model/BuiltIns.h"
#include "Shipping/ShippingJob.h"
#include "Shipping/ShippingSource.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace VodudAde;

namespace {

// Items with ids 0 and 1, the ids the expected page lists are written with. Only the first can
// carry a slip, so one call shows an item with a slip beside one without.
QList<ShippingItem> twoItems(bool firstHasSlip)
{
    ShippingItem a, b;
    a.id = 0;
    b.id = 1;
    if (firstHasSlip)
        a.slip = ShippingSlip{1, QRectF(0, 0, 612, 396), QuarterTurn::none};
    return {a, b};
}

} // namespace

TEST(ShippingJob, PageList)
{
    ShippingOptions options;
    options.packingSlips = true;
    options.sticker = QUuid::createUuid();
    using P = ShippingPage;
    // Pages go item by item, each label followed by its own slip and then its sticker. Item 1 has
    // no slip, so its label is followed directly by its sticker even though slips are switched on.
    EXPECT_EQ(ShippingJob::pages(twoItems(true), options, true),
              (QList<P>{P::label(0), P::slip(0), P::sticker(0), P::label(1), P::sticker(1)}));
    // Turning slips off drops item 0's slip although the item still has one. The sticker id is
    // still set here, so it is the false last argument alone that removes the stickers.
    options.packingSlips = false;
    EXPECT_EQ(ShippingJob::pages(twoItems(true), options, false), (QList<P>{P::label(0), P::label(1)}));
    // The opposite half of the sticker rule: with no sticker chosen, a true last argument adds
    // none. Both are needed for a sticker page.
    options.sticker.reset();
    EXPECT_EQ(ShippingJob::pages(twoItems(false), options, true), (QList<P>{P::label(0), P::label(1)}));
    EXPECT_TRUE(ShippingJob::pages({}, options, true).isEmpty());
}

// Size and print settings come from the options and replace the template's own, the sheet is
// cleared, and the margin is raised to at least 16. A margin of 6 becomes 16, while 20 is already
// above the minimum and stays 20.
TEST(ShippingJob, StickerTakesTheOptionsSizeNeverASheetAndAMargin)
{
    ShippingOptions options;
    options.size = LabelSize::millimeters(100, 150);
    options.print.rotate = true;
    options.print.dpi = 300;
    LabelTemplate base = BuiltIns::blank();
    for (double margin : {6.0, 20.0}) {
        base.margin = margin;
        base.sheet = QStringLiteral("5160");
        const LabelTemplate sticker = ShippingJob::sticker(base, options);
        EXPECT_EQ(sticker.margin, std::max(16.0, margin));
        EXPECT_FALSE(sticker.sheet);
        EXPECT_EQ(sticker.size, options.size);
        EXPECT_EQ(sticker.print, options.print);
    }
}

TEST(ShippingOptions, SizesAndStoredForm)
{
    const QList<LabelSize> sizes = ShippingSizes::all();
    // Stops the test on a wrong count, since the lines below index into the list.
    ASSERT_EQ(sizes.size(), 3);
    EXPECT_EQ(sizes[0], LabelSize::inches(4, 6));
    // Sizes are held in points, 72 to the inch and 25.4 mm to the inch, so 100 × 150 mm is about
    // 283.46 × 425.20.
    EXPECT_DOUBLE_EQ(sizes[1].width, 100 * 72 / 25.4);
    EXPECT_DOUBLE_EQ(sizes[1].height, 150 * 72 / 25.4);
    EXPECT_EQ(sizes[2], LabelSize::inches(4, 4));

    // Text that isn't valid JSON becomes an empty object here and reads like "{}", so a slip in
    // one of these literals would show up as default options, not as a parse error.
    auto read = [](const char* json) { return ShippingOptions::fromJson(QJsonDocument::fromJson(json).object()); };
    // Missing keys take their defaults, so an empty object is accepted.
    EXPECT_EQ(read("{}"), ShippingOptions{});
    const auto whole = read(R"({"preset":"wholePage"})");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->preset, ShippingPreset::wholePage);
    EXPECT_EQ(whole->print.dpi, 203);
    // A key that is present but wrong refuses the whole object instead of falling back to the
    // default: here an unknown preset name, below a string where a bool belongs.
    EXPECT_FALSE(read(R"({"preset":"topRight"})"));
    EXPECT_FALSE(read(R"({"packingSlips":"yes"})"));
    // The id is accepted in lower case but written back in upper case without braces, which is not
    // the form QUuid::toString() gives by default.
    const auto lower = read(R"({"sticker":"0b5e5c2a-1f7e-4c59-9a51-8f0e8c6d2b11"})");
    ASSERT_TRUE(lower && lower->sticker);
    const QJsonObject written = *lower->toJson();
    EXPECT_EQ(written.value(u"sticker").toString(), QStringLiteral("0B5E5C2A-1F7E-4C59-9A51-8F0E8C6D2B11"));
    // With no sticker chosen the key is left out altogether, not written as null.
    EXPECT_FALSE(ShippingOptions{}.toJson()->contains(u"sticker"));
    // Stored in the order of the fields, the size's and the print settings'.
    EXPECT_EQ(lower->encode(),
              QByteArray(R"({"preset":"automatic","packingSlips":false,"sticker":"0B5E5C2A-1F7E-4C59-9A51-8F0E8C6D2B11",)"
                         R"("size":{"width":288,"height":432,"unit":"inches"},)"
                         R"("print":{"rotate":false,"offsetX":0,"offsetY":0,"dpi":203}})"));
    EXPECT_EQ(ShippingOptions::fromJson(QJsonDocument::fromJson(*lower->encode()).object()), *lower);

    ShippingOptions inches, millimetres;
    // The same 288 × 432 points as the default 4 × 6 in, differing only in the unit, so the unit
    // has to count when options are compared.
    millimetres.size = LabelSize{288, 432, LengthUnit::millimeters};
    EXPECT_NE(inches, millimetres);
}

TEST(ShippingJob, RefusalsAndWarningsAreWorded)
{
    PDFFindings redacted;
    redacted.redactionPages = {3};
    EXPECT_EQ(ShippingJob::refusal(redacted),
              QStringLiteral("Page 3: redactions are marked but not applied, so the words are still there. Such a page "
                             "isn’t shown, printed or saved. Apply them in the app that made them, save the PDF and "
                             "open it again."));

    // Runs of pages are shortened: 1, 2, 3 become “1–3” and 5 stands alone. Two kinds of finding
    // give two paragraphs with a blank line between, lost content first, each with its own page
    // list.
    PDFFindings lost;
    lost.lostPages = {1, 2, 3, 5};
    lost.secretPages = {2};
    EXPECT_EQ(ShippingJob::refusal(lost),
              QStringLiteral("Pages 1–3, 5: content that shows on screen would be missing. Download the label again, "
                             "or save a flattened copy from the app that made it.\n\nPage 2: a password field would "
                             "print what was typed in it, in plain text. Clear the field, or save a flattened copy "
                             "from the app that filled it in."));

    // Findings that warn without refusing. Pages 1 and 2 are listed as “1, 2”, so two neighbours
    // are not joined into a range as three are.
    PDFFindings warned;
    warned.hiddenPages = {1};
    warned.coveredPages = {1, 2};
    warned.leftOutPages = {4};
    warned.unsureFieldPages = {1};
    // The empty name in the middle is skipped in the wording, leaving “Name”, “Date” with no empty
    // quotes between them.
    warned.fieldNames = {QStringLiteral("Name"), QString(), QStringLiteral("Date")};
    warned.xfaPages = {1};
    EXPECT_FALSE(ShippingJob::refusal(warned));
    // One sentence per kind of finding, in a fixed order. The last, about searching and copying,
    // comes from the true argument and not from the findings, so it names no page.
    EXPECT_EQ(ShippingJob::warnings(warned, true),
              (QStringList{
                  QStringLiteral("Page 1: content on layers that are off may show."),
                  QStringLiteral("Pages 1, 2: something added on top covers words. In a saved PDF the words under it "
                                 "can still be copied."),
                  QStringLiteral("Page 4: some marks can’t be drawn and will be missing."),
                  QStringLiteral("Page 1: the filled-in fields “Name”, “Date” can’t be drawn the way readers show "
                                 "them and will be missing. Print the label to a PDF file from your PDF viewer, and "
                                 "open that copy."),
                  QStringLiteral("The label holds an XFA form with no fields to fall back on: what Adobe Reader shows "
                                 "may differ from these pages."),
                  QStringLiteral("Some words in the saved PDF look right but can’t be searched or copied, because of "
                                 "their fonts."),
              }));
    // Without names the sentence speaks of filled-in fields in general. It keeps index 3, because
    // the three warnings before it are still given.
    warned.fieldNames.clear();
    EXPECT_TRUE(ShippingJob::warnings(warned, false)[3].startsWith(QStringLiteral("Page 1: filled-in fields can’t")));
    EXPECT_TRUE(ShippingJob::warnings(PDFFindings{}, false).isEmpty());
}

TEST(ShippingSource, RefusalsAreWorded)
{
    using R = FaithfulPDF::Refusal;
    const QString name = QStringLiteral("label.pdf");
    struct Case {
        R refusal;
        // UTF-8 text with curly quotes, so it is converted with fromUtf8 before it is compared.
        const char* title;
    };
    // Unreadable and empty files share one title; the other refusals each have their own.
    for (const Case& c : {Case{R::locked, "“label.pdf” is locked"}, Case{R::restricted, "“label.pdf” can’t be printed"},
                          Case{R::dynamicForm, "“label.pdf” can’t be drawn"},
                          Case{R::foreignProtection, "“label.pdf” is protected"},
                          Case{R::tooManyPages, "“label.pdf” has too many pages"},
                          Case{R::unreadable, "“label.pdf” couldn’t be read"},
                          Case{R::empty, "“label.pdf” couldn’t be read"}}) {
        EXPECT_EQ(ShippingSource::refusalMessage(c.refusal, name).title, QString::fromUtf8(c.title));
    }
    EXPECT_EQ(ShippingSource::refusalMessage(R::locked, name).detail,
              QStringLiteral("It needs a password to open. Open it in a PDF viewer, export an unlocked copy, then "
                             "open that."));
    // A file not read at all: one that isn't there asks to look for it, any
    // other says why in the reader's own sentence.
    using Kind = Files::ReadFailure::Kind;
    const QString why = QStringLiteral("“label.pdf” is a folder, not a file, so it wasn’t read.");
    // The missing file's own sentence is replaced by advice, while the folder's sentence is passed
    // through unchanged, which is why it stands on both sides of its pair. The title is the same
    // for both.
    for (const auto& [failure, detail] :
         {std::pair{Files::ReadFailure{Kind::missing, QStringLiteral("“label.pdf” isn’t there any more.")},
                    QStringLiteral("Check that the file is still there and try again.")},
          std::pair{Files::ReadFailure{Kind::notRegular, why}, why}}) {
        const auto message = ShippingSource::unreadableFileMessage(name, failure);
        EXPECT_EQ(message.title, QStringLiteral("“label.pdf” couldn’t be opened"));
        EXPECT_EQ(message.detail, detail);
    }
}
