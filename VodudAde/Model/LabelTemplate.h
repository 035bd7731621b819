#pragma once
// One label design: its size, lines and settings.
#include "Model/LabelBorder.h"
#include "Model/LabelColor.h"
#include "Model/LabelField.h"
#include "Model/LabelKind.h"
#include "Model/LabelSize.h"
#include "Model/PrintSettings.h"
#include "Model/SerialSettings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

namespace VodudAde {

// A record compared field by field (lines in order). Defaults are those a
// stored document falls back to for a missing key.
struct LabelTemplate {
    QUuid id;
    QString name;
    LabelKind kind = LabelKind::priceTag;
    LabelSize size;
    double margin = 5;                 // points, all four sides
    QList<LabelField> fields;          // lines, from the top
    SerialSettings serial;             // 1, 1, 4, per copy
    PrintSettings print;               // not rotated, no offsets, 203 dpi
    LabelBorder border = LabelBorder::none;
    std::optional<QString> sheet;      // label sheet product number; none: roll
    LabelColor background = LabelColor::white;
    LabelColor borderColor = LabelColor::black;

    // The memberwise form with `frame` in place of `border`: a given border
    // is used; without one, frame true gives thin and false gives none.
    static LabelTemplate make(const QUuid& id, const QString& name, LabelKind kind, const LabelSize& size,
                              double margin, const QList<LabelField>& fields, const SerialSettings& serial,
                              const PrintSettings& print, bool frame,
                              std::optional<LabelBorder> border = std::nullopt,
                              std::optional<QString> sheet = std::nullopt,
                              const LabelColor& background = LabelColor::white,
                              const LabelColor& borderColor = LabelColor::black);

    // True when the border is not none.
    bool frame() const { return border != LabelBorder::none; }
    // True keeps a drawn border and turns none into thin; false sets none.
    void setFrame(bool on);

    // Background, a drawn border's colour, or any line uses colour.
    bool usesColor() const;
    // Some line has kind serial or source serial.
    bool usesSerial() const;
    // The non-empty imageFile of every picture line, in order, repeats kept.
    QStringList imageFiles() const;
    // The header of every column-sourced line, in order, repeats kept.
    QStringList columns() const;
    // The first line with that id; an absent id finds none.
    const LabelField* field(const std::optional<QUuid>& id) const;
    LabelField* field(const std::optional<QUuid>& id);

    bool operator==(const LabelTemplate&) const = default;
};

size_t qHash(const LabelTemplate& tmpl, size_t seed = 0);

} // namespace VodudAde
