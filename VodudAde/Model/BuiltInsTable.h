#pragma once
// The rows the built-in catalogue is made from. Internal to the catalogue:
// callers read the finished templates through Model/BuiltIns.h.
//
// A row lists only what differs from the defaults of a line or a template, in
// the order of the fields, so a row reads like the line it makes. Colours are
// named by their palette text ("#C62828"), by "white", or left out (black ink,
// no band, white paper, black border).
#include "Model/LabelTemplate.h"

#include <vector>

namespace VodudAde::BuiltInsTable {

struct LineRow {
    FieldKind kind;
    const char* name;
    const char* text = "";
    const char* prefix = "";
    double share = 1;
    bool sameRow = false;
    TextAlignment alignment = TextAlignment::center;
    FontWeight weight = FontWeight::regular;
    int maxLines = 1;
    double maxSize = 0;
    int maxCharacters = 0;
    Symbology symbology = Symbology::code128;
    bool showsText = true;
    PriceStyle priceStyle = PriceStyle::plain;
    DateStyle dateStyle = DateStyle::short_;
    int dayOffset = 0;
    const char* color = nullptr;
    const char* fill = nullptr;
    bool stacked = false;
    bool dayColors = false;
};

struct TemplateRow {
    int number;
    const char* name;
    LabelKind kind;
    // Sizes are given in inches, as the labels are sold; stored in points.
    double widthInches;
    double heightInches;
    double margin;
    LabelBorder border;
    const char* sheet = nullptr;
    int dpi = 203;
    const char* background = nullptr;
    const char* borderColor = nullptr;
    // The template's lines are the shared FNSKU lines instead of `lines`.
    bool fnskuLines = false;
    std::vector<LineRow> lines = {};
};

// Templates 1 to 19: shop, shipping, stickers and the FNSKU label.
std::vector<TemplateRow> shopRows();
// Templates 20 to 39: sheets, name tags, home, school, events, food, library.
std::vector<TemplateRow> homeRows();

// A line made from its row: a new random id, the locale's currency symbol and
// price notation, every other value from the row.
LabelField makeLine(const LineRow& row);
// A palette colour by its text, or white; made once per process.
LabelColor paletteColor(const char* text);

} // namespace VodudAde::BuiltInsTable
