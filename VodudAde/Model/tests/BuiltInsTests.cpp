/*
 * Checks the built-in label templates against tables written out by hand, so a change to the
 * catalogue needs the same change in the expectations here. Most tests walk the numbers 1 to 39
 * through nth and compare fields directly, while others go through TemplateJson to see which
 * optional keys are written and whether a template reads back equal. The catalogue is one list
 * handed out by reference, so tests that edit a template or extend the list work on a copy. One
 * test starts this same program again as a child process to compare ids across two runs.
 */
#include "Core/Json.h"
#include "Model/BuiltIns.h"
#include "Model/TemplateJson.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QHash>
#include <QProcess>
#include <bit>
#include <cstdio>
#include <functional>
#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace VodudAde;

namespace {

// Takes the catalogue number, which starts at 1, so nth(1) is index 0 and nth(39) is index 38. A
// number below 1 or above the list's size is out of range for QList::at. The result refers into
// the shared list and is no copy.
const LabelTemplate& nth(int number)
{
    return BuiltIns::templates().at(number - 1);
}

// Decodes as UTF-8, so literals holding characters such as the curly apostrophe compare correctly
// with the catalogue's text. The literal must end in a null character, which is how its length is
// found.
QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Returns catalogue numbers, not list indexes. The loop runs to the list's real size rather than a
// fixed 39, so a surplus template that passes the test appears in the result as 40 and fails the
// comparison.
std::set<int> numbersWhere(const std::function<bool(const LabelTemplate&)>& test)
{
    std::set<int> numbers;
    for (int n = 1; n <= int(BuiltIns::templates().size()); ++n) {
        if (test(nth(n)))
            numbers.insert(n);
    }
    return numbers;
}

} // namespace

TEST(BuiltIns, CatalogueHoldsThirtyNineTemplatesWithFixedIds)
{
    const QList<LabelTemplate>& list = BuiltIns::templates();
    // Stops the test here on a wrong count, because the loop below asks nth for numbers up to 39
    // and a shorter list would be indexed past its end.
    ASSERT_EQ(list.size(), 39);
    EXPECT_EQ(list.first().name, u("Price Tag"));
    EXPECT_EQ(list.last().name, u("Live Sale Bag Label"));

    QSet<QString> names;
    for (int n = 1; n <= 39; ++n) {
        const LabelTemplate& tmpl = nth(n);
        // Pads the number to twelve decimal digits, the length of a UUID's last group: 7 becomes
        // 000000000007.
        const QString expected = QStringLiteral("1ABE1000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
        EXPECT_EQ(Json::uuidText(tmpl.id), expected) << n;
        EXPECT_EQ(tmpl.id, BuiltIns::templateId(n));
        names.insert(tmpl.name);
    }
    EXPECT_EQ(names.size(), 39) << "template names must differ";
    EXPECT_FALSE(names.contains(u("Blank Label")));
    // Decimal, not hexadecimal.
    EXPECT_TRUE(Json::uuidText(nth(10).id).endsWith(u("000000000010")));
    // In base 16 these two ids would end in a and 27 instead.
    EXPECT_TRUE(Json::uuidText(nth(39).id).endsWith(u("000000000039")));

    // Every read gives the same list, line ids included.
    EXPECT_EQ(&BuiltIns::templates(), &list);
    const QList<LabelTemplate> copy = BuiltIns::templates();
    EXPECT_EQ(copy, list);
}

// Name, kind, size in points, margin, border and line names of every
// template, as the catalogue lists them.
TEST(BuiltIns, EveryTemplateHasItsNameKindSizeBorderAndLines)
{
    // One expected template. The rows fill these members by position, so a new member has to be
    // added at the same place in each row. Width and height are points at 72 to the inch: 162 by
    // 90 is 2.25 by 1.25 in.
    struct Row {
        int number;
        const char* name;
        LabelKind kind;
        double width;
        double height;
        double margin;
        LabelBorder border;
        QStringList lines;
    };
    using K = LabelKind;
    using B = LabelBorder;
    const Row rows[] = {
        {1, "Price Tag", K::priceTag, 162, 90, 5, B::none, {"Name", "Price", "SKU"}},
        {2, "Small Price Tag", K::priceTag, 153, 72, 4, B::none, {"Name", "Price"}},
        {3, "Sale Tag", K::priceTag, 108, 72, 4, B::thin, {"Banner", "Price", "Was"}},
        {4, "Barcode Label", K::inventory, 144, 72, 4, B::none, {"SKU", "Name"}},
        {5, "Inventory Label", K::inventory, 162, 90, 5, B::none, {"Name", "UPC", "Bin", "Received"}},
        {6, "QR Label", K::inventory, 144, 72, 5, B::none, {"Link", "Name"}},
        {7, "Address Label", K::address, 252, 81, 7, B::none, {"Name", "Street", "City"}},
        {8, "Shipping Label", K::address, 288, 432, 16, B::none,
         {"From", "Ship To", "Name", "Street", "City", "Order", "Note"}},
        {9, "eBay Item Label", K::seller, 162, 90, 5, B::none, {"Title", "SKU", "Condition", "Bin"}},
        {10, "Etsy Product Tag", K::seller, 162, 90, 6, B::rounded, {"Logo", "Title", "Price", "SKU"}},
        {11, "Poshmark Closet Tag", K::seller, 162, 90, 5, B::none,
         {"Title", "Brand", "Size", "SKU", "Condition", "Bin"}},
        {12, "Bin Location Label", K::seller, 288, 144, 10, B::thick, {"Bin", "Bin Code", "Contents"}},
        {13, "Order Pick Label", K::seller, 288, 144, 9, B::none, {"Order", "Title", "SKU", "Qty", "Buyer"}},
        {14, "Fragile", K::sticker, 144, 72, 6, B::thick, {"Word", "Note"}},
        {15, "Do Not Bend", K::sticker, 144, 72, 6, B::thick, {"Word", "Note"}},
        {16, "Thank You", K::sticker, 144, 72, 6, B::rounded, {"Logo", "Thanks", "Note"}},
        {17, "Return Address", K::sticker, 144, 72, 6, B::none, {"Name", "Street", "City"}},
        {18, "Media Mail", K::sticker, 144, 72, 6, B::thin, {"Word", "Note"}},
        {19, "FNSKU Label", K::seller, 162, 90, 5, B::none, {"FNSKU", "Title", "Condition"}},
        {20, "FNSKU Sheet (30 per sheet)", K::seller, 189, 72, 4, B::none, {"FNSKU", "Title", "Condition"}},
        {21, "Hello Name Tag", K::nameTag, 288, 144, 8, B::rounded, {"Hello", "My Name Is", "Name"}},
        {22, "Name Badge", K::nameTag, 288, 144, 8, B::thin, {"Event", "Name", "Company"}},
        {23, "Mailing Labels (30 per sheet)", K::address, 189, 72, 6, B::none, {"Name", "Street", "City"}},
        {24, "File Folder Label", K::home, 247.5, 48.002399999999994, 4, B::none, {"Title", "Detail"}},
        {25, "Pantry Jar Label", K::home, 162, 90, 6, B::rounded, {"Item", "Made", "Use By"}},
        {26, "Freezer Label", K::home, 162, 90, 6, B::thick, {"Item", "Amount", "Frozen", "Use By"}},
        {27, "Moving Box Label", K::home, 288, 432, 14, B::thick, {"Room", "Box", "Contents", "Handling"}},
        {28, "Storage Box Label", K::home, 288, 144, 9, B::thick, {"Room", "Contents", "Box"}},
        {29, "Cable Label", K::home, 144, 72, 5, B::dashed, {"Name", "Wrap", "Name (other end)"}},
        {30, "Kids\u2019 Name Label", K::kids, 144, 72, 6, B::rounded, {"Name", "Class"}},
        {31, "Book Label", K::kids, 162, 90, 7, B::double_, {"Heading", "Name", "Class"}},
        {32, "Gift Tag", K::event, 162, 90, 7, B::rounded, {"Greeting", "To", "From"}},
        {33, "Place Card", K::event, 288, 144, 10, B::double_, {"Name", "Table"}},
        {34, "Table Number", K::event, 288, 432, 18, B::double_, {"Heading", "Table", "Event"}},
        {35, "Day Dot Label", K::food, 144, 72, 4, B::none, {"Day", "Item", "Prep", "Use By"}},
        {36, "Food Rotation Label", K::food, 162, 90, 5, B::thin, {"Day", "Item", "Prep", "By", "Use By"}},
        {37, "Book Spine Label", K::library, 72, 108, 4, B::thin, {"Call Number", "Library"}},
        {38, "Genre Spine Label", K::library, 72, 108, 4, B::thin, {"Genre", "Level", "Author"}},
        {39, "Live Sale Bag Label", K::seller, 162, 90, 5, B::none, {"Buyer", "Title", "Order", "Price", "Qty"}},
    };
    // The loop below visits only the rows that exist, so without this count a dropped row would
    // leave its template unchecked and the test would still pass.
    ASSERT_EQ(std::size(rows), std::size_t(39));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.number);
        const LabelTemplate& tmpl = nth(row.number);
        EXPECT_EQ(tmpl.name, u(row.name));
        EXPECT_EQ(tmpl.kind, row.kind);
        // Sizes are compared exactly, with no tolerance. That is why row 24 spells its height with
        // all its digits: 48.0024 would be a different double.
        EXPECT_EQ(tmpl.size.width, row.width);
        EXPECT_EQ(tmpl.size.height, row.height);
        // The unit is kept apart from the numbers: width and height are in points even though the
        // unit says inches.
        EXPECT_EQ(tmpl.size.unit, LengthUnit::inches);
        EXPECT_EQ(tmpl.margin, row.margin);
        EXPECT_EQ(tmpl.border, row.border);
        QStringList names;
        for (const LabelField& line : tmpl.fields)
            names.append(line.name);
        // Comparing whole lists catches a missing or surplus line and also two lines in the wrong
        // order.
        EXPECT_EQ(names, row.lines);
    }
}

TEST(BuiltIns, KindsFollowTheCatalogueSections)
{
    // The sets hold 39 numbers in all and none appears twice, so each template belongs to exactly
    // one kind. A template moved to another kind fails twice when both kinds are listed: it is
    // missing from one set and surplus in the other.
    const std::map<LabelKind, std::set<int>> expected = {
        {LabelKind::priceTag, {1, 2, 3}},
        {LabelKind::inventory, {4, 5, 6}},
        {LabelKind::address, {7, 8, 23}},
        {LabelKind::seller, {9, 10, 11, 12, 13, 19, 20, 39}},
        {LabelKind::sticker, {14, 15, 16, 17, 18}},
        {LabelKind::nameTag, {21, 22}},
        {LabelKind::home, {24, 25, 26, 27, 28, 29}},
        {LabelKind::kids, {30, 31}},
        {LabelKind::event, {32, 33, 34}},
        {LabelKind::food, {35, 36}},
        {LabelKind::library, {37, 38}},
    };
    for (const auto& [kind, numbers] : expected) {
        EXPECT_EQ(numbersWhere([kind](const LabelTemplate& t) { return t.kind == kind; }), numbers)
            << rawValue(kind).toStdString();
    }
}

TEST(BuiltIns, CommonSettingsHoldForEveryTemplate)
{
    // The three templates tied to a sheet layout. They differ from the rest in two ways checked
    // below: a resolution of 600 instead of 203, and a sheet code.
    const std::set<int> sheets = {20, 23, 24};
    for (int n = 1; n <= 39; ++n) {
        SCOPED_TRACE(n);
        const LabelTemplate& tmpl = nth(n);
        EXPECT_EQ(tmpl.serial, SerialSettings{});
        // The whole settings object is compared, so besides the resolution every other print
        // setting must still have its default.
        EXPECT_EQ(tmpl.print, (PrintSettings{.dpi = sheets.contains(n) ? 600 : 203}));
        EXPECT_EQ(tmpl.sheet.has_value(), sheets.contains(n));
        for (const LabelField& line : tmpl.fields) {
            SCOPED_TRACE(line.name.toStdString());
            EXPECT_TRUE(line.source.isTyped());
            // Compared with what PriceNotationDefaults reports during this run, not with a fixed
            // symbol, so the test doesn't depend on which currency that is.
            EXPECT_EQ(line.currency, PriceNotationDefaults::currentSymbol());
            EXPECT_EQ(line.priceNotation, PriceNotationDefaults::current());
            EXPECT_FALSE(line.addsCheckDigit);
            EXPECT_TRUE(line.imageFile.isEmpty());
            EXPECT_EQ(line.imageStyle, ImageStyle::blackAndWhite);
            // Every prefix ends with its space ("Was ", "Bin ", "Rec’d ", …).
            if (!line.prefix.isEmpty()) {
                EXPECT_TRUE(line.prefix.endsWith(QLatin1Char(' '))) << line.prefix.toStdString();
            }
        }
    }
    // The sheet is optional; comparing it directly with a text is false when it is empty, so no
    // separate check for a value is needed.
    EXPECT_EQ(nth(20).sheet, u("5160"));
    EXPECT_EQ(nth(23).sheet, u("5160"));
    EXPECT_EQ(nth(24).sheet, u("5366"));
}

// The keys a stored copy of each template carries beyond the ones always
// written: a transcription slip in any table shows up here.
TEST(BuiltIns, WrittenKeysMatchTheCatalogue)
{
    // Whole-template keys are collected by number. Keys of a line need the line's name as well,
    // since one template can have several lines with a fill, as 21 does.
    std::set<int> sheet, background, borderColor;
    std::set<std::pair<int, QString>> fill, dayColors, stacked;
    for (int n = 1; n <= 39; ++n) {
        const auto json = TemplateJson::toJson(nth(n));
        ASSERT_TRUE(json.has_value()) << n;
        // The writer leaves out a key whose value equals the reader's fallback, so finding the key
        // means the template departs from that default.
        if (json->contains(u("sheet")))
            sheet.insert(n);
        if (json->contains(u("background")))
            background.insert(n);
        if (json->contains(u("borderColor")))
            borderColor.insert(n);
        for (const QJsonValue& value : json->value(u("fields")).toArray()) {
            const QJsonObject line = value.toObject();
            // The number is part of the key because line names recur: both 35 and 36 have a line
            // called Day.
            const std::pair<int, QString> key{n, line.value(u("name")).toString()};
            if (line.contains(u("fill")))
                fill.insert(key);
            if (line.contains(u("dayColors")))
                dayColors.insert(key);
            if (line.contains(u("stacked")))
                stacked.insert(key);
        }
    }
    // The extra parentheses around the expected sets here and below keep the commas inside the
    // braces or template arguments from being taken as separators between macro arguments.
    EXPECT_EQ(sheet, (std::set<int>{20, 23, 24}));
    EXPECT_EQ(background, (std::set<int>{16, 30}));
    // A border alone doesn't put a template in this list. Template 3 has a thin border but is
    // absent, because its border is black, the default. The border sets in the palette test below
    // add up to these same numbers, so a change to a border colour usually touches both.
    EXPECT_EQ(borderColor, (std::set<int>{14, 15, 16, 18, 21, 22, 25, 26, 28, 30, 31, 32, 33, 34, 38}));
    EXPECT_EQ(fill, (std::set<std::pair<int, QString>>{{18, u("Word")},
                                                        {21, u("Hello")},
                                                        {21, u("My Name Is")},
                                                        {22, u("Event")},
                                                        {24, u("Title")},
                                                        {27, u("Room")},
                                                        {28, u("Room")},
                                                        {35, u("Day")},
                                                        {36, u("Day")},
                                                        {38, u("Genre")}}));
    EXPECT_EQ(dayColors, (std::set<std::pair<int, QString>>{{35, u("Day")}, {36, u("Day")}}));
    EXPECT_EQ(stacked, (std::set<std::pair<int, QString>>{{37, u("Call Number")}, {38, u("Author")}}));
}

// Where each palette colour is used: border, paper, ink and bands.
TEST(BuiltIns, PaletteColoursAreUsedWhereTheCatalogueSays)
{
    // Holds sets of template numbers, so a colour used on several lines of one template counts
    // once: the two red bands of 21 give just 21.
    struct Use {
        std::set<int> border = {}, background = {}, ink = {}, band = {};
        bool operator==(const Use&) const = default;
    };
    // Keyed by the colour's hex text. Indexing creates an entry with empty sets the first time a
    // colour turns up.
    std::map<QString, Use> actual;
    std::set<int> whiteInk;
    for (int n = 1; n <= 39; ++n) {
        const LabelTemplate& tmpl = nth(n);
        // Black borders, white paper and black ink are the defaults and stay out of the map;
        // otherwise nearly the whole catalogue would be listed under them.
        if (tmpl.borderColor != LabelColor::black)
            actual[tmpl.borderColor.hex()].border.insert(n);
        if (tmpl.background != LabelColor::white)
            actual[tmpl.background.hex()].background.insert(n);
        for (const LabelField& line : tmpl.fields) {
            // White ink is tested first and goes to its own set, so it adds no white entry to the
            // map.
            if (line.color == LabelColor::white)
                whiteInk.insert(n);
            else if (line.color != LabelColor::black)
                actual[line.color.hex()].ink.insert(n);
            // Recorded whatever the ink is, and with no colour left out, so a black or white band
            // would show up as an unexpected colour.
            if (line.fill)
                actual[line.fill->hex()].band.insert(n);
        }
    }
    // A set not named in an entry is empty, and that is an expectation too: the first dark pink,
    // for instance, may colour a border and ink in 16 but no paper or band.
    const std::map<QString, Use> expected = {
        {u("#C62828"), {.border = {14, 21}, .ink = {14, 27, 32}, .band = {21}}},
        {u("#1565C0"), {.border = {15, 18, 22, 26}, .ink = {15, 26}, .band = {18, 22, 27, 35, 36}}},
        {u("#0D2F5E"), {.border = {33, 34}, .ink = {15, 18, 22, 24, 33, 34}}},
        {u("#2E7D32"), {.border = {25, 28, 32}, .ink = {17, 25, 32}, .band = {28}}},
        {u("#AD1457"), {.border = {16}, .ink = {16}}},
        {u("#5C0A2E"), {.ink = {16}}},
        {u("#FFF5F8"), {.background = {16}}},
        {u("#6A1B9A"), {.border = {30, 38}, .ink = {30, 38}, .band = {38}}},
        {u("#F7F0FA"), {.background = {30}}},
        {u("#00695C"), {.border = {31}, .ink = {31}}},
        {u("#DCEBFA"), {.band = {24}}},
    };
    // Must come before the loop, for two reasons. The loop visits only expected colours, so an
    // additional one would go unseen, and its indexing adds an entry for a missing colour, which
    // would make the sizes agree.
    EXPECT_EQ(actual.size(), expected.size());
    for (const auto& [hex, use] : expected) {
        SCOPED_TRACE(hex.toStdString());
        EXPECT_EQ(actual[hex].border, use.border);
        EXPECT_EQ(actual[hex].background, use.background);
        EXPECT_EQ(actual[hex].ink, use.ink);
        EXPECT_EQ(actual[hex].band, use.band);
    }
    // White ink only on bands.
    EXPECT_EQ(whiteInk, (std::set<int>{18, 21, 22, 27, 28, 35, 36, 38}));
    // The set above only names templates; this looks at the single lines. These templates have
    // white paper, so white text without a band would not be visible. The reverse doesn't hold: 24
    // has a pale band with dark ink.
    for (int n : whiteInk) {
        for (const LabelField& line : nth(n).fields) {
            if (line.color == LabelColor::white) {
                EXPECT_TRUE(line.fill.has_value()) << n;
            }
        }
    }
}

TEST(BuiltIns, EveryTemplateReadsBackEqualFromItsJson)
{
    // A copy, so that appending the blank template leaves the shared catalogue at 39.
    QList<LabelTemplate> all = BuiltIns::templates();
    all.append(BuiltIns::blank());
    for (const LabelTemplate& tmpl : all) {
        SCOPED_TRACE(tmpl.name.toStdString());
        for (bool indented : {false, true}) {
            const auto data = TemplateJson::encode(tmpl, indented);
            // The message is evaluated only when the assertion fails. That matters because error()
            // may be called only on a result that holds no value.
            ASSERT_TRUE(data.has_value()) << data.error().message.toStdString();
            const auto back = TemplateJson::decode(*data);
            ASSERT_TRUE(back.has_value()) << back.error().message.toStdString();
            // Also covers what the writer left out: for each omitted key the reader has to supply
            // the very value the template had.
            EXPECT_EQ(*back, tmpl);
        }
    }
}

TEST(BuiltIns, FnskuLinesAreSharedByTheLabelAndTheSheet)
{
    // These ids are fixed texts, unlike those of the other lines, which are new in each process.
    const QStringList ids = {u("F05C0000-0000-4000-8000-000000000001"), u("F05C0000-0000-4000-8000-000000000002"),
                             u("F05C0000-0000-4000-8000-000000000003")};
    const LabelTemplate& label = nth(19);
    const LabelTemplate& sheet = nth(20);
    EXPECT_EQ(label.fields, sheet.fields);
    EXPECT_EQ(label.fields, BuiltIns::fnskuFields());
    // Guards the indexing below, which needs three lines.
    ASSERT_EQ(label.fields.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Json::uuidText(label.fields[i].id), ids[i]);

    const LabelField& code = label.fields[0];
    EXPECT_EQ(code.kind, FieldKind::barcode);
    EXPECT_EQ(code.text, u("X001ABCDEF"));
    EXPECT_EQ(code.share, 1.9);
    EXPECT_EQ(code.symbology, Symbology::code128);
    const LabelField& title = label.fields[1];
    EXPECT_EQ(title.kind, FieldKind::text);
    // This sample has 58 characters, so it stays within the limit of 60 checked below. A longer
    // sample would go past it.
    EXPECT_EQ(title.text, u("Speckled Stoneware Coffee Mug, 12 oz, Handmade, Sage Green"));
    EXPECT_EQ(title.share, 0.9);
    EXPECT_EQ(title.alignment, TextAlignment::leading);
    EXPECT_EQ(title.maxLines, 2);
    EXPECT_EQ(title.maxCharacters, 60);
    const LabelField& condition = label.fields[2];
    EXPECT_EQ(condition.text, u("New"));
    EXPECT_EQ(condition.share, 0.5);
    EXPECT_EQ(condition.alignment, TextAlignment::leading);
    EXPECT_EQ(condition.weight, FontWeight::bold);

    // Two separate lists: changing a copy of one changes neither template.
    std::optional<LabelTemplate> copy = BuiltIns::named(u("FNSKU Label"));
    ASSERT_TRUE(copy.has_value());
    // Writing through the non-const index makes the copied list detach from storage it may share,
    // so the catalogue keeps its text. The removal on the next line tests the same for the list's
    // length.
    copy->fields[0].text = u("X00CHANGED");
    copy->fields.removeLast();
    EXPECT_EQ(nth(19).fields[0].text, u("X001ABCDEF"));
    EXPECT_EQ(nth(19).fields.size(), 3);
    EXPECT_EQ(nth(20).fields, BuiltIns::fnskuFields());
}

TEST(BuiltIns, LineIdsAreUniqueApartFromTheFnskuLines)
{
    // How many times each line id occurs in the whole catalogue.
    QHash<QUuid, int> seen;
    for (const LabelTemplate& tmpl : BuiltIns::templates()) {
        for (const LabelField& line : tmpl.fields) {
            EXPECT_FALSE(line.id.isNull());
            ++seen[line.id];
        }
    }
    // The three shared lines must occur exactly twice, once in 19 and once in 20. take() also
    // removes the entry, and gives 0 for an id that never occurred. This has to run before the
    // next loop, which expects a count of 1 for everything left.
    for (const LabelField& line : BuiltIns::fnskuFields())
        EXPECT_EQ(seen.take(line.id), 2);
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << it.key().toString().toStdString();
    // The blank template is not in the list, so its line was not counted; its id must differ from
    // those still in the table.
    EXPECT_FALSE(seen.contains(BuiltIns::blank().fields.first().id));
}

// Template ids and the FNSKU line ids are the same in every process; every
// other line id is new in each. The test runs itself once more as a child
// process that prints its ids.
TEST(BuiltIns, OnlyFixedIdsSurviveARestart)
{
    // Marks the child process. Only whether it is set matters, not its value.
    const char* printVariable = "TAGSMITH_TEST_PRINT_BUILTIN_IDS";
    // Ids in catalogue order, marked T for a template and L for a line, so that the same position
    // means the same item in both processes.
    QStringList mine;
    for (const LabelTemplate& tmpl : BuiltIns::templates()) {
        mine.append(u("T ") + Json::uuidText(tmpl.id));
        for (const LabelField& line : tmpl.fields)
            mine.append(u("L ") + Json::uuidText(line.id));
    }
    // The child prints its ids and returns before it reaches the code that starts a process;
    // without this exit each child would start another one. The ID prefix tells these lines from
    // the test framework's own output.
    if (qEnvironmentVariableIsSet(printVariable)) {
        for (const QString& id : mine)
            std::printf("ID %s\n", qPrintable(id));
        return;
    }

    QProcess child;
    // Setting a process environment replaces the inherited one as a whole, so it starts from the
    // current variables and adds one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(printVariable), u("1"));
    child.setProcessEnvironment(environment);
    // applicationFilePath() needs a QCoreApplication, so the program running the tests must have
    // created one. The filter names this very test: renaming the test without changing the filter
    // would leave the child with nothing to run.
    child.start(QCoreApplication::applicationFilePath(),
                {u("--gtest_filter=BuiltIns.OnlyFixedIdsSurviveARestart")});
    // Waits at most a minute. The result is also false when the child could not be started.
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitCode(), 0);
    QStringList theirs;
    for (const QString& line : QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(u("ID ")))
            theirs.append(line.mid(3));
    }
    // The lists are compared position by position below, which needs equal lengths.
    ASSERT_EQ(theirs.size(), mine.size());

    // The only line ids expected to be equal in both processes. They come up six times in the
    // list, three in each FNSKU template.
    QSet<QString> fixed;
    for (const LabelField& line : BuiltIns::fnskuFields())
        fixed.insert(u("L ") + Json::uuidText(line.id));
    for (qsizetype i = 0; i < mine.size(); ++i) {
        if (mine[i].startsWith(u("T ")) || fixed.contains(mine[i])) {
            EXPECT_EQ(theirs[i], mine[i]);
        } else {
            // Equality here would mean an id has become fixed, since two freshly made random ids
            // practically never coincide.
            EXPECT_NE(theirs[i], mine[i]);
        }
    }
}

TEST(BuiltIns, FileFolderLabelMatchesTheSheetBitForBit)
{
    const LabelSize size = nth(24).size;
    // Written as the product on purpose. Its double is 48.002399999999994, whereas a true two
    // thirds of an inch would be 48 points and fail.
    const double sheetHeight = 0.6667 * 72;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(size.height), std::bit_cast<std::uint64_t>(sheetHeight));
    EXPECT_EQ(size.height, 48.002399999999994);
    EXPECT_EQ(size.height, inchesToPoints(0.6667));
    // 3.4375 in at 72 points to the inch.
    EXPECT_EQ(size.width, 247.5);
    // The 30-up sheet templates are 2.625 × 1 in.
    EXPECT_EQ(nth(20).size, LabelSize::inches(2.625, 1));
    // At 72 points to the inch that is 189 by 72 points.
    EXPECT_EQ(nth(23).size, nth(20).size);
}

TEST(BuiltIns, SampleLinesKeepTheirExactTexts)
{
    // A text line, not a price: the dollar sign stays in every locale.
    const LabelField& was = nth(3).fields[2];
    EXPECT_EQ(was.kind, FieldKind::text);
    EXPECT_EQ(was.text, u("$14.00"));
    EXPECT_EQ(was.prefix, u("Was "));
    EXPECT_EQ(nth(3).fields[1].kind, FieldKind::price);

    const LabelField& received = nth(5).fields[3];
    EXPECT_EQ(received.kind, FieldKind::date);
    EXPECT_TRUE(received.text.isEmpty());
    EXPECT_EQ(received.prefix, u("Rec\u2019d "));
    // Six characters but eight bytes, because the curly apostrophe takes three bytes in UTF-8. A
    // straight one would give 6.
    EXPECT_EQ(received.prefix.toUtf8().size(), 8);
    EXPECT_EQ(nth(5).fields[1].symbology, Symbology::upcA);

    const LabelField& from = nth(8).fields[0];
    // Exactly one line break makes two lines of text, which matches the limit of two checked
    // below.
    EXPECT_EQ(from.text.count(QLatin1Char('\n')), 1);
    EXPECT_EQ(from.text, u("Maple & Moss Goods\n12 Elm Street, Fernwood, OR 97000"));
    EXPECT_EQ(from.maxLines, 2);

    // The bin's text twice: heavy text and an uncaptioned barcode beside it.
    const LabelTemplate& bin = nth(12);
    EXPECT_EQ(bin.fields[0].text, u("B-07"));
    EXPECT_EQ(bin.fields[1].text, u("B-07"));
    EXPECT_EQ(bin.fields[1].kind, FieldKind::barcode);
    EXPECT_TRUE(bin.fields[1].sameRow);
    EXPECT_FALSE(bin.fields[1].showsText);

    // Both logo lines are picture lines that come without a picture file.
    for (int n : {10, 16}) {
        EXPECT_EQ(nth(n).fields[0].kind, FieldKind::image);
        EXPECT_TRUE(nth(n).fields[0].imageFile.isEmpty());
    }

    const LabelField& useBy = nth(25).fields[2];
    EXPECT_EQ(useBy.dayOffset, 180);
    EXPECT_EQ(useBy.dateStyle, DateStyle::medium);
    EXPECT_EQ(nth(26).fields[3].dayOffset, 90);
    EXPECT_EQ(nth(6).fields[0].symbology, Symbology::qr);
    EXPECT_FALSE(nth(6).fields[0].showsText);
    // The nine characters are the room, the middle dot and the spaces around them; the text after
    // the dot is not checked here.
    EXPECT_EQ(nth(30).fields[1].text.left(9), u("Room 4 \u00B7 "));
    // The book label and the name label use the same sample name, so changing one means changing
    // the other.
    EXPECT_EQ(nth(31).fields[1].text, nth(30).fields[0].text);
    EXPECT_TRUE(nth(39).fields[0].text.startsWith(QLatin1Char('@')));
}

TEST(BuiltIns, LaterTemplatesHaveOnlyTheLinesDescribed)
{
    // Across 21…39: one barcode line and one plain price line (both in the
    // live-sale label), no serial or picture line, no shortened text.
    std::set<std::pair<int, FieldKind>> barcodeOrPrice;
    for (int n = 21; n <= 39; ++n) {
        for (const LabelField& line : nth(n).fields) {
            EXPECT_NE(line.kind, FieldKind::serial);
            EXPECT_NE(line.kind, FieldKind::image);
            // Zero stands for no limit on the length.
            EXPECT_EQ(line.maxCharacters, 0);
            if (line.kind == FieldKind::barcode || line.kind == FieldKind::price) {
                barcodeOrPrice.insert({n, line.kind});
                // Checked on the price line too, which has no use for a symbology and so must keep
                // the default.
                EXPECT_EQ(line.symbology, Symbology::code128);
                EXPECT_EQ(line.priceStyle, PriceStyle::plain);
            }
        }
    }
    EXPECT_EQ(barcodeOrPrice, (std::set<std::pair<int, FieldKind>>{{39, FieldKind::barcode}, {39, FieldKind::price}}));
    // Every date line starts empty.
    for (const LabelTemplate& tmpl : BuiltIns::templates()) {
        for (const LabelField& line : tmpl.fields) {
            if (line.kind == FieldKind::date) {
                EXPECT_TRUE(line.text.isEmpty()) << tmpl.name.toStdString();
            }
        }
    }
}

// A setting on a line of the wrong kind, or a first line set beside a line
// that is not there, is a slip in a table.
TEST(BuiltIns, EverySettingBelongsToItsLineKind)
{
    // Includes the blank template, which is not part of the list.
    QList<LabelTemplate> all = BuiltIns::templates();
    all.append(BuiltIns::blank());
    for (const LabelTemplate& tmpl : all) {
        SCOPED_TRACE(tmpl.name.toStdString());
        // first() on the next line needs a list that isn't empty.
        ASSERT_FALSE(tmpl.fields.isEmpty());
        EXPECT_FALSE(tmpl.fields.first().sameRow);
        for (const LabelField& line : tmpl.fields) {
            SCOPED_TRACE(line.name.toStdString());
            EXPECT_GT(line.share, 0);
            EXPECT_GE(line.maxLines, 1);
            // From here on each block takes settings that matter to one kind of line and requires
            // their neutral values on all other kinds. A day offset of 180 is fine on the date
            // line of 25, for example, but would fail on a text line.
            if (line.kind != FieldKind::barcode) {
                EXPECT_EQ(line.symbology, Symbology::code128);
                EXPECT_TRUE(line.showsText);
            }
            if (line.kind != FieldKind::price) {
                EXPECT_EQ(line.priceStyle, PriceStyle::plain);
            }
            if (line.kind != FieldKind::date) {
                EXPECT_EQ(line.dateStyle, DateStyle::short_);
                EXPECT_EQ(line.dayOffset, 0);
                EXPECT_FALSE(line.dayColors);
            }
            // These two kinds don't take their content from the text, so a text here would be a
            // leftover.
            if (line.kind == FieldKind::date || line.kind == FieldKind::image) {
                EXPECT_TRUE(line.text.isEmpty());
            }
            if (line.kind != FieldKind::text) {
                EXPECT_FALSE(line.stacked);
            }
        }
    }
    // The cable flag's three lines share one row.
    for (const LabelField& line : nth(29).fields.mid(1))
        EXPECT_TRUE(line.sameRow);
}

TEST(BuiltIns, BlankTemplateStandsApart)
{
    const LabelTemplate& blank = BuiltIns::blank();
    // Ends in 100, well away from the numbers 1 to 39 used by the list.
    EXPECT_EQ(Json::uuidText(blank.id), u("1ABE1000-0000-4000-8000-000000000100"));
    EXPECT_EQ(blank.name, u("Blank Label"));
    EXPECT_EQ(blank.kind, LabelKind::home);
    EXPECT_EQ(blank.size, LabelSize::inches(2.25, 1.25));
    // The same size given directly: 2.25 × 72 is 162 and 1.25 × 72 is 90.
    EXPECT_EQ(blank.size, (LabelSize{162, 90, LengthUnit::inches}));
    EXPECT_EQ(blank.margin, 6);
    EXPECT_EQ(blank.border, LabelBorder::none);
    EXPECT_EQ(blank.serial, SerialSettings{});
    EXPECT_EQ(blank.print, PrintSettings{});
    EXPECT_FALSE(blank.sheet.has_value());
    EXPECT_EQ(blank.background, LabelColor::white);
    EXPECT_EQ(blank.borderColor, LabelColor::black);
    ASSERT_EQ(blank.fields.size(), 1);

    LabelField expected;
    // Taken from the line under test, so that the comparison is about everything except the id.
    expected.id = blank.fields[0].id;
    expected.name = u("Text");
    expected.kind = FieldKind::text;
    expected.text = u("Your words here");
    expected.maxLines = 2;
    expected.currency = PriceNotationDefaults::currentSymbol();
    expected.priceNotation = PriceNotationDefaults::current();
    // Members not set above keep their defaults in the expected line, so any additional setting on
    // the blank line fails here.
    EXPECT_EQ(blank.fields[0], expected);

    // Same address, so repeated calls give one object rather than fresh copies.
    EXPECT_EQ(&BuiltIns::blank(), &blank);
    for (const LabelTemplate& tmpl : BuiltIns::templates())
        EXPECT_NE(tmpl.id, blank.id);
}

TEST(BuiltIns, NamedFindsWholeNamesCanonically)
{
    // An empty expected id means that the name must find nothing.
    struct Case {
        QString name;
        std::optional<QUuid> expected;
    };
    const QUuid blankId = BuiltIns::blank().id;
    // Letter case, outer spaces and the kind of apostrophe all count, and an empty name matches
    // nothing. The blank template can be found by name although it isn't in the list.
    const Case cases[] = {
        {u("Price Tag"), BuiltIns::templateId(1)},
        {u("price tag"), std::nullopt},
        {u("Price Tag "), std::nullopt},
        {u(" Price Tag"), std::nullopt},
        {QString(), std::nullopt},
        {u("Blank Label"), blankId},
        {u("Mailing Labels (30 per sheet)"), BuiltIns::templateId(23)},
        {u("Kids\u2019 Name Label"), BuiltIns::templateId(30)},
        {u("Kids' Name Label"), std::nullopt},
        // KELVIN SIGN is canonically equivalent to K.
        {u("\u212Aids\u2019 Name Label"), BuiltIns::templateId(30)},
        {u("\u212Aids' Name Label"), std::nullopt},
        {u("Live Sale Bag Label"), BuiltIns::templateId(39)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const std::optional<LabelTemplate> found = BuiltIns::named(c.name);
        // Both sides must agree before the ids are read: once a template was found, the expected
        // id is known to be there too.
        ASSERT_EQ(found.has_value(), c.expected.has_value());
        if (found) {
            EXPECT_EQ(found->id, *c.expected);
        }
    }

    const std::optional<LabelTemplate> mailing = BuiltIns::named(u("Mailing Labels (30 per sheet)"));
    ASSERT_TRUE(mailing.has_value());
    EXPECT_EQ(mailing->sheet, u("5160"));
    EXPECT_EQ(mailing->print.dpi, 600);
    EXPECT_EQ(mailing->fields.size(), 3);

    // A copy: changing it leaves the catalogue as it was.
    std::optional<LabelTemplate> copy = BuiltIns::named(u("Price Tag"));
    ASSERT_TRUE(copy.has_value());
    copy->name = u("Changed");
    copy->fields.clear();
    EXPECT_EQ(nth(1).name, u("Price Tag"));
    EXPECT_EQ(nth(1).fields.size(), 3);
}

TEST(BuiltIns, TemplateWithIdSearchesOnlyTheList)
{
    const std::optional<LabelTemplate> last = BuiltIns::templateWithId(BuiltIns::templateId(39));
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->name, u("Live Sale Bag Label"));
    EXPECT_EQ(*last, nth(39));
    // Unlike the search by name, the search by id leaves out the blank template.
    EXPECT_FALSE(BuiltIns::templateWithId(BuiltIns::blank().id).has_value());
    EXPECT_FALSE(BuiltIns::templateWithId(QUuid::createUuid()).has_value());
    // A null id is treated as one more unknown id and finds nothing.
    EXPECT_FALSE(BuiltIns::templateWithId(QUuid()).has_value());
    // The sticker templates, in catalogue order.
    QStringList stickers;
    // Collects names in list order, so this checks the order of 14 to 18, which the sets of
    // numbers in the other tests can't show.
    for (const LabelTemplate& tmpl : BuiltIns::templates()) {
        if (tmpl.kind == LabelKind::sticker)
            stickers.append(tmpl.name);
    }
    EXPECT_EQ(stickers, (QStringList{u("Fragile"), u("Do Not Bend"), u("Thank You"), u("Return Address"),
                                     u("Media Mail")}));
}
