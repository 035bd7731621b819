/*
 * Holds the starter cards as one compile-time table and answers questions about a choice from it.
 * A choice's number is the index of its card, so a lookup is a plain array access, and two
 * compile-time checks tie the table to the enumeration's list of cases. Texts stay UTF-8 literals
 * until a caller asks for them and are then converted to a new QString. A choice leads to its
 * template in two steps, first to a name and then through BuiltIns to the design, while its
 * destination is read separately and does not depend on there being a template.
 */
#include "Model/StarterChoice.h"

#include "Model/BuiltIns.h"

namespace VodudAde {

namespace {

// Plain enums and pointers to literals keep the card usable in a constant expression, which the
// checks below the table need; a QString member would rule that out. Members are filled by
// position, so a new one has to be added at the same place in every card.
struct Card {
    // Lookups go by position and do not read this member; it serves the order check and gives
    // choices its results.
    StarterChoice choice;
    // The fixed key that rawValue returns. It is kept apart from title so that the wording shown
    // can change without changing the key.
    const char* raw;
    // Each card has one group, so the lists for all the groups together hold every choice exactly
    // once.
    StarterChoiceGroup group;
    const char* title;
    const char* detail;
    // Only a name is kept and handed out; nothing here loads a picture.
    const char* icon;
    // nullptr: no template (the PDF tab, browsing); the blank choice reads
    // the blank template's name instead.
    const char* templateName;
    // Independent of templateName: mailing has a template but opens the spreadsheet, and browse
    // has none but opens the design tab.
    StarterChoiceDestination destination;
    // The sentence names the template or tab the user lands on, so it has to be changed together
    // with templateName or destination.
    const char* next;
};

using G = StarterChoiceGroup;
using D = StarterChoiceDestination;

// In card order; the index of a card is the position of its choice.
constexpr Card cards[] = {
    {StarterChoice::priceTags, "priceTags", G::shop, "Price tags", "Name and price, for a shop or stall", "tag",
     "Price Tag", D::design,
     "You\u2019ll start on the Price Tag. Click a line on the label to change it, or import a spreadsheet to make a "
     "tag for every item. Then click Print."},
    {StarterChoice::barcodes, "barcodes", G::shop, "Barcode & inventory", "Product codes for stock and bins",
     "barcode", "Inventory Label", D::design,
     "You\u2019ll start on the Inventory Label (name, UPC barcode, bin and date). Type your code, or import a "
     "spreadsheet with a column of codes. Then click Print."},
    {StarterChoice::qrCodes, "qrCodes", G::shop, "QR code labels", "A link or text as a QR code", "qrcode",
     "QR Label", D::design,
     "You\u2019ll start on the QR Label. Click the QR code and type your link or text; your phone\u2019s camera "
     "opens it. Then click Print."},
    {StarterChoice::sellerLabels, "sellerLabels", G::shop, "Seller labels", "eBay, Etsy and Poshmark items", "bag",
     "eBay Item Label", D::design,
     "You\u2019ll start on the eBay Item Label; Etsy and Poshmark are under Seller Labels on the left. Import the "
     "listings or orders file you downloaded and its columns fill the label. Then click Print."},
    {StarterChoice::fbaLabels, "fbaLabels", G::shop, "FBA labels (FNSKU)",
     "Amazon\u2019s barcode for items you send in", "barcode.viewfinder", "FNSKU Label", D::design,
     "You\u2019ll start on the FNSKU Label. An FNSKU is the barcode Amazon gives each item you send to its "
     "warehouses. Import Seller Central\u2019s inventory report, or choose File \u203A Paste Amazon FNSKU Codes. "
     "Then click Print."},
    {StarterChoice::shippingPDF, "shippingPDF", G::shipping, "Shipping label from a PDF",
     "USPS, UPS, eBay or Etsy PDF to 4\u00D76", "doc.viewfinder", nullptr, D::pdfTo4x6,
     "You\u2019ll start on the PDF to 4\u00D76 tab. Click \u201COpen a Label PDF\u201D and choose the label you "
     "downloaded. It\u2019s cropped and turned for you; then click Print."},
    {StarterChoice::returnAddress, "returnAddress", G::shipping, "Return address labels",
     "Your name and address, small", "envelope", "Return Address", D::design,
     "You\u2019ll start on the Return Address sticker. Click each line to type your name and address, change its "
     "colours under Colours, then click Print."},
    {StarterChoice::shippingStickers, "shippingStickers", G::shipping, "Shipping stickers",
     "Fragile, Thank You and more", "seal", "Fragile", D::design,
     "You\u2019ll start on the Fragile sticker. Pick another sticker in the list on the left, change its colours "
     "under Colours, then click Print."},
    {StarterChoice::mailing, "mailing", G::home, "Address & mailing labels", "A list of addresses on Avery 5160",
     "mail.stack", "Mailing Labels (30 per sheet)", D::spreadsheet,
     "You\u2019ll start on the Spreadsheet tab with Mailing Labels on Avery 5160. Import your address list: Name, "
     "Address, City, State and ZIP columns are matched for you, and First and Last Name are joined. Then click "
     "Print. (For one address on a label printer, choose Address Label on the left.)"},
    {StarterChoice::nameTags, "nameTags", G::home, "Name tags", "\u201CHello, my name is\u201D and badges",
     "person.text.rectangle", "Hello Name Tag", D::design,
     "You\u2019ll start on the Hello Name Tag. Click the name to type it, or import a list of names to make a tag "
     "for each. Name Badge is under Name Tags on the left. Then click Print."},
    {StarterChoice::fileFolders, "fileFolders", G::home, "File folder labels", "Avery 5366, 30 to a sheet",
     "folder", "File Folder Label", D::design,
     "You\u2019ll start on the File Folder Label, on Avery 5366 sheets. Click a line to type the folder\u2019s "
     "name; click the first empty label to use up a partly used sheet. Then click Print."},
    {StarterChoice::pantry, "pantry", G::home, "Pantry & food", "Jars and freezer bags, with dates", "fork.knife",
     "Pantry Jar Label", D::design,
     "You\u2019ll start on the Pantry Jar Label. Type what\u2019s in the jar; \u201CMade on\u201D is today and "
     "\u201CUse by\u201D is 180 days later (click it to change the days). Freezer Label is under Home & Office on "
     "the left. Then click Print."},
    {StarterChoice::moving, "moving", G::home, "Moving & storage boxes", "Room, contents and box number, big",
     "shippingbox", "Moving Box Label", D::design,
     "You\u2019ll start on the 4\u00D76 Moving Box Label. Type the room, box number and what\u2019s inside. "
     "Storage Box Label (4\u00D72) is under Home & Office on the left. Then click Print."},
    {StarterChoice::giftTags, "giftTags", G::home, "Gift tags", "To and From, in colour", "gift", "Gift Tag",
     D::design,
     "You\u2019ll start on the Gift Tag. Click To and From to type the names, change its colours under Colours, "
     "then click Print."},
    {StarterChoice::kidsNames, "kidsNames", G::school, "Name labels", "Lunch boxes, bottles and books", "backpack",
     "Kids\u2019 Name Label", D::design,
     "You\u2019ll start on the Kids\u2019 Name Label. Type the name and class; Book Label is under School & Kids "
     "on the left. Then click Print."},
    {StarterChoice::blank, "blank", G::other, "Start from scratch", "A blank label to fill in yourself",
     "square.dashed", nullptr, D::design,
     "You\u2019ll start on a blank 2.25 \u00D7 1.25 label with one line of text. Choose Label \u203A Add to Label "
     "for more text, a price, a barcode, a date or a picture, and pick your size under Label. Then click Print."},
    {StarterChoice::browse, "browse", G::other, "Browse all templates", "Every template, in the list on the left",
     "list.bullet.rectangle", nullptr, D::design,
     "You\u2019ll start on the Design tab. Every template is in the list on the left, grouped by what it\u2019s "
     "for: shop, shipping, name tags, home and office, school and kids, gifts and events. Click one to use it."},
};

// A choice added to the enumeration's cases without a card, or the reverse, stops the build here.
// Equal lengths also keep the index in the loop below within both arrays.
static_assert(std::size(cards) == EnumCases<StarterChoice>::cases.size());

// Compares the two lists place by place. Two swapped cards would still compile and pass the length
// check, but each choice would then show the other's title, text and template.
constexpr bool cardsInCaseOrder()
{
    for (std::size_t i = 0; i < std::size(cards); ++i) {
        if (cards[i].choice != EnumCases<StarterChoice>::cases[i])
            return false;
    }
    return true;
}
// card indexes by the enumerator's number, so this check protects it only while the case list
// follows the order of declaration and the numbers start at 0 without gaps.
static_assert(cardsInCaseOrder());

const Card& card(StarterChoice choice)
{
    // There is no range check, so choice has to be a declared enumerator and not a number cast
    // from elsewhere.
    return cards[static_cast<std::size_t>(choice)];
}

} // namespace

QString rawValue(StarterChoice choice)
{
    return QString::fromUtf8(card(choice).raw);
}

// Leaving out a default case lets the compiler warn when a new group is not handled; the empty
// string after the switch is reached only by a value outside the enumeration.
QString rawValue(StarterChoiceGroup group)
{
    switch (group) {
    case StarterChoiceGroup::shop: return QStringLiteral("shop");
    case StarterChoiceGroup::shipping: return QStringLiteral("shipping");
    case StarterChoiceGroup::home: return QStringLiteral("home");
    case StarterChoiceGroup::school: return QStringLiteral("school");
    case StarterChoiceGroup::other: return QStringLiteral("other");
    }
    return {};
}

QString rawValue(StarterChoiceDestination destination)
{
    switch (destination) {
    case StarterChoiceDestination::design: return QStringLiteral("design");
    case StarterChoiceDestination::spreadsheet: return QStringLiteral("spreadsheet");
    case StarterChoiceDestination::pdfTo4x6: return QStringLiteral("pdfTo4x6");
    }
    return {};
}

StarterChoiceGroup group(StarterChoice choice)
{
    return card(choice).group;
}

QString title(StarterChoice choice)
{
    return QString::fromUtf8(card(choice).title);
}

QString detail(StarterChoice choice)
{
    // The literals have to be read as UTF-8: the 4×6 in one detail and the curly quotes in others
    // take several bytes, which a Latin-1 reading would split into wrong characters.
    return QString::fromUtf8(card(choice).detail);
}

QString icon(StarterChoice choice)
{
    return QString::fromUtf8(card(choice).icon);
}

QString next(StarterChoice choice)
{
    return QString::fromUtf8(card(choice).next);
}

std::optional<QString> templateName(StarterChoice choice)
{
    // This comes before the table because the blank card holds nullptr, which would otherwise read
    // as no template. Taking the name from BuiltIns means a rename there needs no change here.
    if (choice == StarterChoice::blank)
        return BuiltIns::blank().name;
    // Without the test a null pointer would become an optional holding an empty name, and
    // starterTemplate would go on to look that up.
    if (const char* name = card(choice).templateName)
        return QString::fromUtf8(name);
    return std::nullopt;
}

// shippingPDF and browse have no name and end here without a lookup. For the other choices the
// name is the only link to the design, so a template renamed in BuiltIns needs its card changed as
// well.
std::optional<LabelTemplate> starterTemplate(StarterChoice choice)
{
    const std::optional<QString> name = templateName(choice);
    if (!name)
        return std::nullopt;
    // The blank choice takes this way too: its name is read from the blank template and then
    // looked up like any other.
    return BuiltIns::named(*name);
}

StarterChoiceDestination destination(StarterChoice choice)
{
    return card(choice).destination;
}

// The heading for people to read; the overload of rawValue for groups gives the key instead, so
// the two texts can differ, as in "For home and office" and "home".
QString title(StarterChoiceGroup group)
{
    switch (group) {
    case StarterChoiceGroup::shop: return QStringLiteral("For your shop");
    case StarterChoiceGroup::shipping: return QStringLiteral("For shipping");
    case StarterChoiceGroup::home: return QStringLiteral("For home and office");
    case StarterChoiceGroup::school: return QStringLiteral("For school and kids");
    case StarterChoiceGroup::other: return QStringLiteral("Other");
    }
    return {};
}

// One pass over the table keeps card order within the group, so moving a card within its group,
// together with its enumerator, changes the order returned. For shipping the result is
// shippingPDF, returnAddress, shippingStickers; a group without cards would give an empty list.
QList<StarterChoice> choices(StarterChoiceGroup group)
{
    QList<StarterChoice> result;
    for (const Card& c : cards) {
        if (c.group == group)
            result.append(c.choice);
    }
    return result;
}

} // namespace VodudAde
