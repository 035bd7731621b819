#pragma once
// Colour themes that recolour a whole design in one step, and the two
// swatch palettes of the colour rows.
#include "Model/LabelColor.h"
#include "Model/LabelTemplate.h"

#include <QList>
#include <QString>

namespace VodudAde {

struct ColorTheme {
    QString name; // also its identity
    LabelColor accent;     // border colour and headline band
    LabelColor onAccent;   // text on the band
    LabelColor text;       // the other lines
    LabelColor background; // paper

    const QString& id() const { return name; }

    // The seven built-in themes, "Classic Black" first; made once.
    static const QList<ColorTheme>& all();
    // Eleven ink and paper swatches, black to white.
    static const QList<LabelColor>& swatches();
    // Five dark swatches that pass the barcode contrast check on white.
    static const QList<LabelColor>& barcodeSwatches();

    // The template recoloured: paper, border colour, a band behind the first
    // text or price line (none for a plain black-on-white theme), barcodes
    // black and every other line in the theme's text colour. The border
    // style, day colours, sizes and texts are kept.
    LabelTemplate apply(const LabelTemplate& tmpl) const;

    bool operator==(const ColorTheme&) const = default;
};

size_t qHash(const ColorTheme& theme, size_t seed = 0);

} // namespace VodudAde
