/*
 * Turns two tables of plain rows into the label templates the program offers, and finds one of
 * them by name or by id. The first call of templates() joins the shop and home rows, checks their
 * numbering and converts each row with its lines, looking colours up in a fixed palette; the
 * finished list is then kept for the rest of the process. The blank template goes through the same
 * conversion but sits in a static of its own. A row with an unknown colour or a number out of
 * order ends the process through qFatal.
 */
#include "Model/BuiltIns.h"

#include "Core/Json.h"
#include "Core/Text.h"
#include "Model/BuiltInsTable.h"

#include <QHash>
#include <QtGlobal>
#include <array>
#include <iterator>
#include <utility>
#include <vector>

namespace VodudAde {

namespace BuiltInsTable {

// The key must match a palette entry character for character, so "#c62828" in lower case is not
// found and stops the process.
LabelColor paletteColor(const char* text)
{
    // Made once, on the catalogue's first use; read-only afterwards.
    static const QHash<QString, LabelColor> palette = [] {
        static constexpr std::array texts{"#C62828", "#1565C0", "#0D2F5E", "#2E7D32", "#AD1457", "#5C0A2E",
                                          "#FFF5F8", "#6A1B9A", "#F7F0FA", "#00695C", "#DCEBFA"};
        QHash<QString, LabelColor> colors;
        for (const char* hex : texts) {
            const std::optional<LabelColor> color = LabelColor::fromHex(QString::fromLatin1(hex));
            if (!color)
                qFatal("Built-in palette colour %s does not parse", hex);
            colors.insert(QString::fromLatin1(hex), *color);
        }
        return colors;
    }();

    const QString key = QString::fromLatin1(text);
    if (key == QLatin1String("white"))
        return LabelColor::white;
    const auto found = palette.constFind(key);
    if (found == palette.constEnd())
        qFatal("Built-in template names a colour outside the palette: %s", text);
    return *found;
}

// Copies a row into a field with a new random id. The currency symbol and price notation are read
// here, so catalogue lines keep the values in force when the list was first built.
LabelField makeLine(const LineRow& row)
{
    LabelField line{
        .id = QUuid::createUuid(),
        .name = QString::fromUtf8(row.name),
        .kind = row.kind,
        .source = FieldSource::typed(),
        .text = QString::fromUtf8(row.text),
        .prefix = QString::fromUtf8(row.prefix),
        .share = row.share,
        .sameRow = row.sameRow,
        .alignment = row.alignment,
        .weight = row.weight,
        .maxLines = row.maxLines,
        .maxSize = row.maxSize,
        .maxCharacters = row.maxCharacters,
        .symbology = row.symbology,
        .showsText = row.showsText,
        .addsCheckDigit = false,
        .currency = PriceNotationDefaults::currentSymbol(),
        .priceStyle = row.priceStyle,
        .priceNotation = PriceNotationDefaults::current(),
        .dateStyle = row.dateStyle,
        .dayOffset = row.dayOffset,
        .code39Check = false,
        .bearerBars = true,
        .imageFile = QString(),
        .imageStyle = ImageStyle::blackAndWhite,
        .color = row.color ? paletteColor(row.color) : LabelColor::black,
        .fill = row.fill ? std::optional<LabelColor>(paletteColor(row.fill)) : std::nullopt,
        .stacked = row.stacked,
        .dayColors = row.dayColors,
    };
    return line;
}

} // namespace BuiltInsTable

namespace BuiltIns {

namespace {

using BuiltInsTable::LineRow;
using BuiltInsTable::TemplateRow;

// Converts the row as usual, then replaces the random id, so that the line has the same id each
// time it is made.
LabelField fixedLine(const char* id, const LineRow& row)
{
    LabelField line = BuiltInsTable::makeLine(row);
    const std::optional<QUuid> parsed = Json::parseUuid(QString::fromLatin1(id));
    if (!parsed)
        qFatal("Built-in line id %s does not parse", id);
    line.id = *parsed;
    return line;
}

// A row with fnskuLines set takes the shared lines, and lines of its own would be ignored. A null
// sheet, background or borderColor means no sheet, white and black.
LabelTemplate makeTemplate(const TemplateRow& row)
{
    QList<LabelField> fields;
    if (row.fnskuLines) {
        fields = fnskuFields();
    } else {
        fields.reserve(qsizetype(row.lines.size()));
        for (const LineRow& line : row.lines)
            fields.append(BuiltInsTable::makeLine(line));
    }

    LabelTemplate tmpl{
        .id = templateId(row.number),
        .name = QString::fromUtf8(row.name),
        .kind = row.kind,
        .size = LabelSize::inches(row.widthInches, row.heightInches),
        .margin = row.margin,
        .fields = std::move(fields),
        .serial = SerialSettings{},
        .print = PrintSettings{.dpi = row.dpi},
        .border = row.border,
        .sheet = row.sheet ? std::optional<QString>(QString::fromLatin1(row.sheet)) : std::nullopt,
        .background = row.background ? BuiltInsTable::paletteColor(row.background) : LabelColor::white,
        .borderColor = row.borderColor ? BuiltInsTable::paletteColor(row.borderColor) : LabelColor::black,
    };
    return tmpl;
}

QList<LabelTemplate> makeTemplates()
{
    std::vector<TemplateRow> rows = BuiltInsTable::shopRows();
    std::vector<TemplateRow> home = BuiltInsTable::homeRows();
    // The shop rows must come first: 19 of them put number 20 at index 19, where the loop below
    // expects i + 1 = 20.
    rows.insert(rows.end(), std::make_move_iterator(home.begin()), std::make_move_iterator(home.end()));

    QList<LabelTemplate> list;
    list.reserve(39);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The rows are numbered 1…39 in catalogue order; a gap would shift
        // every id after it.
        if (rows[i].number != int(i) + 1)
            qFatal("Built-in template rows are out of order at %d", rows[i].number);
        list.append(makeTemplate(rows[i]));
    }
    // The loop cannot notice rows missing from the end: 38 rows in order would pass it and fail
    // only here.
    if (list.size() != 39)
        qFatal("The built-in catalogue holds %d templates instead of 39", int(list.size()));
    return list;
}

} // namespace

QUuid templateId(int number)
{
    // The number is written in decimal and padded to twelve places: 7 ends in 000000000007, and 20
    // in 000000000020 rather than in a hexadecimal 14.
    const QString text = QStringLiteral("1ABE1000-0000-4000-8000-%1").arg(number, 12, 10, QLatin1Char('0'));
    const std::optional<QUuid> id = Json::parseUuid(text);
    if (!id)
        qFatal("Built-in template id for %d does not parse", number);
    return *id;
}

QList<LabelField> fnskuFields()
{
    // Templates 19 and 20 both hold these ids, so a line id alone does not tell which template a
    // line belongs to.
    return {
        fixedLine("F05C0000-0000-4000-8000-000000000001",
                  {.kind = FieldKind::barcode, .name = "FNSKU", .text = "X001ABCDEF", .share = 1.9}),
        fixedLine("F05C0000-0000-4000-8000-000000000002",
                  {.kind = FieldKind::text, .name = "Title",
                   .text = "Speckled Stoneware Coffee Mug, 12 oz, Handmade, Sage Green", .share = 0.9,
                   .alignment = TextAlignment::leading, .maxLines = 2, .maxCharacters = 60}),
        fixedLine("F05C0000-0000-4000-8000-000000000003",
                  {.kind = FieldKind::text, .name = "Condition", .text = "New", .share = 0.5,
                   .alignment = TextAlignment::leading, .weight = FontWeight::bold}),
    };
}

const QList<LabelTemplate>& templates()
{
    // Nothing that makeTemplates() calls may call templates(), as re-entering the initialiser of a
    // static is undefined behaviour.
    static const QList<LabelTemplate> list = makeTemplates();
    return list;
}

const LabelTemplate& blank()
{
    // Number 100 lies outside the catalogue's 1 to 39, so the ids cannot meet.
    static const LabelTemplate tmpl = makeTemplate({
        .number = 100,
        .name = "Blank Label",
        .kind = LabelKind::home,
        .widthInches = 2.25,
        .heightInches = 1.25,
        .margin = 6,
        .border = LabelBorder::none,
        .lines = {{.kind = FieldKind::text, .name = "Text", .text = "Your words here", .maxLines = 2}},
    });
    return tmpl;
}

std::optional<LabelTemplate> named(const QString& name)
{
    // Both sides are normalised, so an accented letter matches whether it is one code point or a
    // letter and a combining mark. A straight apostrophe still does not match the curly one in
    // template 30.
    const QString wanted = Text::nfc(name);
    for (const LabelTemplate& tmpl : templates()) {
        if (Text::nfc(tmpl.name) == wanted)
            return tmpl;
    }
    if (Text::nfc(blank().name) == wanted)
        return blank();
    return std::nullopt;
}

std::optional<LabelTemplate> templateWithId(const QUuid& id)
{
    for (const LabelTemplate& tmpl : templates()) {
        if (tmpl.id == id)
            return tmpl;
    }
    return std::nullopt;
}

} // namespace BuiltIns

} // namespace VodudAde
