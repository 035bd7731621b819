// Built-in templates 1 to 19: price tags, barcode and inventory labels,
// address and shipping labels, marketplace seller labels, shipping stickers
// and the FNSKU label.
#include "Model/BuiltInsTable.h"

namespace VodudAde::BuiltInsTable {

namespace {
// Text is stored as written, line breaks included: "From" in template 8 holds one \n and has a
// maxLines of 2 to match. In template 12 "Bin" and "Bin Code" both hold "B-07", and nothing ties
// them together, so a change to one must be made to the other or the words and the barcode
// disagree.
constexpr auto text = FieldKind::text;
// An amount is text, so "18.00" keeps its zeros and no floating-point rounding comes in. The
// currency symbol is held apart from it and filled in by makeLine. Templates 1, 2, 3 and 10 have a
// price line, and each names raisedCents itself, so a new price line that should look the same has
// to name it too.
constexpr auto price = FieldKind::price;
// Only templates 5 and 6 name a symbology; the other barcode lines take the default of LineRow.
// The UPC text "08412300015" has eleven digits, one fewer than a full UPC-A number, whose twelfth
// is a check digit: 3 × (0+4+2+0+0+5) + (8+1+3+0+1) = 46, and 4 more make 50, so it would be 4.
// Being text, the code keeps its leading zero.
constexpr auto barcode = FieldKind::barcode;
constexpr auto date = FieldKind::date;
// The logo lines of templates 10 and 16. Neither row names a picture; makeLine gives both the same
// imageFile and the black-and-white style. In both templates the logo is the first line and the
// next one has sameRow set, so taking the logo out also means clearing that flag, or the template
// would begin with a line that has nothing to stand beside.
constexpr auto image = FieldKind::image;
// Alignment is not inherited from the line above, so the name, street and city in templates 7 and
// 17 each state it, and a fourth address line would have to do the same. Their maxSize values also
// belong together: 16, 15 and 15 in template 7, and 12, 11 and 11 in template 17, with the name
// one step above the rest.
constexpr auto leading = TextAlignment::leading;
// Marks the last line of a shared row. A row can hold more than two: in template 13 both "Qty" and
// "Buyer" have sameRow set, so they join "SKU" and five lines make three rows. In template 11 six
// lines make four rows, as "Size" joins "Brand" and "Bin" joins "Condition".
constexpr auto trailing = TextAlignment::trailing;
// Changes to weights in this table do not reach template 19, whose lines come from fnskuFields();
// the bold "Condition" line is set there, for this label and for the sheet in the home table
// alike.
constexpr auto bold = FontWeight::bold;
// The heavy sticker words often share their colour with the border. Template 14 writes "#C62828"
// three times, for the border and both lines, and each is looked up on its own, so a new colour
// has to be put in all three places. It must also be added to the list in paletteColor() first, or
// the process stops.
constexpr auto heavy = FontWeight::heavy;
} // namespace

// Gives the first part of the catalogue, numbered from 1 without a gap. A row added here moves the
// home rows along: with 20 shop rows, the home row numbered 20 would land at index 20, where
// makeTemplates() expects 21, and the process would stop. Renumbering the home rows to fit would
// change the id of each of them, so a new template is better placed at the end of the home table.
// Each call builds the rows anew, but the catalogue makes just one.
std::vector<TemplateRow> shopRows()
{
    // Each row states its kind, size, margin and border, and leaves out what it does not need. A
    // borderColor left out becomes black, as in templates 3, 10 and 12, and a background left out
    // becomes white; only template 16 gives one here. The colour members are plain pointers to
    // string literals, which last as long as the program, so the rows can be moved to another
    // vector before makeLine reads them. A pointer into a temporary string would be dangling by
    // then.
    return {
        {.number = 1, .name = "Price Tag", .kind = LabelKind::priceTag,
         .widthInches = 2.25, .heightInches = 1.25, .margin = 5, .border = LabelBorder::none,
         .lines = {
             {.kind = text, .name = "Name", .text = "Stoneware Mug", .share = 1.1, .weight = bold, .maxLines = 2},
             {.kind = price, .name = "Price", .text = "18.00", .share = 1.5, .weight = heavy,
              .priceStyle = PriceStyle::raisedCents},
             {.kind = barcode, .name = "SKU", .text = "MM-1001", .share = 1.2},
         }},
        {.number = 2, .name = "Small Price Tag", .kind = LabelKind::priceTag,
         .widthInches = 2.125, .heightInches = 1, .margin = 4, .border = LabelBorder::none,
         .lines = {
             {.kind = text, .name = "Name", .text = "Linen Tea Towel", .weight = bold, .maxLines = 2},
             {.kind = price, .name = "Price", .text = "14.00", .share = 1.3, .weight = heavy,
              .priceStyle = PriceStyle::raisedCents},
         }},
        {.number = 3, .name = "Sale Tag", .kind = LabelKind::priceTag,
         .widthInches = 1.5, .heightInches = 1, .margin = 4, .border = LabelBorder::thin,
         .lines = {
             {.kind = text, .name = "Banner", .text = "SALE", .share = 0.7, .weight = heavy},
             {.kind = price, .name = "Price", .text = "9.99", .share = 1.4, .weight = heavy,
              .priceStyle = PriceStyle::raisedCents},
             // A text line: the old price keeps its dollar sign in every locale.
             {.kind = text, .name = "Was", .text = "$14.00", .prefix = "Was ", .share = 0.5},
         }},
        {.number = 4, .name = "Barcode Label", .kind = LabelKind::inventory,
         .widthInches = 2, .heightInches = 1, .margin = 4, .border = LabelBorder::none,
         .lines = {
             {.kind = barcode, .name = "SKU", .text = "MM-1001", .share = 2},
             {.kind = text, .name = "Name", .text = "Stoneware Mug", .share = 0.7},
         }},
        {.number = 5, .name = "Inventory Label", .kind = LabelKind::inventory,
         .widthInches = 2.25, .heightInches = 1.25, .margin = 5, .border = LabelBorder::none,
         .lines = {
             {.kind = text, .name = "Name", .text = "Walnut Serving Board", .share = 0.8, .weight = bold},
             {.kind = barcode, .name = "UPC", .text = "08412300015", .share = 2, .symbology = Symbology::upcA},
             {.kind = text, .name = "Bin", .text = "A-12", .prefix = "Bin ", .share = 0.6, .alignment = leading},
             {.kind = date, .name = "Received", .prefix = "Rec\u2019d ", .share = 0.6, .sameRow = true,
              .alignment = trailing},
         }},
        {.number = 6, .name = "QR Label", .kind = LabelKind::inventory,
         .widthInches = 2, .heightInches = 1, .margin = 5, .border = LabelBorder::none,
         .lines = {
             {.kind = barcode, .name = "Link", .text = "https://example.com/shop/brass-bud-vase",
              .symbology = Symbology::qr, .showsText = false},
             {.kind = text, .name = "Name", .text = "Brass Bud Vase", .sameRow = true, .alignment = leading,
              .weight = bold, .maxLines = 3},
         }},
        {.number = 7, .name = "Address Label", .kind = LabelKind::address,
         .widthInches = 3.5, .heightInches = 1.125, .margin = 7, .border = LabelBorder::none,
         .lines = {
             {.kind = text, .name = "Name", .text = "Jamie Rivera", .alignment = leading, .weight = bold,
              .maxSize = 16},
             {.kind = text, .name = "Street", .text = "48 Willow Lane", .alignment = leading, .maxSize = 15},
             {.kind = text, .name = "City", .text = "Riverton, OR 97000", .alignment = leading, .maxSize = 15},
         }},
        {.number = 8, .name = "Shipping Label", .kind = LabelKind::address,
         .widthInches = 4, .heightInches = 6, .margin = 16, .border = LabelBorder::none,
         .lines = {
             {.kind = text, .name = "From", .text = "Maple & Moss Goods\n12 Elm Street, Fernwood, OR 97000",
              .share = 0.9, .alignment = leading, .maxLines = 2, .maxSize = 14},
             {.kind = text, .name = "Ship To", .text = "SHIP TO", .share = 0.5, .alignment = leading,
              .weight = bold, .maxSize = 12},
             {.kind = text, .name = "Name", .text = "Jamie Rivera", .share = 0.8, .alignment = leading,
              .weight = bold, .maxSize = 30},
             {.kind = text, .name = "Street", .text = "48 Willow Lane", .share = 0.8, .alignment = leading,
              .maxSize = 26},
             {.kind = text, .name = "City", .text = "Riverton, OR 97000", .share = 0.8, .alignment = leading,
              .maxSize = 26},
             {.kind = barcode, .name = "Order", .text = "ORDER-20417", .share = 2.2},
             {.kind = text, .name = "Note", .text = "Fragile: handle with care", .share = 0.6, .maxSize = 16},
         }},
        {.number = 9, .name = "eBay Item Label", .kind = LabelKind::seller,
         .widthInches = 2.25, .heightInches = 1.25, .margin = 5, .border = LabelBorder::none,
         .lines = {
             {.kind = text, .name = "Title", .text = "Vintage Pyrex Butterprint Mixing Bowl 403", .share = 1.1,
              .weight = bold, .maxLines = 2},
             {.kind = barcode, .name = "SKU", .text = "EB-0417", .share = 1.7},
             {.kind = text, .name = "Condition", .text = "Used", .share = 0.6, .alignment = leading},
             {.kind = text, .name = "Bin", .text = "B-07", .prefix = "Bin ", .share = 0.6, .sameRow = true,
              .alignment = trailing, .weight = bold},
         }},
        {.number = 10, .name = "Etsy Product Tag", .kind = LabelKind::seller,
         .widthInches = 2.25, .heightInches = 1.25, .margin = 6, .border = LabelBorder::rounded,
         .lines = {
             {.kind = image, .name = "Logo", .share = 1.3},
             {.kind = text, .name = "Title", .text = "Hand-Thrown Stoneware Mug", .share = 1.3, .sameRow = true,
              .alignment = leading, .weight = bold, .maxLines = 2},
             {.kind = price, .name = "Price", .text = "32.00", .share = 1.2, .weight = heavy,
              .priceStyle = PriceStyle::raisedCents},
             {.kind = text, .name = "SKU", .text = "MUG-SAGE-12", .prefix = "SKU ", .share = 0.5},
         }},
        {.number = 11, .name = "Poshmark Closet Tag", .kind = LabelKind::seller,
         .widthInches = 2.25, .heightInches = 1.25, .margin = 5, .border = LabelBorder::none,
         .lines = {
             {.kind = text, .name = "Title", .text = "Madewell Perfect Vintage Jean", .share = 0.9, .weight = bold},
             {.kind = text, .name = "Brand", .text = "Madewell", .share = 0.6, .alignment = leading},
             {.kind = text, .name = "Size", .text = "27", .prefix = "Size ", .share = 0.6, .sameRow = true,
              .alignment = trailing, .weight = bold},
             {.kind = barcode, .name = "SKU", .text = "PM-2291", .share = 1.6},
             {.kind = text, .name = "Condition", .text = "New with tags", .share = 0.5, .alignment = leading},
             {.kind = text, .name = "Bin", .text = "C-3", .prefix = "Bin ", .share = 0.5, .sameRow = true,
              .alignment = trailing},
         }},
        {.number = 12, .name = "Bin Location Label", .kind = LabelKind::seller,
         .widthInches = 4, .heightInches = 2, .margin = 10, .border = LabelBorder::thick,
         .lines = {
             {.kind = text, .name = "Bin", .text = "B-07", .share = 1.6, .alignment = leading, .weight = heavy},
             {.kind = barcode, .name = "Bin Code", .text = "B-07", .share = 1.6, .sameRow = true,
              .showsText = false},
             {.kind = text, .name = "Contents", .text = "Kitchen \u00B7 Vintage glass", .share = 0.6,
              .alignment = leading},
         }},
        {.number = 13, .name = "Order Pick Label", .kind = LabelKind::seller,
         .widthInches = 4, .heightInches = 2, .margin = 9, .border = LabelBorder::none,
         .lines = {
             {.kind = barcode, .name = "Order", .text = "12-10432-87211", .share = 1.3},
             {.kind = text, .name = "Title", .text = "Vintage Pyrex Butterprint Mixing Bowl 403", .weight = bold,
              .maxLines = 2},
             {.kind = text, .name = "SKU", .text = "EB-0417", .prefix = "SKU ", .share = 0.6, .alignment = leading},
             {.kind = text, .name = "Qty", .text = "1", .prefix = "Qty ", .share = 0.6, .sameRow = true,
              .weight = bold},
             {.kind = text, .name = "Buyer", .text = "Jamie Rivera", .share = 0.6, .sameRow = true,
              .alignment = trailing},
         }},
        {.number = 14, .name = "Fragile", .kind = LabelKind::sticker,
         .widthInches = 2, .heightInches = 1, .margin = 6, .border = LabelBorder::thick,
         .borderColor = "#C62828",
         .lines = {
             {.kind = text, .name = "Word", .text = "FRAGILE", .share = 1.6, .weight = heavy, .color = "#C62828"},
             {.kind = text, .name = "Note", .text = "Handle with care", .share = 0.7, .weight = bold,
              .color = "#C62828"},
         }},
        {.number = 15, .name = "Do Not Bend", .kind = LabelKind::sticker,
         .widthInches = 2, .heightInches = 1, .margin = 6, .border = LabelBorder::thick,
         .borderColor = "#1565C0",
         .lines = {
             {.kind = text, .name = "Word", .text = "DO NOT BEND", .share = 1.5, .weight = heavy,
              .color = "#1565C0"},
             {.kind = text, .name = "Note", .text = "Photos and papers inside", .share = 0.7, .color = "#0D2F5E"},
         }},
        {.number = 16, .name = "Thank You", .kind = LabelKind::sticker,
         .widthInches = 2, .heightInches = 1, .margin = 6, .border = LabelBorder::rounded,
         .background = "#FFF5F8", .borderColor = "#AD1457",
         .lines = {
             {.kind = image, .name = "Logo"},
             {.kind = text, .name = "Thanks", .text = "Thank you!", .sameRow = true, .weight = heavy,
              .color = "#AD1457"},
             {.kind = text, .name = "Note", .text = "for supporting a small shop", .share = 0.55, .maxLines = 2,
              .color = "#5C0A2E"},
         }},
        {.number = 17, .name = "Return Address", .kind = LabelKind::sticker,
         .widthInches = 2, .heightInches = 1, .margin = 6, .border = LabelBorder::none,
         .lines = {
             {.kind = text, .name = "Name", .text = "Maple & Moss Goods", .alignment = leading, .weight = bold,
              .maxSize = 12, .color = "#2E7D32"},
             {.kind = text, .name = "Street", .text = "12 Elm Street", .alignment = leading, .maxSize = 11},
             {.kind = text, .name = "City", .text = "Fernwood, OR 97000", .alignment = leading, .maxSize = 11},
         }},
        {.number = 18, .name = "Media Mail", .kind = LabelKind::sticker,
         .widthInches = 2, .heightInches = 1, .margin = 6, .border = LabelBorder::thin,
         .borderColor = "#1565C0",
         .lines = {
             {.kind = text, .name = "Word", .text = "MEDIA MAIL", .share = 1.5, .weight = heavy, .color = "white",
              .fill = "#1565C0"},
             {.kind = text, .name = "Note", .text = "Contents: books and media", .share = 0.7,
              .color = "#0D2F5E"},
         }},
        {.number = 19, .name = "FNSKU Label", .kind = LabelKind::seller,
         .widthInches = 2.25, .heightInches = 1.25, .margin = 5, .border = LabelBorder::none,
         .fnskuLines = true},
    };
}

} // namespace VodudAde::BuiltInsTable
