// The JSON form of a label design.
#include "Model/BuiltIns.h"
#include "Model/PriceNotation.h"
#include "Model/TemplateJson.h"

#include "Core/Json.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <limits>

using namespace VodudAde;

namespace {

// Upper case on purpose: Json::uuidText writes ids that way, so the text can be compared directly
// with what was read.
const char* const kId = "5B0E1C4D-3F2A-4B6C-8D7E-9F0A1B2C3D4E";
const char* const kLineId = "0A1B2C3D-4E5F-4061-8273-8495A6B7C8D9";

// The smallest readable template, with the given extra top-level JSON.
QByteArray document(const char* extra = "")
{
    // The extra text lands right before the closing brace, so it has to bring its own leading
    // comma, as in ,"margin":"5". Without one the JSON would be broken, and a test that expects a
    // failure would pass for the wrong reason.
    return QByteArray(R"({"id":")") + kId + R"(","name":"Tag","size":{"width":144,"height":72,"unit":"inches"})"
         + extra + "}";
}

// A template with one line whose object carries the given extra JSON.
QByteArray withLine(const char* lineExtra)
{
    // The joined array is a temporary that lives until the end of this statement. That is long
    // enough, because document() copies the characters into its own result before it returns.
    return document((QByteArray(R"(,"fields":[{"id":")") + kLineId + R"(","name":"L","kind":"text")" + lineExtra
                     + "}]")
                        .constData());
}

// Sets values away from the defaults wherever a lost key would otherwise go unnoticed: a default
// that is dropped in writing comes back as the same default in reading. The tests below rely on
// the order of the lines: 0 carries every setting, 1 is a plain text line and 2 takes its text
// from the serial number.
LabelTemplate everything()
{
    LabelTemplate t;
    t.id = QUuid::createUuid();
    t.name = QStringLiteral(u"Every key \u00E9");
    t.kind = LabelKind::library;
    t.size = LabelSize::millimeters(100, 150);
    t.margin = 3.25;
    t.serial = {-12, 7, 9, false};
    t.print = {true, -1.5, 2.25, 600};
    t.border = LabelBorder::double_;
    // An empty sheet name is not the same as no sheet. The optional holds a value here, so the key
    // has to be written and read back as an empty text.
    t.sheet = QString();
    // Just off white, to show that a near match is not taken for the default and left out.
    t.background = LabelColor(1, 1, 0.999);
    t.borderColor = LabelColor(1, 0, 0);
    LabelField f;
    f.id = QUuid::createUuid();
    f.name = QStringLiteral("All");
    f.kind = FieldKind::date;
    f.source = FieldSource::column(QStringLiteral("Best before"));
    f.text = QStringLiteral("x");
    f.prefix = QStringLiteral("Use by ");
    f.share = 0.7;
    f.sameRow = true;
    f.alignment = TextAlignment::trailing;
    f.weight = FontWeight::bold;
    // The largest 64-bit integer does not fit a double, which would round it up to 2^63. It
    // survives only if the number stays an integer all the way through the JSON.
    f.maxLines = std::numeric_limits<std::int64_t>::max();
    f.maxSize = 12.5;
    f.maxCharacters = std::numeric_limits<std::int64_t>::min();
    f.symbology = Symbology::dataMatrix;
    // This and bearerBars are true by default, so false is the value that proves they are written.
    f.showsText = false;
    f.addsCheckDigit = true;
    f.currency = QStringLiteral(u"\u20AC");
    f.priceStyle = PriceStyle::raisedCents;
    f.priceNotation = PriceNotation::symbolAfterSpaced;
    f.dateStyle = DateStyle::weekday;
    f.dayOffset = -3;
    f.code39Check = true;
    f.bearerBars = false;
    f.imageFile = QStringLiteral("a.png");
    f.imageStyle = ImageStyle::dots;
    f.color = LabelColor(0.1, 0.2, 0.3);
    // A white fill differs from no fill. Unlike a white background it must be written, or it would
    // come back unset.
    f.fill = LabelColor::white;
    f.stacked = true;
    f.dayColors = true;
    LabelField serial = LabelField::create(FieldKind::serial);
    serial.source = FieldSource::serial();
    t.fields = {f, LabelField::create(FieldKind::text), serial};
    return t;
}

// Passes an encoding error on to the caller, so a failed result can come from either direction and
// its message tells which.
std::expected<LabelTemplate, TemplateJson::Error> roundTrip(const LabelTemplate& t, bool indented)
{
    const auto bytes = TemplateJson::encode(t, indented);
    if (!bytes)
        return std::unexpected(bytes.error());
    return TemplateJson::decode(*bytes);
}

} // namespace

TEST(TemplateJson, SmallestTemplateTakesTheDefaults)
{
    const auto t = TemplateJson::decode(document());
    ASSERT_TRUE(t) << t.error().message.toStdString();
    EXPECT_EQ(Json::uuidText(t->id), kId);
    EXPECT_EQ(t->name, "Tag");
    EXPECT_EQ(t->kind, LabelKind::priceTag);
    EXPECT_EQ(t->margin, 5);
    EXPECT_TRUE(t->fields.isEmpty());
    // The four values are start, step, digits and perCopy; those of print are rotate, offsetX,
    // offsetY and dpi.
    EXPECT_EQ(t->serial, (SerialSettings{1, 1, 4, true}));
    EXPECT_EQ(t->print, (PrintSettings{false, 0, 0, 203}));
    EXPECT_EQ(t->border, LabelBorder::none);
    EXPECT_EQ(t->sheet, std::nullopt);
    EXPECT_EQ(t->background, LabelColor::white);
    EXPECT_EQ(t->borderColor, LabelColor::black);
}

TEST(TemplateJson, RoundTripKeepsEveryField)
{
    const LabelTemplate t = everything();
    // The plain and the indented form are written in different key orders, so both have to be read
    // back.
    for (bool indented : {false, true}) {
        const auto back = roundTrip(t, indented);
        ASSERT_TRUE(back) << back.error().message.toStdString();
        EXPECT_EQ(*back, t);
        // The comparison with t above covers this too, but here it is spelled out that the sheet
        // is present and empty.
        EXPECT_EQ(back->sheet, QString(""));
        EXPECT_EQ(back->fields[0].fill, LabelColor::white);
    }
}

TEST(TemplateJson, ConditionalKeys)
{
    LabelTemplate t = everything();
    // value() throws if the template could not be written, so a failure ends the test at once and
    // no empty object is examined.
    auto object = [](const LabelTemplate& t) { return TemplateJson::toJson(t).value(); };

    QJsonObject o = object(t);
    EXPECT_TRUE(o.contains("sheet"));
    EXPECT_TRUE(o.contains("background")) << "(1, 1, 0.999) is not white";
    EXPECT_TRUE(o.contains("borderColor"));
    // Both keys are written: border holds the exact style, while frame only says whether there is
    // one. A double border gives true here and none gives false further down.
    EXPECT_EQ(o["frame"], true);
    EXPECT_EQ(o["border"], "double");
    const QJsonObject line = o["fields"].toArray()[0].toObject();
    EXPECT_EQ(line["stacked"], true);
    EXPECT_EQ(line["dayColors"], true);
    EXPECT_TRUE(line.contains("fill"));
    // A source is an object with one key naming its case. The column name sits under "_0" inside
    // it, and cases without a value hold an empty object.
    EXPECT_EQ(line["source"].toObject(), (QJsonObject{{"column", QJsonObject{{"_0", "Best before"}}}}));
    EXPECT_EQ(o["fields"].toArray()[2].toObject()["source"].toObject(), (QJsonObject{{"serial", QJsonObject()}}));
    EXPECT_EQ(o["fields"].toArray()[1].toObject()["source"].toObject(), (QJsonObject{{"typed", QJsonObject()}}));
    EXPECT_EQ(Json::toInt64(line["maxLines"]), std::numeric_limits<std::int64_t>::max());

    // Takes back each optional setting, so that the same keys can be shown to disappear.
    t.sheet.reset();
    t.background = LabelColor::white;
    t.borderColor = LabelColor::black;
    t.border = LabelBorder::none;
    t.fields[0].fill.reset();
    t.fields[0].stacked = false;
    t.fields[0].dayColors = false;
    o = object(t);
    EXPECT_FALSE(o.contains("sheet"));
    EXPECT_FALSE(o.contains("background"));
    EXPECT_FALSE(o.contains("borderColor"));
    EXPECT_EQ(o["frame"], false);
    EXPECT_EQ(o["border"], "none");
    for (const char* key : {"fill", "stacked", "dayColors"})
        EXPECT_FALSE(o["fields"].toArray()[0].toObject().contains(key)) << key;
    // Every other key is always written.
    for (const char* key : {"id", "name", "kind", "size", "margin", "fields", "serial", "print"})
        EXPECT_TRUE(o.contains(key)) << key;
    // The count catches a key that was added or lost without a thought for the file format. The
    // three optional keys are absent at this point; with them the line would have 29.
    EXPECT_EQ(o["fields"].toArray()[0].toObject().size(), 26);

    // Whether borderColor is written depends on the colour alone and not on the border, so a
    // chosen colour is kept while the border is switched off.
    t.border = LabelBorder::thick;
    t.borderColor = LabelColor::black;
    o = object(t);
    EXPECT_FALSE(o.contains("borderColor")) << "black is not written even when the border is drawn";
    t.border = LabelBorder::none;
    t.borderColor = LabelColor(1, 0, 0);
    EXPECT_TRUE(object(t).contains("borderColor")) << "a red border colour is written without a border";
}

TEST(TemplateJson, FrameStandsInForAMissingBorder)
{
    struct Case {
        const char* extra;
        LabelBorder border;
    };
    // A border that is given wins, even when frame says the opposite. Frame counts only without
    // one, where true means a thin border. With both null the template has none.
    const Case cases[] = {
        {R"(,"frame":true)", LabelBorder::thin},
        {R"(,"frame":false)", LabelBorder::none},
        {R"(,"frame":true,"border":"none")", LabelBorder::none},
        {R"(,"frame":false,"border":"dashed")", LabelBorder::dashed},
        {R"(,"border":"rounded")", LabelBorder::rounded},
        {R"(,"frame":null,"border":null)", LabelBorder::none},
    };
    for (const Case& c : cases) {
        const auto t = TemplateJson::decode(document(c.extra));
        ASSERT_TRUE(t) << c.extra;
        EXPECT_EQ(t->border, c.border) << c.extra;
    }
}

TEST(TemplateJson, LenientReadings)
{
    struct Case {
        const char* what;
        QByteArray json;
        std::function<void(const LabelTemplate&)> check;
    };
    // A null source, sheet, frame or border reads like a missing one, and unknown keys are passed
    // over. The source with "typed" and "other" is therefore accepted: only one of its keys is a
    // known case.
    const Case cases[] = {
        {"no source", withLine(""), [](const LabelTemplate& t) { EXPECT_EQ(t.fields[0].source, FieldSource()); }},
        {"null source", withLine(R"(,"source":null)"),
         [](const LabelTemplate& t) { EXPECT_EQ(t.fields[0].source, FieldSource()); }},
        {"typed with extra key", withLine(R"(,"source":{"typed":{"x":1},"other":true})"),
         [](const LabelTemplate& t) { EXPECT_EQ(t.fields[0].source, FieldSource::typed()); }},
        {"column with extra key", withLine(R"(,"source":{"column":{"_0":"SKU","_1":2}})"),
         [](const LabelTemplate& t) { EXPECT_EQ(t.fields[0].source, FieldSource::column("SKU")); }},
        {"stacked false", withLine(R"(,"stacked":false,"dayColors":false)"),
         [](const LabelTemplate& t) {
             EXPECT_FALSE(t.fields[0].stacked);
             // False and absent mean the same for this key, so a false that was read is not
             // written again.
             EXPECT_FALSE(TemplateJson::toJson(t)->value("fields").toArray()[0].toObject().contains("stacked"));
         }},
        {"no currency", withLine(""),
         [](const LabelTemplate& t) {
             EXPECT_EQ(t.fields[0].currency, "$");
             EXPECT_EQ(t.fields[0].priceNotation, PriceNotation::symbolFirst);
             EXPECT_EQ(t.fields[0].share, 1);
             EXPECT_TRUE(t.fields[0].bearerBars);
             EXPECT_TRUE(t.fields[0].showsText);
             EXPECT_EQ(t.fields[0].alignment, TextAlignment::center);
             EXPECT_EQ(t.fields[0].dateStyle, DateStyle::short_);
         }},
        {"unknown keys", document(R"(,"version":3,"fields":[])"), [](const LabelTemplate&) {}},
        {"whole number as 1.0", withLine(R"(,"maxLines":2.0)"),
         [](const LabelTemplate& t) { EXPECT_EQ(t.fields[0].maxLines, 2); }},
        {"lower-case id", QByteArray(document()).replace(kId, QByteArray(kId).toLower()),
         [](const LabelTemplate& t) { EXPECT_EQ(Json::uuidText(t.id), kId); }},
        {"sheet null", document(R"(,"sheet":null)"),
         [](const LabelTemplate& t) { EXPECT_EQ(t.sheet, std::nullopt); }},
        {"no serial", document(), [](const LabelTemplate& t) { EXPECT_EQ(t.serial, SerialSettings()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The missing price settings have to read as "$" with the symbol first even under a German
        // default. A saved label would otherwise change its look with the computer it is opened
        // on. The override ends with each pass of the loop.
        const PriceNotationDefaults::ScopedOverride germany(QLocale(QLocale::German, QLocale::Germany));
        const auto t = TemplateJson::decode(c.json);
        ASSERT_TRUE(t) << t.error().message.toStdString();
        c.check(*t);
    }
}

TEST(TemplateJson, StrictReadingsFailTheWholeDocument)
{
    // One bad value anywhere refuses the whole template; no line is dropped and no default is put
    // in its place. A key is checked even when its value would not be used: frame "yes" fails
    // although border is given. Names of cases must match in upper and lower case. The id in
    // braces is refused too, although QUuid itself can read that form. 9223372036854775808 is one
    // more than the largest 64-bit integer.
    const QByteArray bad[] = {
        // required keys
        R"({"name":"Tag","size":{"width":1,"height":1,"unit":"inches"}})",
        QByteArray(R"({"id":")") + kId + R"(","size":{"width":1,"height":1,"unit":"inches"}})",
        QByteArray(R"({"id":")") + kId + R"(","name":"Tag"})",
        QByteArray(R"({"id":")") + kId + R"(","name":null,"size":{"width":1,"height":1,"unit":"inches"}})",
        document(R"(,"fields":[{"id":"0A1B2C3D-4E5F-4061-8273-8495A6B7C8D9","name":"L"}])"),
        document(R"(,"serial":{"start":1,"step":1,"digits":4}})"),
        document(R"(,"print":{"rotate":false,"offsetX":0,"offsetY":0}})"),
        document(R"(,"background":{"red":1,"green":1}})"),
        // wrong types
        document(R"(,"margin":"5")"),
        document(R"(,"fields":{})"),
        document(R"(,"frame":"yes","border":"thin")"),
        document(R"(,"sheet":5160)"),
        document(R"(,"serial":[])"),
        withLine(R"(,"sameRow":1)"),
        withLine(R"(,"text":null,"prefix":3)"),
        withLine(R"(,"color":"#000000")"),
        // unknown cases
        document(R"(,"kind":"PriceTags")"),
        withLine(R"(,"symbology":"EAN13")"),
        document(R"(,"fields":[{"id":"0A1B2C3D-4E5F-4061-8273-8495A6B7C8D9","name":"L","kind":"Image"}])"),
        document(R"(,"border":"Thin")"),
        withLine(R"(,"priceNotation":"symbolfirst")"),
        // UUIDs
        QByteArray(document()).replace(kId, "not-a-uuid"),
        QByteArray(document()).replace(kId, QByteArray("{") + kId + "}"),
        // integers
        withLine(R"(,"maxLines":1.5)"),
        withLine(R"(,"dayOffset":1e300)"),
        withLine(R"(,"maxCharacters":9223372036854775808)"),
        document(R"(,"serial":{"start":1,"step":1,"digits":4.5,"perCopy":true})"),
        document(R"(,"print":{"rotate":false,"offsetX":0,"offsetY":0,"dpi":203.5})"),
        // sources
        withLine(R"(,"source":{})"),
        withLine(R"(,"source":{"other":{}})"),
        withLine(R"(,"source":{"typed":{},"serial":{}})"),
        withLine(R"(,"source":{"column":{}})"),
        withLine(R"(,"source":{"column":{"_0":7}})"),
        withLine(R"(,"source":{"typed":true})"),
        withLine(R"(,"source":"typed")"),
        // not a template at all
        "[]",
        "not json",
        "",
    };
    for (const QByteArray& json : bad)
        EXPECT_FALSE(TemplateJson::decode(json)) << json.constData();
}

TEST(TemplateJson, SourceCountMessage)
{
    // Two known cases at once leave it open which one is meant, so reading stops instead of
    // picking the first.
    const auto result = TemplateJson::sourceFromJson(QJsonObject{{"typed", QJsonObject()}, {"serial", QJsonObject()}});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "Invalid number of keys found, expected one.");
}

// JSON has no way to write NaN or infinity, and Qt would put null in their place. Writing has to
// fail instead, or the number would be lost without notice.
TEST(TemplateJson, WritingFailsOnNonFiniteNumbers)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each change spoils one number, spread over the template, its nested objects and all three
    // lines, so a check left out in one place is not hidden by another. The colours use
    // unclamped() so that the bad component reaches the writer as it is.
    const std::function<void(LabelTemplate&)> changes[] = {
        [&](LabelTemplate& t) { t.margin = nan; },
        [&](LabelTemplate& t) { t.size.width = inf; },
        [&](LabelTemplate& t) { t.print.offsetY = -inf; },
        [&](LabelTemplate& t) { t.background = LabelColor::unclamped(nan, 1, 1); },
        [&](LabelTemplate& t) { t.borderColor = LabelColor::unclamped(0, inf, 0); },
        [&](LabelTemplate& t) { t.fields[0].share = nan; },
        [&](LabelTemplate& t) { t.fields[1].maxSize = inf; },
        [&](LabelTemplate& t) { t.fields[0].fill = LabelColor::unclamped(0, 0, nan); },
        [&](LabelTemplate& t) { t.fields[2].color = LabelColor::unclamped(inf, 0, 0); },
    };
    for (const auto& change : changes) {
        // A fresh template for each change, so that an earlier bad number cannot cause the
        // failure.
        LabelTemplate t = everything();
        change(t);
        EXPECT_FALSE(TemplateJson::encode(t));
        EXPECT_FALSE(TemplateJson::toJson(t));
    }
}

TEST(TemplateJson, IntegerExtremesRoundTrip)
{
    LabelTemplate t = everything();
    // Going through a double would leave the smallest value intact, as it is exactly -2^63, but
    // not the largest. Zero digits must also come back as zero and not as the default of 4.
    t.serial = {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), 0, true};
    t.fields[1].dayOffset = std::numeric_limits<std::int64_t>::min();
    const auto back = roundTrip(t, true);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, t);
}

TEST(TemplateJson, PlainFormKeepsTheKeysInTheOrderOfTheirTables)
{
    // The first built-in, byte for byte: each object's keys in the order its
    // table lists them; the template folder's indented form stays sorted.
    LabelTemplate tmpl = BuiltIns::templates().first();
    // The number fills the last of twelve digits, so this works for up to nine lines; a tenth
    // would make the id too long. This label has three.
    for (qsizetype i = 0; i < tmpl.fields.size(); ++i) // fixed ids in place of the ones made at start-up
        tmpl.fields[i].id = QUuid(QStringLiteral("1ABE2000-0000-4000-8000-00000000000%1").arg(i + 1));
    // The pieces are cut at a fixed width, often in the middle of a word, and the compiler joins
    // them. A new key in the format has to be added here at its place in the table.
    const QByteArray expected =
        R"({"id":"1ABE1000-0000-4000-8000-000000000001","name":"Price Tag","kind":"priceTag","size":{"width":162,"h)"
        R"(eight":90,"unit":"inches"},"margin":5,"fields":[{"id":"1ABE2000-0000-4000-8000-000000000001","name":"Nam)"
        R"(e","kind":"text","source":{"typed":{}},"text":"Stoneware Mug","prefix":"","share":1.1,"sameRow":false,"a)"
        R"(lignment":"center","weight":"bold","maxLines":2,"maxSize":0,"maxCharacters":0,"symbology":"code128","sho)"
        R"(wsText":true,"addsCheckDigit":false,"currency":"$","priceStyle":"plain","priceNotation":"symbolFirst","d)"
        R"(ateStyle":"short","dayOffset":0,"code39Check":false,"bearerBars":true,"imageFile":"","imageStyle":"black)"
        R"(AndWhite","color":{"red":0,"green":0,"blue":0}},{"id":"1ABE2000-0000-4000-8000-000000000002","name":"Pri)"
        R"(ce","kind":"price","source":{"typed":{}},"text":"18.00","prefix":"","share":1.5,"sameRow":false,"alignme)"
        R"(nt":"center","weight":"heavy","maxLines":1,"maxSize":0,"maxCharacters":0,"symbology":"code128","showsTex)"
        R"(t":true,"addsCheckDigit":false,"currency":"$","priceStyle":"raisedCents","priceNotation":"symbolFirst",")"
        R"(dateStyle":"short","dayOffset":0,"code39Check":false,"bearerBars":true,"imageFile":"","imageStyle":"blac)"
        R"(kAndWhite","color":{"red":0,"green":0,"blue":0}},{"id":"1ABE2000-0000-4000-8000-000000000003","name":"SK)"
        R"(U","kind":"barcode","source":{"typed":{}},"text":"MM-1001","prefix":"","share":1.2,"sameRow":false,"alig)"
        R"(nment":"center","weight":"regular","maxLines":1,"maxSize":0,"maxCharacters":0,"symbology":"code128","sho)"
        R"(wsText":true,"addsCheckDigit":false,"currency":"$","priceStyle":"plain","priceNotation":"symbolFirst","d)"
        R"(ateStyle":"short","dayOffset":0,"code39Check":false,"bearerBars":true,"imageFile":"","imageStyle":"black)"
        R"(AndWhite","color":{"red":0,"green":0,"blue":0}}],"serial":{"start":1,"step":1,"digits":4,"perCopy":true})"
        R"(,"print":{"rotate":false,"offsetX":0,"offsetY":0,"dpi":203},"frame":false,"border":"none"})";
    const auto plain = TemplateJson::encode(tmpl);
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, expected) << plain->constData();
    EXPECT_EQ(TemplateJson::decode(*plain).value(), tmpl);
    const auto indented = TemplateJson::encode(tmpl, true);
    ASSERT_TRUE(indented);
    // QJsonObject keeps its keys sorted, so parsing the expected text and writing it with Qt gives
    // the sorted form without a second copy of the text.
    EXPECT_EQ(*indented, QJsonDocument::fromJson(expected).toJson(QJsonDocument::Indented));

    // Keys a table does not list follow, sorted; nested lists keep their order.
    EXPECT_EQ(Json::writeOrdered(QJsonObject{{"z", 1}, {"b", QJsonArray{QJsonObject{{"y", 2}, {"x", 3}}}}, {"a", "t"}},
                                 {"y", "z"}),
              QByteArray(R"({"z":1,"a":"t","b":[{"y":2,"x":3}]})"));
    // The ordered writer has to refuse NaN by itself, even for a key that no table lists.
    EXPECT_FALSE(Json::writeOrdered(QJsonObject{{"n", std::nan("")}}, {}));
}
