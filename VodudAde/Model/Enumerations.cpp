/*
 * Maps the cases of the model's enumerations to their texts and a few small facts through plain
 * switches that keep no state. A raw text is the stored name that fromRawValue() compares while it
 * walks the case list; a title is wording for people and takes no part in that lookup. A new case
 * therefore needs its entry in the case list as well as a branch in the switches here, and an
 * existing raw text must stay as it is for saved values to be read back.
 */
#include "Model/FieldKind.h"
#include "Model/FieldStyles.h"
#include "Model/LabelBorder.h"
#include "Model/LabelKind.h"
#include "Model/Symbology.h"

namespace VodudAde {

QString rawValue(LabelKind kind)
{
    switch (kind) {
    case LabelKind::priceTag: return QStringLiteral("priceTag");
    case LabelKind::inventory: return QStringLiteral("inventory");
    case LabelKind::address: return QStringLiteral("address");
    case LabelKind::seller: return QStringLiteral("seller");
    case LabelKind::sticker: return QStringLiteral("sticker");
    case LabelKind::nameTag: return QStringLiteral("nameTag");
    case LabelKind::home: return QStringLiteral("home");
    case LabelKind::food: return QStringLiteral("food");
    case LabelKind::kids: return QStringLiteral("kids");
    case LabelKind::library: return QStringLiteral("library");
    case LabelKind::event: return QStringLiteral("event");
    }
    // Reached only by a number cast to the enumeration that matches no case; the null string
    // returned then equals none of the raw texts. As the switch has no default, compilers can warn
    // when a new case lacks its text.
    return {};
}

// Titles need not follow the case name: kids gives "School & Kids" and seller gives "Seller
// Labels", so neither text can be derived from the other.
QString title(LabelKind kind)
{
    switch (kind) {
    case LabelKind::priceTag: return QStringLiteral("Price Tags");
    case LabelKind::inventory: return QStringLiteral("Barcode & Inventory");
    case LabelKind::address: return QStringLiteral("Address & Shipping");
    case LabelKind::seller: return QStringLiteral("Seller Labels");
    case LabelKind::sticker: return QStringLiteral("Shipping Stickers");
    case LabelKind::nameTag: return QStringLiteral("Name Tags");
    case LabelKind::home: return QStringLiteral("Home & Office");
    case LabelKind::food: return QStringLiteral("Food Service");
    case LabelKind::kids: return QStringLiteral("School & Kids");
    case LabelKind::library: return QStringLiteral("Books & Library");
    case LabelKind::event: return QStringLiteral("Gifts & Events");
    }
    return {};
}

// The overloads share the namespace of their enumerations, which is how fromRawValue() finds the
// right one by argument type. Reading "price" gives FieldKind::price, while "Price", the title,
// matches nothing.
QString rawValue(FieldKind kind)
{
    switch (kind) {
    case FieldKind::text: return QStringLiteral("text");
    case FieldKind::price: return QStringLiteral("price");
    case FieldKind::barcode: return QStringLiteral("barcode");
    case FieldKind::date: return QStringLiteral("date");
    case FieldKind::serial: return QStringLiteral("serial");
    case FieldKind::image: return QStringLiteral("image");
    }
    return {};
}

QString title(FieldKind kind)
{
    switch (kind) {
    case FieldKind::text: return QStringLiteral("Text");
    case FieldKind::price: return QStringLiteral("Price");
    case FieldKind::barcode: return QStringLiteral("Barcode");
    case FieldKind::date: return QStringLiteral("Date");
    case FieldKind::serial: return QStringLiteral("Serial Number");
    case FieldKind::image: return QStringLiteral("Logo or Picture");
    }
    return {};
}

// Stored without the hyphens and spaces of the title: "gs1128" is saved and "GS1-128" is shown,
// and only the first reads back.
QString rawValue(Symbology symbology)
{
    switch (symbology) {
    case Symbology::code128: return QStringLiteral("code128");
    case Symbology::code39: return QStringLiteral("code39");
    case Symbology::gs1128: return QStringLiteral("gs1128");
    case Symbology::upcA: return QStringLiteral("upcA");
    case Symbology::ean13: return QStringLiteral("ean13");
    case Symbology::itf14: return QStringLiteral("itf14");
    case Symbology::qr: return QStringLiteral("qr");
    case Symbology::dataMatrix: return QStringLiteral("dataMatrix");
    }
    return {};
}

QString title(Symbology symbology)
{
    switch (symbology) {
    case Symbology::code128: return QStringLiteral("Code 128");
    case Symbology::code39: return QStringLiteral("Code 39");
    case Symbology::gs1128: return QStringLiteral("GS1-128");
    case Symbology::upcA: return QStringLiteral("UPC-A");
    case Symbology::ean13: return QStringLiteral("EAN-13");
    case Symbology::itf14: return QStringLiteral("ITF-14");
    case Symbology::qr: return QStringLiteral("QR Code");
    case Symbology::dataMatrix: return QStringLiteral("Data Matrix");
    }
    return {};
}

// For the three fixed-length codes the hint names two lengths: the full one that digits() returns,
// and one less, which leaves off the final check digit.
QString hint(Symbology symbology)
{
    switch (symbology) {
    case Symbology::code128: return QStringLiteral("Letters, digits and symbols");
    // The u prefix makes this a UTF-16 literal, so the escapes give en dashes whatever the
    // encoding of the source file.
    case Symbology::code39: return QStringLiteral(u"A\u2013Z, 0\u20139, space and - . $ / + %");
    // An example in place of a description: each number in round brackets is an application
    // identifier, and the characters after it are its data.
    case Symbology::gs1128: return QStringLiteral("(01)09501101530003(17)270101(10)AB12");
    case Symbology::upcA: return QStringLiteral("11 or 12 digits");
    case Symbology::ean13: return QStringLiteral("12 or 13 digits");
    case Symbology::itf14: return QStringLiteral("13 or 14 digits");
    case Symbology::qr: return QStringLiteral("Any text or a link");
    case Symbology::dataMatrix: return QStringLiteral("Any text or a link");
    }
    return {};
}

// The full length with the check digit included, so UPC-A gives 12 although 11 digits may be
// typed. None means that no fixed length is set, so callers have to test for it before using the
// number.
std::optional<int> digits(Symbology symbology)
{
    switch (symbology) {
    case Symbology::upcA: return 12;
    case Symbology::ean13: return 13;
    case Symbology::itf14: return 14;
    // Unlike the text switches this one has a default, so a new fixed-length symbology silently
    // gets none until it is listed above.
    default: return std::nullopt;
    }
}

// True for the two matrix codes; a symbology added later counts as not square unless it is named
// here.
bool isSquare(Symbology symbology)
{
    return symbology == Symbology::qr || symbology == Symbology::dataMatrix;
}

// "none" is a real stored value, distinct from the null string at the end, so a label without a
// border reads back as LabelBorder::none.
QString rawValue(LabelBorder border)
{
    switch (border) {
    case LabelBorder::none: return QStringLiteral("none");
    case LabelBorder::thin: return QStringLiteral("thin");
    case LabelBorder::thick: return QStringLiteral("thick");
    case LabelBorder::double_: return QStringLiteral("double");
    case LabelBorder::rounded: return QStringLiteral("rounded");
    case LabelBorder::dashed: return QStringLiteral("dashed");
    }
    return {};
}

QString title(LabelBorder border)
{
    switch (border) {
    case LabelBorder::none: return QStringLiteral("None");
    case LabelBorder::thin: return QStringLiteral("Thin line");
    case LabelBorder::thick: return QStringLiteral("Thick line");
    case LabelBorder::double_: return QStringLiteral("Double line");
    case LabelBorder::rounded: return QStringLiteral("Rounded corners");
    case LabelBorder::dashed: return QStringLiteral("Dashed (cut line)");
    }
    return {};
}

QString rawValue(ImageStyle style)
{
    switch (style) {
    case ImageStyle::blackAndWhite: return QStringLiteral("blackAndWhite");
    case ImageStyle::dots: return QStringLiteral("dots");
    case ImageStyle::gray: return QStringLiteral("gray");
    case ImageStyle::color: return QStringLiteral("color");
    }
    return {};
}

QString title(ImageStyle style)
{
    switch (style) {
    case ImageStyle::blackAndWhite: return QStringLiteral("Black and white");
    case ImageStyle::dots: return QStringLiteral("Dots (for photos)");
    case ImageStyle::gray: return QStringLiteral("Shades of gray");
    case ImageStyle::color: return QStringLiteral("Full colour");
    }
    return {};
}

QString rawValue(TextAlignment alignment)
{
    switch (alignment) {
    case TextAlignment::leading: return QStringLiteral("leading");
    case TextAlignment::center: return QStringLiteral("center");
    case TextAlignment::trailing: return QStringLiteral("trailing");
    }
    return {};
}

QString rawValue(FontWeight weight)
{
    switch (weight) {
    case FontWeight::regular: return QStringLiteral("regular");
    case FontWeight::bold: return QStringLiteral("bold");
    case FontWeight::heavy: return QStringLiteral("heavy");
    }
    return {};
}

// The steps are uneven, 0.4 from regular to bold and then 0.16 to heavy, so a trait cannot be
// worked out from the position of the case.
double trait(FontWeight weight)
{
    switch (weight) {
    case FontWeight::regular: return 0;
    case FontWeight::bold: return 0.4;
    case FontWeight::heavy: return 0.56;
    }
    // A value outside the cases is treated as regular, whose trait is also 0.
    return 0;
}

QString rawValue(PriceStyle style)
{
    switch (style) {
    case PriceStyle::plain: return QStringLiteral("plain");
    case PriceStyle::raisedCents: return QStringLiteral("raisedCents");
    }
    return {};
}

QString rawValue(DateStyle style)
{
    switch (style) {
    // The raw text drops the underscore, so a text built from the C++ name, "short_", would not
    // read back.
    case DateStyle::short_: return QStringLiteral("short");
    case DateStyle::medium: return QStringLiteral("medium");
    case DateStyle::iso: return QStringLiteral("iso");
    case DateStyle::monthYear: return QStringLiteral("monthYear");
    case DateStyle::weekday: return QStringLiteral("weekday");
    }
    return {};
}

} // namespace VodudAde
