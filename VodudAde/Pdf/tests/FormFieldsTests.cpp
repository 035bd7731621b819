// Field formats, dates and numbers as the format calls show them, and the
// verdict for text-field widgets.
#include "Pdf/FormFields.h"
#include "PdfBuilder.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace VodudAde;
using namespace VodudAde::FormFields;
using namespace VodudAde::Testing;

namespace {

TEST(FormFields, FormatScripts)
{
    // The first argument becomes the decimals, the second the separator style, the fifth the
    // currency text; missing ones fall back to 0 and empty. 11 decimals and style 5 are refused,
    // and so is 1 as the third argument, while x there is accepted like 0. A comma within quotes
    // does not split arguments.
    struct Case {
        QString script;
        // No value means the script isn't understood. That includes a known call with something
        // before or after it, since the extra code could change what is shown. Outer spaces and a
        // final semicolon are fine, but 70000 spaces make the script too long.
        std::optional<FieldFormat> format;
    } cases[] = {
        {"AFNumber_Format(2, 0, 0, 0, '$', true);", FieldFormat(NumberFormat{2, 0, "$", false})},
        {"AFNumber_Format(2, 0, 1, 0, '', true)", std::nullopt},
        {"AFNumber_Format(2, 0, x, 0, \"a, b\", true)", FieldFormat(NumberFormat{2, 0, "a, b", false})},
        {"AFNumber_Format(2)", FieldFormat(NumberFormat{2, 0, "", false})},
        {"AFNumber_Format(11)", std::nullopt},
        {"AFNumber_Format(2, 5)", std::nullopt},
        {"AFPercent_Format(1, 0)", FieldFormat(NumberFormat{1, 0, "", true})},
        {"AFDate_Format(12)", FieldFormat(DateFormat{"m/d/yy h:MM tt"})},
        {"AFDate_Format(14)", std::nullopt},
        {" AFDate_FormatEx(\"dd.mm.yyyy\") ; ", FieldFormat(DateFormat{"dd.mm.yyyy"})},
        {"AFSpecial_Format(1);", FieldFormat(SpecialFormat{})},
        {"AFSpecial_FormatEx('999-99')", std::nullopt},
        {"AFNumber_Format(2,0,0,0,'',true); AFNumber_Keystroke(2,0,0,0,'',true);", std::nullopt},
        {"event.value = 1; AFNumber_Format(2)", std::nullopt},
        {"AFSpecial_Format(1)" + QString(70000, u' '), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FieldFormat::parse(c.script), c.format) << c.script.left(60).toStdString();
}

TEST(FormFields, NumbersAsShown)
{
    // Two decimals with commas between thousands, so 1234.5 reads $1,234.50. The sign may stand on
    // either side of the number, and a negative value may use a minus or parentheses.
    const NumberFormat dollars{2, 0, "$", false};
    // The value is a fraction: 0.125 times 100 gives 12.5. The percent sign is required but may
    // come first.
    const NumberFormat percent{1, 0, "", true};
    // Dots group thousands and a comma marks decimals. Grouping may be left out altogether, as in
    // 1234,50, but not done halfway: 1234.567,00 is refused.
    const NumberFormat dots{2, 2, "", false};
    // Shows rounding to zero: -0.001 becomes 0.00 and must then carry no minus.
    const NumberFormat plain{2, 0, "", false};
    struct Case {
        NumberFormat format;
        QString value;
        QString shown;
        // The answer is no whenever the match can't be sure. The 16-digit number is refused
        // although both texts are the same. With no decimals, 2.5 rounds up to 3.
        bool matches;
    } cases[] = {
        {dollars, "1234.5", "$1,234.50", true},
        {dollars, "1234.5", "($1,234.50)", false},
        {dollars, "1234.5", "$1,234.5", false},
        {dollars, "-1234.5", "($1,234.50)", true},
        {dollars, "-1234.5", "-$1,234.50", true},
        {dollars, "1234.5", "1,234.50$", true},
        {percent, "0.125", "12.5%", true},
        {percent, "0.125", "% 12.5", true},
        {percent, "0.125", "12.5", false},
        {dots, "1234.5", "1.234,50", true},
        {dots, "1234.5", "1234,50", true},
        {dots, "1234.5", "1,234.50", false},
        {dots, "1234567", "1234.567,00", false},
        {plain, "-0.001", "0.00", true},
        {plain, "-0.001", "-0.00", false},
        {plain, "abc", "0.00", false},
        {NumberFormat{0, 1, "", false}, "1234567890123456", "1234567890123456", false},
        {NumberFormat{0, 1, "", false}, "2.5", "3", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numbersMatch(c.value, c.shown, c.format), c.matches)
            << c.value.toStdString() << " / " << c.shown.toStdString();
}

TEST(FormFields, DatesAsShown)
{
    // The value is read loosely and the shown text strictly. Under mm/dd/yyyy the value 1/5/24 is
    // understood as 2024, but what is shown needs two-digit month and day and a four-digit year.
    // For mmm both Sep and the full name pass in upper or lower case; Sept and digits do not. A
    // day missing from the calendar, 29/02/2023, fails even when both texts agree.
    struct Case {
        QString pattern;
        QString value;
        QString shown;
        bool matches;
    } cases[] = {
        {"mm/dd/yyyy", "1/5/24", "01/05/2024", true},
        {"mm/dd/yyyy", "1/5/24", "1/5/2024", false},
        {"mm/dd/yyyy", "1/5/24", "01/05/24", false},
        {"mmm d, yyyy", "9/5/2024", "Sep 5, 2024", true},
        {"mmm d, yyyy", "9/5/2024", "september 5, 2024", true},
        {"mmm d, yyyy", "9/5/2024", "Sept 5, 2024", false},
        {"mmm d, yyyy", "9/5/2024", "09/05/2024", false},
        {"d-mmm-yy", "2024-12-03", "3-Dec-24", false},
        {"dd/mm/yyyy", "29/02/2023", "29/02/2023", false},
        {"dd/mm/yy", "28/02/23", "28/02/23", true},
        {"m/d/yy h:MM tt", "1/5/24", "1/5/24 1:00 am", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(datesMatch(c.value, c.shown, c.pattern), c.matches)
            << c.pattern.toStdString() << ": " << c.value.toStdString() << " / " << c.shown.toStdString();
    // The fields are year, month, day. With true as the last argument the two-digit year stays 23
    // and 29 February is let through; with false, as below, the same text is held to 2023 and
    // refused.
    EXPECT_EQ(parseFieldDate("29/02/23", "dd/mm/yy", true), (FieldDate{23, 2, 29}));
    EXPECT_FALSE(parseFieldDate("29/02/23", "dd/mm/yy", false)) << "2023 is no leap year";
    EXPECT_FALSE(parseFieldDate("1/2/3", "mm/MM/yy", false)) << "upper-case letters";
    EXPECT_FALSE(parseFieldDate("1/2/3", "m/d/m", false)) << "a letter twice";
}

TEST(FormFields, ValuesMatch)
{
    // The special format compares the ten digits and passes over the brackets, space and hyphen.
    EXPECT_TRUE(valueMatches("5551234567", "(555) 123-4567", QString("AFSpecial_Format(2)")));
    EXPECT_TRUE(valueMatches("Straße 1", "STRASSE 1", std::nullopt)) << "upper case spells ß as SS";
    // Without a script, letter case and hyphens make no difference.
    EXPECT_TRUE(valueMatches("abc 1", "A-B-C 1", std::nullopt));
    EXPECT_FALSE(valueMatches("", "", std::nullopt)) << "empty values never match";
    // Equal texts are not enough: a script that can't be parsed leaves open what should be shown,
    // so there is no match.
    EXPECT_FALSE(valueMatches("1", "1", QString("bogus()")));
}

// Widgets (object 3) on a page; the appearance stream is object 4 and
// shows text in Helvetica; the form's field is the widget itself.
struct WidgetCase {
    QByteArray widget;  // entries of the widget dictionary
    QByteArray appearance; // its content; empty: no /AP
    // Whether viewers are asked to build the looks themselves. Where it is false, an ordinary
    // field with a look gives nothing to judge, whatever its text says; password fields are judged
    // all the same.
    bool needsAppearances;
    FieldVerdict verdict;
    const char* why;
};

// Builds a document for one row and returns the verdict. The objects are added in a fixed order,
// widget 3, appearance 4, font 5, because the references between them are written by hand.
FieldVerdict verdictOf(const WidgetCase& c)
{
    PdfBuilder b;
    const QByteArray ap = c.appearance.isEmpty() ? QByteArray() : QByteArray("/AP<</N 4 0 R>>");
    b.add("<</Type/Annot/Subtype/Widget/FT/Tx/Rect[0 0 100 20]/T(name)" + ap + c.widget + ">>");
    // Added even when its content is empty, so that the font keeps number 5. In that case no /AP
    // points to it.
    b.addStream(c.appearance, "/Type/XObject/Subtype/Form/BBox[0 0 100 20]/Resources<</Font<</Helv 5 0 R>>>>");
    b.add("<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>");
    const int page = b.addPage("", {}, "/Annots[3 0 R]");
    Parsed parsed = parse(b.build());
    QPDFObjectHandle widget = parsed.object(3);
    // An empty appearance is passed as a null object, in step with the widget having no /AP. The
    // parsed document stays in scope for the call, as the handles depend on it.
    return fieldVerdict(widget, parsed.object(page), c.appearance.isEmpty() ? QPDFObjectHandle::newNull()
                                                                            : parsed.object(4),
                        c.needsAppearances);
}

TEST(FormFields, Verdicts)
{
    // Two pairs are worth comparing. For the value 1234.5 with a dollar format, $1,234.50 matches,
    // while the bare 1234.5 is unsure. For passwords, bullets (byte 95 in WinAnsi) match, and
    // clear text is secret. Text drawn without a font set can't be read, which for a password also
    // counts as secret, and so does a value with no look at all.
    const WidgetCase cases[] = {
        {"/V(1234.5)", "BT /Helv 10 Tf (anything) Tj ET", false, FieldVerdict::nothing,
         "an appearance every viewer prints"},
        {"/V(1234.5)/AA<</F<</S/JavaScript/JS(AFNumber_Format\\(2, 0, 0, 0, '$', true\\))>>>>",
         "BT /Helv 10 Tf ($1,234.50) Tj ET", true, FieldVerdict::matches, "formatted as the script says"},
        {"/V(1234.5)/AA<</F<</S/JavaScript/JS(AFNumber_Format\\(2, 0, 0, 0, '$', true\\))>>>>",
         "BT /Helv 10 Tf (1234.5) Tj ET", true, FieldVerdict::unsure, "shown unformatted"},
        {"/V(1234.5)/AA<</F<</S/JavaScript/JS(AFNumber_Format\\(2\\))/Next<<>>>>>>", "", true, FieldVerdict::unsure,
         "a chained action: empty script"},
        {"/V(Hello)", "BT /Helv 10 Tf (Hello) Tj ET", true, FieldVerdict::matches, "plain text"},
        {"/V(Hello)", "", false, FieldVerdict::nothing, "no appearance, no format"},
        {"/V/Name", "BT /Helv 10 Tf (Name) Tj ET", true, FieldVerdict::unsure, "a name value compares as empty"},
        {"/V()", "", true, FieldVerdict::nothing, "no value"},
        {"/Ff 8192/V(secret)", "BT /Helv 10 Tf (\x95\x95\x95) Tj ET", false, FieldVerdict::matches,
         "password shown as bullets"},
        {"/Ff 8192/V(secret)", "BT /Helv 10 Tf (secret) Tj ET", false, FieldVerdict::secret, "password in clear"},
        {"/Ff 8192/V(secret)", "BT (secret) Tj ET", false, FieldVerdict::secret, "unreadable strictly"},
        {"/Ff 8192/V(secret)", "", false, FieldVerdict::secret, "no appearance, a value"},
        {"/Ff 8192", "", false, FieldVerdict::nothing, "no appearance, no value"},
    };
    for (const WidgetCase& c : cases)
        EXPECT_EQ(verdictOf(c), c.verdict) << c.why;
}

TEST(FormFields, InheritedLookups)
{
    PdfBuilder b;
    // The parent holds the type, flags, value and format action that the widget below lacks or
    // overrides, and its script is a stream rather than a string.
    b.add("<</FT/Tx/Ff 8192/V(top)/AA<</F<</JS 5 0 R>>>>>>");           // 3
    // Has a /V of its own, but a number, which can't serve as the field's text.
    b.add("<</Parent 3 0 R/Subtype/Widget/V 7>>");                       // 4
    b.addStream("AFSpecial_Format(0)\xff");                              // 5: not UTF-8
    b.add("<</Parent 6 0 R>>");                                          // 6: a loop
    b.addPage("");
    Parsed parsed = parse(b.build());
    QPDFObjectHandle widget = parsed.object(4);
    EXPECT_EQ(inheritedName(widget, "FT"), "Tx");
    EXPECT_EQ(inheritedInteger(widget, "Ff"), 8192);
    EXPECT_TRUE(hasFieldValue(widget));
    EXPECT_EQ(fieldValueText(widget), "top") << "a number /V is passed over";
    // The last byte is not valid UTF-8, so the script is read as Latin-1 and the byte is kept as
    // one character instead of being lost.
    EXPECT_EQ(formatScript(widget), QString::fromLatin1("AFSpecial_Format(0)\xff"));
    // Object 6 is its own parent, so a lookup that climbs without a limit would hang here.
    EXPECT_FALSE(inheritedName(parsed.object(6), "FT")) << "a parent loop ends";
}

} // namespace
