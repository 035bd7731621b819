// The label model: new lines, template questions, serial numbers, enums.
#include "Model/LabelTemplate.h"
#include "Model/PriceNotation.h"

#include <gtest/gtest.h>

#include <climits>

using namespace VodudAde;

namespace {

// Built by hand rather than with LabelField::create, so apart from id, name and kind every member
// has the struct's own default. Tests that use it depend neither on a kind's starting values nor
// on the locale.
LabelField line(FieldKind kind)
{
    LabelField f;
    f.id = QUuid::createUuid();
    f.name = QStringLiteral("Line");
    f.kind = kind;
    return f;
}

// Only id, name, size and lines are set here. The remaining members keep their defaults, which is
// what the Defaults test reads.
LabelTemplate design(QList<LabelField> fields = {})
{
    LabelTemplate t;
    t.id = QUuid::createUuid();
    t.name = QStringLiteral("Design");
    t.size = LabelSize::inches(2.25, 1.25);
    t.fields = std::move(fields);
    return t;
}

} // namespace

TEST(LabelField, NewLinesTakeTheirKindsStartingValues)
{
    // Fixes the currency and notation for this test, so the "$" and symbolFirst expected below
    // don't depend on the machine's locale.
    const PriceNotationDefaults::ScopedOverride us(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Row {
        FieldKind kind;
        const char* name;
        const char* text;
        const char* prefix;
        double share;
        FontWeight weight;
        PriceStyle priceStyle;
    };
    const Row rows[] = {
        {FieldKind::text, "Text", "Text", "", 1.0, FontWeight::regular, PriceStyle::plain},
        {FieldKind::price, "Price", "9.99", "", 1.4, FontWeight::heavy, PriceStyle::raisedCents},
        {FieldKind::barcode, "Barcode", "SKU-1001", "", 1.6, FontWeight::regular, PriceStyle::plain},
        {FieldKind::date, "Date", "", "", 0.7, FontWeight::regular, PriceStyle::plain},
        {FieldKind::serial, "Serial", "", "No. ", 0.7, FontWeight::regular, PriceStyle::plain},
        {FieldKind::image, "Logo", "", "", 1.2, FontWeight::regular, PriceStyle::plain},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const LabelField a = LabelField::create(row.kind);
        // A second line of the same kind shows that the id is new each time while everything else
        // is repeated.
        const LabelField b = LabelField::create(row.kind);
        EXPECT_EQ(a.kind, row.kind);
        EXPECT_EQ(a.name, QString::fromUtf8(row.name));
        EXPECT_EQ(a.text, QString::fromUtf8(row.text));
        EXPECT_EQ(a.prefix, QString::fromUtf8(row.prefix));
        EXPECT_EQ(a.share, row.share);
        EXPECT_EQ(a.weight, row.weight);
        EXPECT_EQ(a.priceStyle, row.priceStyle);
        // The barcode and currency members are filled in for every kind in the table, not only for
        // barcodes and prices.
        EXPECT_EQ(a.symbology, Symbology::code128);
        EXPECT_EQ(a.currency, "$");
        EXPECT_EQ(a.priceNotation, PriceNotation::symbolFirst);
        EXPECT_FALSE(a.id.isNull());
        EXPECT_NE(a.id, b.id);
        // With the id made equal the two lines must compare equal, so the id is the only thing
        // that differs between calls.
        LabelField sameId = b;
        sameId.id = a.id;
        EXPECT_EQ(a, sameId);
    }
}

TEST(LabelField, NewLinesTakeTheLocalesCurrency)
{
    const PriceNotationDefaults::ScopedOverride germany(QLocale(QLocale::German, QLocale::Germany));
    const LabelField f = LabelField::create(FieldKind::price);
    // U+20AC is the euro sign. Both the symbol and its place after the amount come from the
    // overriding locale.
    EXPECT_EQ(f.currency, QStringLiteral(u"\u20AC"));
    EXPECT_EQ(f.priceNotation, PriceNotation::symbolAfter);
}

TEST(LabelField, CheckDigitRuleDependsOnSource)
{
    LabelField f = line(FieldKind::barcode);
    EXPECT_FALSE(f.addsCheckDigit);
    // The stored flag is false, yet the answer is yes: for typed and serial values a missing check
    // digit is added whatever the flag says. Only for a value from a column does the flag decide,
    // as the last two checks show.
    EXPECT_TRUE(f.addsMissingCheckDigit());
    f.source = FieldSource::serial();
    EXPECT_TRUE(f.addsMissingCheckDigit());
    f.source = FieldSource::column(QStringLiteral("UPC"));
    EXPECT_FALSE(f.addsMissingCheckDigit());
    f.addsCheckDigit = true;
    EXPECT_TRUE(f.addsMissingCheckDigit());
}

TEST(LabelField, EqualityTellsAbsentFillFromWhite)
{
    LabelField a = line(FieldKind::text);
    // The copy has the same id, so the fill is the only difference. An absent fill and a white one
    // may look alike on white paper but must stay distinct values.
    LabelField b = a;
    b.fill = LabelColor::white;
    EXPECT_NE(a, b);
}

TEST(FieldSource, EqualityAndHeader)
{
    EXPECT_EQ(FieldSource(), FieldSource::typed());
    EXPECT_EQ(FieldSource::column("SKU"), FieldSource::column("SKU"));
    // Column headers are compared with their case, so "SKU" and "sku" are two columns.
    EXPECT_NE(FieldSource::column("SKU"), FieldSource::column("sku"));
    // An empty header is still a column source and must not fall back to typed.
    EXPECT_NE(FieldSource::column(""), FieldSource::typed());
    EXPECT_NE(FieldSource::serial(), FieldSource::typed());
    EXPECT_EQ(FieldSource::column("SKU").column(), QStringLiteral("SKU"));
    EXPECT_EQ(FieldSource::serial().column(), std::nullopt);
    EXPECT_EQ(qHash(FieldSource::column("A")), qHash(FieldSource::column("A")));
}

TEST(LabelTemplate, FrameReadsAndWritesTheBorder)
{
    LabelTemplate t = design();
    // Switching the frame on keeps a border that is already there, so dashed survives. Only from
    // none does it become thin, and switching it off gives none whatever was set before.
    t.border = LabelBorder::dashed;
    t.setFrame(true);
    EXPECT_EQ(t.border, LabelBorder::dashed);
    t.border = LabelBorder::none;
    EXPECT_FALSE(t.frame());
    t.setFrame(true);
    EXPECT_EQ(t.border, LabelBorder::thin);
    t.setFrame(false);
    EXPECT_EQ(t.border, LabelBorder::none);

    const QUuid id = QUuid::createUuid();
    const LabelSize size = LabelSize::inches(2, 1);
    EXPECT_EQ(LabelTemplate::make(id, "A", LabelKind::priceTag, size, 5, {}, {}, {}, true).border, LabelBorder::thin);
    EXPECT_EQ(LabelTemplate::make(id, "A", LabelKind::priceTag, size, 5, {}, {}, {}, false).border, LabelBorder::none);
    // A border given as the last argument wins over the frame flag, which is false here.
    EXPECT_EQ(LabelTemplate::make(id, "A", LabelKind::priceTag, size, 5, {}, {}, {}, false, LabelBorder::double_).border,
              LabelBorder::double_);
}

TEST(LabelTemplate, Defaults)
{
    // The helper leaves these members alone, so the values below are the ones a new template
    // starts with, and changing a default in the model fails here.
    const LabelTemplate t = design();
    EXPECT_EQ(t.kind, LabelKind::priceTag);
    EXPECT_EQ(t.margin, 5);
    EXPECT_EQ(t.serial, (SerialSettings{1, 1, 4, true}));
    EXPECT_EQ(t.print, (PrintSettings{false, 0, 0, 203}));
    EXPECT_EQ(t.border, LabelBorder::none);
    EXPECT_EQ(t.sheet, std::nullopt);
    EXPECT_EQ(t.background, LabelColor::white);
    EXPECT_EQ(t.borderColor, LabelColor::black);
}

TEST(LabelTemplate, UsesColor)
{
    LabelTemplate t = design({line(FieldKind::text), line(FieldKind::barcode)});
    // A grey of 0.99 is near enough to white to count as neutral, so the background adds no colour
    // and the border is the only candidate.
    t.background = LabelColor(0.99, 0.99, 0.99);
    t.borderColor = LabelColor(1, 0, 0);
    EXPECT_FALSE(t.usesColor()) << "a border colour is ignored while there is no border";
    t.border = LabelBorder::thin;
    EXPECT_TRUE(t.usesColor());

    struct Case {
        const char* what;
        // Each row changes one member of a plain line, so the result can be traced to that change.
        std::function<void(LabelField&)> change;
        FieldKind kind;
        bool uses;
    };
    // The rows come partly in pairs: the same setting counts on the kind it belongs to and is
    // ignored on another. Day colours count on a date but not on text, and the colour picture
    // style counts on an image but not on text. A white band is neutral and so doesn't count.
    const Case cases[] = {
        {"colour picture", [](LabelField& f) { f.imageStyle = ImageStyle::color; }, FieldKind::image, true},
        {"grey picture", [](LabelField& f) { f.imageStyle = ImageStyle::gray; }, FieldKind::image, false},
        {"day colours on a date", [](LabelField& f) { f.dayColors = true; }, FieldKind::date, true},
        {"day colours on text", [](LabelField& f) { f.dayColors = true; }, FieldKind::text, false},
        {"colour picture style on text", [](LabelField& f) { f.imageStyle = ImageStyle::color; }, FieldKind::text,
         false},
        {"red text", [](LabelField& f) { f.color = LabelColor(0.8, 0.1, 0.1); }, FieldKind::text, true},
        {"white band", [](LabelField& f) { f.fill = LabelColor::white; }, FieldKind::text, false},
        {"blue band", [](LabelField& f) { f.fill = *LabelColor::fromHex("#1565C0"); }, FieldKind::text, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LabelField f = line(c.kind);
        c.change(f);
        EXPECT_EQ(f.usesColor(), c.uses);
        // The changed line comes second, after a plain one, so the template has to look past its
        // first line to find the colour.
        EXPECT_EQ(design({line(FieldKind::text), f}).usesColor(), c.uses);
    }
}

TEST(LabelTemplate, Questions)
{
    LabelField logo = line(FieldKind::image);
    logo.imageFile = QStringLiteral("logo.png");
    LabelField emptyPicture = line(FieldKind::image);
    LabelField textWithFile = line(FieldKind::text);
    textWithFile.imageFile = QStringLiteral("stray.png");
    LabelField sku = line(FieldKind::barcode);
    sku.source = FieldSource::column(QStringLiteral("SKU"));
    LabelField name = line(FieldKind::text);
    name.source = FieldSource::column(QStringLiteral("Name"));

    // The logo and the SKU line each appear twice on purpose. Both lists keep the order of the
    // lines and their repeats. The image line without a file and the text line with a leftover
    // file name add nothing to the picture list.
    const LabelTemplate t = design({logo, emptyPicture, textWithFile, sku, logo, name, sku});
    EXPECT_EQ(t.imageFiles(), (QStringList{"logo.png", "logo.png"}));
    EXPECT_EQ(t.columns(), (QStringList{"SKU", "Name", "SKU"}));
    EXPECT_FALSE(t.usesSerial());
    EXPECT_FALSE(design().usesSerial());

    // A serial number is in use either when a line of another kind takes its value from it or when
    // the line is itself of the serial kind.
    LabelField serialText = line(FieldKind::text);
    serialText.source = FieldSource::serial();
    EXPECT_TRUE(design({serialText}).usesSerial());
    EXPECT_TRUE(design({line(FieldKind::serial)}).usesSerial());

    // No id and an unknown id both give a null pointer, so callers have to check before they use
    // the result.
    EXPECT_EQ(t.field(std::nullopt), nullptr);
    EXPECT_EQ(t.field(QUuid::createUuid()), nullptr);
    ASSERT_NE(t.field(sku.id), nullptr);
    // The SKU line stands at positions 3 and 6 with the same id. Addresses are compared because
    // the two lines are equal in value and couldn't be told apart otherwise. The template is
    // const, so indexing its list can't detach it and move the lines.
    EXPECT_EQ(t.field(sku.id), &t.fields[3]) << "the first line with the id";
}

// A copy shares its lines with the original until one of them is written:
// a write through the found line changes that design only.
TEST(LabelTemplate, WritingThroughAFoundLineLeavesCopiesAlone)
{
    const LabelField a = line(FieldKind::text);
    LabelTemplate edited = design({a, line(FieldKind::barcode)});
    const LabelTemplate copy = edited;
    // The list is shared with the copy at this point. The non-const lookup has to detach it before
    // handing out a pointer, or the write below would reach the copy too.
    LabelField* found = edited.field(a.id);
    ASSERT_NE(found, nullptr);
    found->color = LabelColor(0.8, 0.1, 0.1);
    EXPECT_EQ(edited.fields[0].color, LabelColor(0.8, 0.1, 0.1));
    EXPECT_EQ(copy.fields[0].color, LabelColor::black);
    EXPECT_NE(edited, copy);
    EXPECT_EQ(edited.field(QUuid::createUuid()), nullptr);
}

TEST(LabelTemplate, LineOrderMatters)
{
    const LabelField a = line(FieldKind::text);
    const LabelField b = line(FieldKind::price);
    LabelTemplate one = design({a, b});
    LabelTemplate two = one;
    // The same two lines with the same ids, only swapped, so order alone makes the designs
    // unequal.
    two.fields = {b, a};
    EXPECT_NE(one, two);
    // Equal templates must have equal hashes. Nothing is asked of the hashes of the two different
    // orders, which are free to collide.
    EXPECT_EQ(qHash(one), qHash(LabelTemplate(one)));
}

TEST(SerialSettings, Format)
{
    struct Case {
        std::int64_t digits;
        std::int64_t number;
        const char* text;
    };
    // The digit count is a minimum: shorter numbers get zeros and longer ones are not cut, so
    // 12345 stays whole at 4. The minus sign is not counted, which makes -7 at 4 digits "-0007".
    // Counts of 0 and -3 still print the number. INT64_MIN has no positive counterpart in 64 bits,
    // so its sign can't simply be flipped; its 19 digits get two zeros at a width of 21.
    const Case cases[] = {
        {4, 7, "0007"},
        {4, -7, "-0007"},
        {4, 12345, "12345"},
        {4, 0, "0000"},
        {0, 5, "5"},
        {-3, 5, "5"},
        {1, -12, "-12"},
        {1, INT64_MAX, "9223372036854775807"},
        {1, INT64_MIN, "-9223372036854775808"},
        {21, INT64_MIN, "-009223372036854775808"},
        {12, 999'999'999'999, "999999999999"},
    };
    for (const Case& c : cases) {
        SerialSettings s;
        s.digits = c.digits;
        EXPECT_EQ(s.format(c.number), QString::fromLatin1(c.text)) << c.digits << " " << c.number;
    }
}

TEST(SerialSettings, AbsurdDigitsAreBounded)
{
    SerialSettings s;
    // Padding to this count literally would need an enormous string, so the width has to be capped
    // first.
    s.digits = INT64_MAX;
    const QString text = s.format(INT64_MIN);
    // The extra 1 is the minus sign, which comes on top of the padded digits. The number itself
    // must still be complete at the end.
    EXPECT_EQ(text.size(), 1 + SerialSettings::maxPaddedDigits);
    EXPECT_TRUE(text.endsWith("9223372036854775808"));
    EXPECT_EQ(SerialSettings::maxStart, 999'999'999'999);
}

TEST(Enumerations, RawTextsAreExact)
{
    EXPECT_EQ(fromRawValue<Symbology>(u"upcA"), Symbology::upcA);
    // Case matters in raw texts, so a near miss gives no value rather than a guess.
    EXPECT_EQ(fromRawValue<Symbology>(u"UPCA"), std::nullopt);
    EXPECT_EQ(fromRawValue<LabelKind>(u"PriceTag"), std::nullopt);
    // double and short are C++ keywords, so the enumerators carry an underscore. The raw texts
    // don't, and "short_" is refused.
    EXPECT_EQ(fromRawValue<LabelBorder>(u"double"), LabelBorder::double_);
    EXPECT_EQ(fromRawValue<DateStyle>(u"short"), DateStyle::short_);
    EXPECT_EQ(fromRawValue<DateStyle>(u"short_"), std::nullopt);
    // Every case's raw text reads back to the case.
    auto roundTrips = []<typename E>(E) {
        // Goes through allCases, so a case added there is covered without changing this test.
        for (E e : allCases<E>())
            EXPECT_EQ(fromRawValue<E>(rawValue(e)), e) << rawValue(e).toStdString();
    };
    // The value passed is not used; it only lets the compiler deduce the enumeration's type. A new
    // enumeration needs its own call here.
    roundTrips(LabelKind{});
    roundTrips(FieldKind{});
    roundTrips(Symbology{});
    roundTrips(ImageStyle{});
    roundTrips(LabelBorder{});
    roundTrips(TextAlignment{});
    roundTrips(FontWeight{});
    roundTrips(PriceStyle{});
    roundTrips(DateStyle{});
    roundTrips(PriceNotation{});
    roundTrips(LengthUnit{});
}

TEST(Enumerations, TitlesAndProperties)
{
    // A label kind added or dropped fails here until the count is changed to match.
    EXPECT_EQ(allCases<LabelKind>().size(), 11u);
    EXPECT_EQ(title(LabelKind::inventory), "Barcode & Inventory");
    EXPECT_EQ(title(LabelKind::event), "Gifts & Events");
    EXPECT_EQ(title(FieldKind::serial), "Serial Number");
    EXPECT_EQ(title(FieldKind::image), "Logo or Picture");
    // The ranges are written with en dashes, U+2013, while the dash among the allowed characters
    // is a plain hyphen. They are escaped so the two can't be confused in the source.
    EXPECT_EQ(hint(Symbology::code39), QStringLiteral(u"A\u2013Z, 0\u20139, space and - . $ / + %"));
    EXPECT_EQ(digits(Symbology::upcA), 12);
    EXPECT_EQ(digits(Symbology::itf14), 14);
    // No value means that the symbology has no fixed number of digits, unlike the 12 and 14 above.
    EXPECT_EQ(digits(Symbology::gs1128), std::nullopt);
    EXPECT_TRUE(isSquare(Symbology::dataMatrix));
    EXPECT_FALSE(isSquare(Symbology::code39));
    EXPECT_EQ(title(ImageStyle::dots), "Dots (for photos)");
    EXPECT_EQ(title(LabelBorder::dashed), "Dashed (cut line)");
    EXPECT_EQ(trait(FontWeight::heavy), 0.56);
    EXPECT_EQ(PrintSettings::resolutions, (std::array<std::int64_t, 3>{203, 300, 600}));
}

TEST(PriceNotation, FromLocale)
{
    struct Case {
        QLocale locale;
        PriceNotation notation;
    };
    // Between them the rows expect four notations: symbol first, symbol after, symbol after with a
    // space, and symbol first with a decimal comma. The C locale has no country and gets the same
    // notation as the United States.
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), PriceNotation::symbolFirst},
        {QLocale::c(), PriceNotation::symbolFirst},
        {QLocale(QLocale::German, QLocale::Germany), PriceNotation::symbolAfter},
        {QLocale(QLocale::French, QLocale::France), PriceNotation::symbolAfterSpaced},
        {QLocale(QLocale::Dutch, QLocale::Netherlands), PriceNotation::symbolFirstComma},
    };
    for (const Case& c : cases)
        EXPECT_EQ(priceNotation(c.locale), c.notation) << c.locale.name().toStdString();
    EXPECT_EQ(currencySymbol(QLocale(QLocale::English, QLocale::UnitedStates)), "$");
    EXPECT_EQ(currencySymbol(QLocale::c()), "$") << "no symbol falls back to $";
    // U+202F is the narrow no-break space, which looks like an ordinary space but doesn't compare
    // equal to one.
    EXPECT_EQ(groupMark(PriceNotation::symbolAfterSpaced), QStringLiteral(u"\u202F"));
    EXPECT_EQ(decimalMark(PriceNotation::symbolFirstComma), ",");
    EXPECT_FALSE(symbolLeads(PriceNotation::symbolAfter));
}

TEST(PriceNotation, ProcessDefaultsAreStable)
{
    // Read before anything is changed and compared with later, so the test holds whatever locale
    // the machine uses.
    const PriceNotation first = PriceNotationDefaults::current();
    const QString symbol = PriceNotationDefaults::currentSymbol();
    {
        // The override lasts until the closing brace. The comparison with the first value further
        // down also shows that it was undone.
        const PriceNotationDefaults::ScopedOverride fr(QLocale(QLocale::French, QLocale::France));
        EXPECT_EQ(PriceNotationDefaults::current(), PriceNotation::symbolAfterSpaced);
    }
    // A QLocale made without arguments takes the current default, so it has to be made before
    // setDefault to be of use for restoring it.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(PriceNotationDefaults::current(), first) << "worked out once per process";
    EXPECT_EQ(PriceNotationDefaults::currentSymbol(), symbol);
    // The default locale belongs to the whole process, so it is put back for the tests that
    // follow. The checks above are EXPECT, which don't leave the test early and skip this line.
    QLocale::setDefault(previous);
}
