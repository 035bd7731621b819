// Built-in templates 20 to 39: the label sheets, name tags, home and office,
// school, events, food service, library spines and the live-sale bag label.
#include "Model/BuiltInsTable.h"

namespace VodudAde::BuiltInsTable {

namespace {
// Short names for the enum values in the table below. The unnamed namespace keeps them private to
// this file, as the shop table defines the same names in the same outer namespace. In a designated
// initialiser the name after the dot is looked up as a member, so `.text = "Sam"` and `.kind =
// text` do not get in each other's way. A text line may leave its text out, as "Wrap" in template
// 29 does.
constexpr auto text = FieldKind::text;
// Used once here, for template 39. The amount is the plain text "24.00" without a currency sign;
// makeLine stores the current symbol as a separate value, so a sign written into the text would
// come on top of it. The row leaves priceStyle out and takes the default of LineRow, while the
// price lines of the shop table each ask for raisedCents.
constexpr auto price = FieldKind::price;
// Also used once, for the order code "WN-58213" of template 39. The row gives neither symbology
// nor showsText, so both come from the defaults of LineRow; a change to those defaults alters this
// label along with the shop labels that rely on them.
constexpr auto barcode = FieldKind::barcode;
// A date line carries no text, only a style, an offset in days and perhaps a prefix. Templates 25,
// 26, 35 and 36 each have a "Use By" line, with the offsets 180, 90, 3 and 3, and their other date
// lines give none. A prefix ends in a space because it is stored apart from the date and makeLine
// adds no gap: "Use by " and not "Use by".
constexpr auto date = FieldKind::date;
// Where two lines share a row in templates 26, 28, 35, 36 and 39, the first is leading and the
// second trailing, so a change to one of the pair needs a look at the other. Template 29 also puts
// lines side by side, but gives no alignment and relies on the default of LineRow.
constexpr auto leading = TextAlignment::leading;
// In this table a trailing line also has sameRow set, which puts it beside the line before it. The
// flag belongs on the follower, not on the first of the pair: the four lines of template 26 make
// three rows because only "Use By" has it. The flag goes by position, so moving "Use By" ahead of
// "Frozen" would join it to "Amount" and leave "Frozen" on a row of its own.
constexpr auto trailing = TextAlignment::trailing;
// Weight, colour and fill are given line by line, since makeLine sees one row at a time and
// nothing carries over from the line above. That is why "Hello" and "My Name Is" in template 21
// both state white on "#C62828"; without these two values the second would turn into black text
// with no fill.
constexpr auto bold = FontWeight::bold;
// Many heavy lines here are white on a coloured band. A line with the colour "white" must also
// give a fill, because a template that names no background gets a white one and the words would
// vanish into it. Templates 35 and 36 set a fill and dayColors together, and makeLine passes both
// on unchanged.
constexpr auto heavy = FontWeight::heavy;
} // namespace

// Gives the second part of the catalogue, which makeTemplates() appends to the 19 shop rows. The
// first row must be number 20 and each next one higher by one, or the process stops when the
// catalogue is first used. The number also fixes the id: if templates 30 and 31 traded places and
// numbers, the checks would pass but each would have the other's id. A new template therefore goes
// at the end as 40, and the count of 39 in makeTemplates() has to grow with it. Names must stay
// unique, as named() returns the first match.
std::vector<TemplateRow> homeRows()
{
    return {
        {.number = 20, .name = "FNSKU Sheet (30 per sheet)", .kind = LabelKind::seller,
         .widthInches = 2.625, .heightInches = 1, .margin = 4, .border = LabelBorder::none,
         .sheet = "5160", .dpi = 600, .fnskuLines = true},
        {.number = 21, .name = "Hello Name Tag", .kind = LabelKind::nameTag,
         .widthInches = 4, .heightInches = 2, .margin = 8, .border = LabelBorder::rounded,
         .borderColor = "#C62828",
         .lines = {
             {.kind = text, .name = "Hello", .text = "HELLO", .share = 0.95, .weight = heavy, .color = "white",
              .fill = "#C62828"},
             {.kind = text, .name = "My Name Is", .text = "my name is", .share = 0.45, .weight = bold,
              .color = "white", .fill = "#C62828"},
             {.kind = text, .name = "Name", .text = "Sam", .share = 1.6, .weight = bold},
         }},
        {.number = 22, .name = "Name Badge", .kind = LabelKind::nameTag,
         .widthInches = 4, .heightInches = 2, .margin = 8, .border = LabelBorder::thin,
         .borderColor = "#1565C0",
         .lines = {
             {.kind = text, .name = "Event", .text = "Spring Craft Fair", .share = 0.6, .weight = bold,
              .color = "white", .fill = "#1565C0"},
             {.kind = text, .name = "Name", .text = "Alex Morgan", .share = 1.4, .weight = heavy,
              .color = "#0D2F5E"},
             {.kind = text, .name = "Company", .text = "Maple & Moss Goods", .share = 0.55},
         }},
        {.number = 23, .name = "Mailing Labels (30 per sheet)", .kind = LabelKind::address,
         .widthInches = 2.625, .heightInches = 1, .margin = 6, .border = LabelBorder::none,
         .sheet = "5160", .dpi = 600,
         .lines = {
             {.kind = text, .name = "Name", .text = "Jamie Rivera", .alignment = leading, .weight = bold,
              .maxSize = 12},
             {.kind = text, .name = "Street", .text = "48 Willow Lane, Apt 2", .alignment = leading, .maxSize = 11},
             {.kind = text, .name = "City", .text = "Riverton, OR 97000", .alignment = leading, .maxSize = 11},
         }},
        // 0.6667 in high: the same expression as the label height of sheet
        // 5366, so the two sizes are equal bit for bit.
        {.number = 24, .name = "File Folder Label", .kind = LabelKind::home,
         .widthInches = 3.4375, .heightInches = 0.6667, .margin = 4, .border = LabelBorder::none,
         .sheet = "5366", .dpi = 600,
         .lines = {
             {.kind = text, .name = "Title", .text = "Taxes 2026", .share = 1.2, .alignment = leading,
              .weight = bold, .color = "#0D2F5E", .fill = "#DCEBFA"},
             {.kind = text, .name = "Detail", .text = "Receipts \u00B7 statements \u00B7 returns", .share = 0.8,
              .alignment = leading, .maxSize = 10},
         }},
        {.number = 25, .name = "Pantry Jar Label", .kind = LabelKind::home,
         .widthInches = 2.25, .heightInches = 1.25, .margin = 6, .border = LabelBorder::rounded,
         .borderColor = "#2E7D32",
         .lines = {
             {.kind = text, .name = "Item", .text = "Brown Sugar", .share = 1.4, .weight = heavy, .maxLines = 2,
              .color = "#2E7D32"},
             {.kind = date, .name = "Made", .prefix = "Made on ", .share = 0.5, .dateStyle = DateStyle::medium},
             {.kind = date, .name = "Use By", .prefix = "Use by ", .share = 0.5, .weight = bold,
              .dateStyle = DateStyle::medium, .dayOffset = 180, .color = "#2E7D32"},
         }},
        {.number = 26, .name = "Freezer Label", .kind = LabelKind::home,
         .widthInches = 2.25, .heightInches = 1.25, .margin = 6, .border = LabelBorder::thick,
         .borderColor = "#1565C0",
         .lines = {
             {.kind = text, .name = "Item", .text = "Chicken Soup", .share = 1.2, .weight = heavy, .maxLines = 2,
              .color = "#1565C0"},
             {.kind = text, .name = "Amount", .text = "2 quarts \u00B7 serves 6", .share = 0.5},
             {.kind = date, .name = "Frozen", .prefix = "Frozen ", .share = 0.5, .alignment = leading},
             {.kind = date, .name = "Use By", .prefix = "Use by ", .share = 0.5, .sameRow = true,
              .alignment = trailing, .weight = bold, .dayOffset = 90, .color = "#1565C0"},
         }},
        {.number = 27, .name = "Moving Box Label", .kind = LabelKind::home,
         .widthInches = 4, .heightInches = 6, .margin = 14, .border = LabelBorder::thick,
         .lines = {
             {.kind = text, .name = "Room", .text = "KITCHEN", .share = 1.5, .weight = heavy, .color = "white",
              .fill = "#1565C0"},
             {.kind = text, .name = "Box", .text = "12", .prefix = "BOX ", .share = 1.2, .weight = heavy},
             {.kind = text, .name = "Contents", .text = "Plates, bowls, mugs and glasses", .share = 1.8,
              .maxLines = 3},
             {.kind = text, .name = "Handling", .text = "FRAGILE \u00B7 THIS SIDE UP", .share = 0.6,
              .weight = heavy, .color = "#C62828"},
         }},
        {.number = 28, .name = "Storage Box Label", .kind = LabelKind::home,
         .widthInches = 4, .heightInches = 2, .margin = 9, .border = LabelBorder::thick,
         .borderColor = "#2E7D32",
         .lines = {
             {.kind = text, .name = "Room", .text = "GARAGE", .share = 1.1, .alignment = leading, .weight = heavy,
              .color = "white", .fill = "#2E7D32"},
             {.kind = text, .name = "Contents", .text = "Holiday lights, ornaments and wreath",
              .alignment = leading, .maxLines = 2},
             {.kind = text, .name = "Box", .text = "3", .prefix = "BOX ", .sameRow = true, .alignment = trailing,
              .weight = heavy},
         }},
        // All three lines share one row: the name at each end of the cable
        // flag and the empty part that wraps round the cable between them.
        {.number = 29, .name = "Cable Label", .kind = LabelKind::home,
         .widthInches = 2, .heightInches = 1, .margin = 5, .border = LabelBorder::dashed,
         .lines = {
             {.kind = text, .name = "Name", .text = "Router", .weight = heavy, .maxLines = 2},
             {.kind = text, .name = "Wrap", .sameRow = true},
             {.kind = text, .name = "Name (other end)", .text = "Router", .sameRow = true, .weight = heavy,
              .maxLines = 2},
         }},
        {.number = 30, .name = "Kids\u2019 Name Label", .kind = LabelKind::kids,
         .widthInches = 2, .heightInches = 1, .margin = 6, .border = LabelBorder::rounded,
         .background = "#F7F0FA", .borderColor = "#6A1B9A",
         .lines = {
             {.kind = text, .name = "Name", .text = "Maya Brooks", .share = 1.4, .weight = heavy,
              .color = "#6A1B9A"},
             {.kind = text, .name = "Class", .text = "Room 4 \u00B7 Mrs. Greene", .share = 0.6},
         }},
        {.number = 31, .name = "Book Label", .kind = LabelKind::kids,
         .widthInches = 2.25, .heightInches = 1.25, .margin = 7, .border = LabelBorder::double_,
         .borderColor = "#00695C",
         .lines = {
             {.kind = text, .name = "Heading", .text = "This book belongs to", .share = 0.55, .weight = bold,
              .color = "#00695C"},
             {.kind = text, .name = "Name", .text = "Maya Brooks", .share = 1.3, .weight = heavy},
             {.kind = text, .name = "Class", .text = "Room 4", .share = 0.5},
         }},
        {.number = 32, .name = "Gift Tag", .kind = LabelKind::event,
         .widthInches = 2.25, .heightInches = 1.25, .margin = 7, .border = LabelBorder::rounded,
         .borderColor = "#2E7D32",
         .lines = {
             {.kind = text, .name = "Greeting", .text = "Happy Holidays", .weight = heavy, .color = "#C62828"},
             {.kind = text, .name = "To", .text = "Nora", .prefix = "To: ", .share = 0.75, .alignment = leading,
              .color = "#2E7D32"},
             {.kind = text, .name = "From", .text = "Ben & Ava", .prefix = "From: ", .share = 0.75,
              .alignment = leading, .color = "#2E7D32"},
         }},
        {.number = 33, .name = "Place Card", .kind = LabelKind::event,
         .widthInches = 4, .heightInches = 2, .margin = 10, .border = LabelBorder::double_,
         .borderColor = "#0D2F5E",
         .lines = {
             {.kind = text, .name = "Name", .text = "Daniel Reyes", .share = 1.5, .weight = bold,
              .color = "#0D2F5E"},
             {.kind = text, .name = "Table", .text = "4", .prefix = "Table ", .share = 0.6},
         }},
        {.number = 34, .name = "Table Number", .kind = LabelKind::event,
         .widthInches = 4, .heightInches = 6, .margin = 18, .border = LabelBorder::double_,
         .borderColor = "#0D2F5E",
         .lines = {
             {.kind = text, .name = "Heading", .text = "TABLE", .share = 0.8, .weight = bold, .color = "#0D2F5E"},
             {.kind = text, .name = "Table", .text = "4", .share = 3.4, .weight = heavy, .color = "#0D2F5E"},
             {.kind = text, .name = "Event", .text = "Ben & Ava \u00B7 June 14", .share = 0.5},
         }},
        {.number = 35, .name = "Day Dot Label", .kind = LabelKind::food,
         .widthInches = 2, .heightInches = 1, .margin = 4, .border = LabelBorder::none,
         .lines = {
             {.kind = date, .name = "Day", .share = 0.85, .weight = heavy, .dateStyle = DateStyle::weekday,
              .color = "white", .fill = "#1565C0", .dayColors = true},
             {.kind = text, .name = "Item", .text = "Chicken Salad", .weight = bold},
             {.kind = date, .name = "Prep", .prefix = "Prep ", .share = 0.55, .alignment = leading},
             {.kind = date, .name = "Use By", .prefix = "Use by ", .share = 0.55, .sameRow = true,
              .alignment = trailing, .weight = bold, .dayOffset = 3},
         }},
        {.number = 36, .name = "Food Rotation Label", .kind = LabelKind::food,
         .widthInches = 2.25, .heightInches = 1.25, .margin = 5, .border = LabelBorder::thin,
         .lines = {
             {.kind = date, .name = "Day", .share = 0.8, .weight = heavy, .dateStyle = DateStyle::weekday,
              .color = "white", .fill = "#1565C0", .dayColors = true},
             {.kind = text, .name = "Item", .text = "Marinara Sauce", .weight = bold, .maxLines = 2},
             {.kind = date, .name = "Prep", .prefix = "Prep ", .share = 0.5, .alignment = leading},
             {.kind = text, .name = "By", .text = "JR", .prefix = "By ", .share = 0.5, .sameRow = true,
              .alignment = trailing},
             {.kind = date, .name = "Use By", .prefix = "Use by ", .share = 0.6, .alignment = leading,
              .weight = heavy, .dayOffset = 3},
         }},
        {.number = 37, .name = "Book Spine Label", .kind = LabelKind::library,
         .widthInches = 1, .heightInches = 1.5, .margin = 4, .border = LabelBorder::thin,
         .lines = {
             {.kind = text, .name = "Call Number", .text = "FIC SMI", .share = 3, .weight = heavy, .maxLines = 4,
              .maxSize = 22, .stacked = true},
             {.kind = text, .name = "Library", .text = "Room 4", .share = 0.45, .maxSize = 7},
         }},
        {.number = 38, .name = "Genre Spine Label", .kind = LabelKind::library,
         .widthInches = 1, .heightInches = 1.5, .margin = 4, .border = LabelBorder::thin,
         .borderColor = "#6A1B9A",
         .lines = {
             {.kind = text, .name = "Genre", .text = "MYSTERY", .share = 0.6, .weight = heavy, .color = "white",
              .fill = "#6A1B9A"},
             {.kind = text, .name = "Level", .text = "M", .share = 1.5, .weight = heavy, .color = "#6A1B9A"},
             {.kind = text, .name = "Author", .text = "SMI", .share = 0.9, .weight = bold, .maxLines = 3,
              .stacked = true},
         }},
        {.number = 39, .name = "Live Sale Bag Label", .kind = LabelKind::seller,
         .widthInches = 2.25, .heightInches = 1.25, .margin = 5, .border = LabelBorder::none,
         .lines = {
             {.kind = text, .name = "Buyer", .text = "@thriftyfinds", .share = 1.1, .weight = heavy},
             {.kind = text, .name = "Title", .text = "Pyrex Butterprint Bowl 403", .share = 0.8, .maxLines = 2},
             {.kind = barcode, .name = "Order", .text = "WN-58213", .share = 1.3},
             {.kind = price, .name = "Price", .text = "24.00", .share = 0.5, .alignment = leading, .weight = bold},
             {.kind = text, .name = "Qty", .text = "1", .prefix = "Qty ", .share = 0.5, .sameRow = true,
              .alignment = trailing},
         }},
    };
}

} // namespace VodudAde::BuiltInsTable
