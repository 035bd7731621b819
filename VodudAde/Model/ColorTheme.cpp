/*
 * Builds the fixed colour themes and swatch lists from palette texts, and recolours a template
 * with one theme. The lists are parsed on first use and then handed out by reference for the rest
 * of the process. Recolouring works on a copy, walks the lines once from the top and picks at most
 * one headline, so the order of the lines decides which of them gets the band.
 */
#include "Model/ColorTheme.h"

#include <QHash>

namespace VodudAde {

namespace {

// A text that does not parse gives black here, while palette() below leaves it out, so a mistyped
// swatch would shorten its list.
LabelColor hex(const char* text)
{
    return LabelColor::fromHex(QString::fromLatin1(text)).value_or(LabelColor::black);
}

QList<LabelColor> palette(std::initializer_list<const char*> texts)
{
    QList<LabelColor> colors;
    for (const char* text : texts) {
        if (const auto c = LabelColor::fromHex(QString::fromLatin1(text)))
            colors.append(*c);
    }
    return colors;
}

} // namespace

const QList<ColorTheme>& ColorTheme::all()
{
    static const QList<ColorTheme> themes = [] {
        const LabelColor white = LabelColor::white;
        const LabelColor black = LabelColor::black;
        // Values go by position: name, accent, onAccent, text, background.
        return QList<ColorTheme>{
            {QStringLiteral("Classic Black"), black, white, black, white},
            {QStringLiteral("Warning Red"), hex("#C62828"), white, hex("#B71C1C"), white},
            {QStringLiteral("Ocean Blue"), hex("#1565C0"), white, hex("#0D2F5E"), white},
            {QStringLiteral("Forest Green"), hex("#2E7D32"), white, hex("#1B3D1E"), white},
            {QStringLiteral("Sunny Yellow"), hex("#FBC02D"), black, black, hex("#FFFBE6")},
            {QStringLiteral("Berry Pink"), hex("#AD1457"), white, hex("#5C0A2E"), hex("#FFF5F8")},
            {QStringLiteral("Kraft Brown"), hex("#6D4C41"), white, hex("#3E2723"), hex("#F6EFE6")},
        };
    }();
    return themes;
}

const QList<LabelColor>& ColorTheme::swatches()
{
    static const QList<LabelColor> colors = palette({"#000000", "#C62828", "#E65100", "#FBC02D", "#2E7D32", "#1565C0",
                                                     "#6A1B9A", "#AD1457", "#6D4C41", "#757575", "#FFFFFF"});
    return colors;
}

const QList<LabelColor>& ColorTheme::barcodeSwatches()
{
    static const QList<LabelColor> colors = palette({"#000000", "#0D2F5E", "#1B3D1E", "#3E2723", "#311B92"});
    return colors;
}

LabelTemplate ColorTheme::apply(const LabelTemplate& tmpl) const
{
    LabelTemplate result = tmpl;
    result.background = background;
    result.borderColor = accent;
    const bool plain = accent == LabelColor::black && background == LabelColor::white;
    bool headlineFound = false;
    for (LabelField& f : result.fields) {
        // The first text or price line wins, whatever it contains: with barcode, text, price in
        // that order, the text line gets the band and the price takes the theme's text colour.
        const bool headline = !headlineFound && (f.kind == FieldKind::text || f.kind == FieldKind::price);
        if (headline) {
            headlineFound = true;
            if (plain) {
                f.fill.reset();
                f.color = LabelColor::black;
            } else {
                f.fill = accent;
                f.color = onAccent;
            }
            continue;
        }
        // Clears a band left by an earlier theme, so applying themes in turn leaves one band at
        // most.
        f.fill.reset();
        f.color = f.kind == FieldKind::barcode ? LabelColor::black : text;
    }
    return result;
}

size_t qHash(const ColorTheme& theme, size_t seed)
{
    return qHashMulti(seed, theme.name, theme.accent, theme.onAccent, theme.text, theme.background);
}

} // namespace VodudAde
