/*
 * Checks the tables behind the starter cards: which group a choice belongs to, which template and
 * tab it opens, and the words and icon it shows. The tests share no state and can run in any
 * order. Most of them walk allCases, so a newly added choice is checked without being named here,
 * but the group table and the exceptions for choices without a template are written out by hand
 * and have to be kept in step with the enum.
 */
#include "Model/BuiltIns.h"
#include "Model/StarterChoice.h"

#include <gtest/gtest.h>

using namespace VodudAde;

namespace {

QString u(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TEST(StarterChoice, GroupsListTheirChoicesInCardOrder)
{
    using S = StarterChoice;
    using G = StarterChoiceGroup;
    struct Case {
        G group;
        const char* title;
        QList<S> choices;
    };
    // The order of the rows and of the choices within them matters, because the joined lists are
    // compared with allCases below. A new choice goes here at the same place as in the enum.
    const Case cases[] = {
        {G::shop, "For your shop", {S::priceTags, S::barcodes, S::qrCodes, S::sellerLabels, S::fbaLabels}},
        {G::shipping, "For shipping", {S::shippingPDF, S::returnAddress, S::shippingStickers}},
        {G::home, "For home and office", {S::mailing, S::nameTags, S::fileFolders, S::pantry, S::moving, S::giftTags}},
        {G::school, "For school and kids", {S::kidsNames}},
        {G::other, "Other", {S::blank, S::browse}},
    };
    QList<S> all;
    for (const Case& c : cases) {
        EXPECT_EQ(title(c.group), u(c.title));
        EXPECT_EQ(choices(c.group), c.choices);
        // Checks the way back as well: choices() and group() have to agree on every membership.
        for (S choice : c.choices)
            EXPECT_EQ(group(choice), c.group);
        all += c.choices;
    }
    // The groups in order hold every choice once, in card order.
    EXPECT_EQ(all, QList<S>(allCases<S>().begin(), allCases<S>().end()));
    EXPECT_EQ(allCases<S>().front(), S::priceTags);
    EXPECT_EQ(allCases<StarterChoiceGroup>().back(), G::other);
}

TEST(StarterChoice, RawTextsAreTheCaseNames)
{
    // Raw texts are matched with their case, so "PriceTags" finds nothing, and neither does a null
    // string.
    EXPECT_EQ(fromRawValue<StarterChoice>(u("priceTags")), StarterChoice::priceTags);
    EXPECT_EQ(fromRawValue<StarterChoice>(u("PriceTags")), std::nullopt);
    EXPECT_EQ(fromRawValue<StarterChoice>(u("shippingPDF")), StarterChoice::shippingPDF);
    EXPECT_EQ(fromRawValue<StarterChoice>(QString()), std::nullopt);
    for (StarterChoice choice : allCases<StarterChoice>())
        EXPECT_EQ(fromRawValue<StarterChoice>(rawValue(choice)), choice);
    for (StarterChoiceGroup group : allCases<StarterChoiceGroup>())
        EXPECT_EQ(fromRawValue<StarterChoiceGroup>(rawValue(group)), group);
    EXPECT_EQ(rawValue(StarterChoiceDestination::pdfTo4x6), u("pdfTo4x6"));
}

TEST(StarterChoice, EveryNamedTemplateExistsAmongTheBuiltIns)
{
    for (StarterChoice choice : allCases<StarterChoice>()) {
        SCOPED_TRACE(rawValue(choice).toStdString());
        const std::optional<QString> name = templateName(choice);
        const std::optional<LabelTemplate> tmpl = starterTemplate(choice);
        // These two choices lead to a place in the app and not to a template, so they must have
        // neither a name nor a template.
        const bool opensNoTemplate = choice == StarterChoice::shippingPDF || choice == StarterChoice::browse;
        EXPECT_EQ(name.has_value(), !opensNoTemplate);
        // A name without a template means that the lookup among the built-ins failed, for example
        // after a built-in was renamed.
        ASSERT_EQ(tmpl.has_value(), name.has_value());
        if (tmpl) {
            EXPECT_EQ(tmpl->name, *name);
        }
    }
    EXPECT_EQ(starterTemplate(StarterChoice::blank), BuiltIns::blank());
    EXPECT_EQ(templateName(StarterChoice::blank), u("Blank Label"));
    // The loop only shows that name and template agree with each other. The ids pin which built-in
    // is opened, so pointing a choice at another existing template is noticed too.
    EXPECT_EQ(starterTemplate(StarterChoice::priceTags)->id, BuiltIns::templateId(1));
    EXPECT_EQ(starterTemplate(StarterChoice::mailing)->id, BuiltIns::templateId(23));
    EXPECT_EQ(starterTemplate(StarterChoice::kidsNames)->id, BuiltIns::templateId(30));
    EXPECT_EQ(starterTemplate(StarterChoice::fbaLabels)->id, BuiltIns::templateId(19));
}

TEST(StarterChoice, DestinationsOpenTheRightTab)
{
    for (StarterChoice choice : allCases<StarterChoice>()) {
        // Only two choices leave the design tab. Browse stays on it although it opens no template.
        const StarterChoiceDestination expected = choice == StarterChoice::shippingPDF ? StarterChoiceDestination::pdfTo4x6
                                                  : choice == StarterChoice::mailing ? StarterChoiceDestination::spreadsheet
                                                                                     : StarterChoiceDestination::design;
        EXPECT_EQ(destination(choice), expected) << rawValue(choice).toStdString();
    }
}

TEST(StarterChoice, CardTextsUseTypographicMarks)
{
    EXPECT_EQ(title(StarterChoice::fbaLabels), u("FBA labels (FNSKU)"));
    EXPECT_EQ(detail(StarterChoice::fbaLabels), u("Amazon\u2019s barcode for items you send in"));
    EXPECT_EQ(icon(StarterChoice::fbaLabels), u("barcode.viewfinder"));
    EXPECT_EQ(detail(StarterChoice::nameTags), u("\u201CHello, my name is\u201D and badges"));
    EXPECT_EQ(detail(StarterChoice::shippingPDF), u("USPS, UPS, eBay or Etsy PDF to 4\u00D76"));
    EXPECT_EQ(next(StarterChoice::shippingPDF),
              u("You\u2019ll start on the PDF to 4\u00D76 tab. Click \u201COpen a Label PDF\u201D and choose the "
                "label you downloaded. It\u2019s cropped and turned for you; then click Print."));
    EXPECT_EQ(next(StarterChoice::blank),
              u("You\u2019ll start on a blank 2.25 \u00D7 1.25 label with one line of text. Choose Label \u203A "
                "Add to Label for more text, a price, a barcode, a date or a picture, and pick your size under "
                "Label. Then click Print."));
    EXPECT_EQ(icon(StarterChoice::browse), u("list.bullet.rectangle"));

    // No straight quotes or apostrophes slipped into any card.
    for (StarterChoice choice : allCases<StarterChoice>()) {
        SCOPED_TRACE(rawValue(choice).toStdString());
        // The titles, details and next steps share these rules. Icons are names and not prose, so
        // they are only checked for being present.
        for (const QString& text : {title(choice), detail(choice), next(choice)}) {
            EXPECT_FALSE(text.isEmpty());
            EXPECT_FALSE(text.contains(QLatin1Char('\''))) << text.toStdString();
            EXPECT_FALSE(text.contains(QLatin1Char('"'))) << text.toStdString();
        }
        EXPECT_TRUE(next(choice).startsWith(u("You\u2019ll start on ")));
        EXPECT_FALSE(icon(choice).isEmpty());
    }
}
