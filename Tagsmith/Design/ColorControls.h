#pragma once
// The colour choosers: a row of swatches with a well for any other colour,
// the inspector's "Colours" section (theme, paper, border) and the selected
// line's colours (text and band, or bars with the scan warning).
#include "Tagsmith/Kit/AccessibleItems.h"
#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Models/BenchModel.h"
#include "Tagsmith/Parts/SourcePicker.h"

#include "Model/LabelColor.h"

#include <QAbstractButton>
#include <functional>
#include <optional>

class QCheckBox;
class QPushButton;

namespace Tagsmith::Design {

// The colour's name in the swatch table, else its hex text.
QString labelColorName(const VodudAde::LabelColor& color);
// A colour from the well: converted to sRGB, black when it can't be,
// channels clamped to 0 … 1.
VodudAde::LabelColor pickedLabelColor(const QColor& color);
// White and five pale papers.
const QList<VodudAde::LabelColor>& paperSwatches();

// Asks for any colour, starting from one; none when cancelled. The default
// opens the colour dialog without an opacity control.
using ColorPick = std::function<std::optional<QColor>(const QColor& initial, QWidget* parent)>;
ColorPick& colorPick();

class Swatch : public QAbstractButton {
    Q_OBJECT
public:
    Swatch(const VodudAde::LabelColor& color, QWidget* parent = nullptr);
    const VodudAde::LabelColor& color() const { return m_color; }
    void setRinged(bool ringed);
    bool ringed() const { return m_ringed; }
    // Just wide enough for the ring, so eleven fit the inspector's column.
    QSize sizeHint() const override { return {19, 19}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    VodudAde::LabelColor m_color;
    bool m_ringed = false;
};

class ColorRow : public QWidget {
    Q_OBJECT
public:
    ColorRow(const QString& title, QList<VodudAde::LabelColor> swatches, QWidget* parent = nullptr);
    void setColor(const VodudAde::LabelColor& color);
    std::function<void(const VodudAde::LabelColor&)> picked;
    QList<Swatch*> swatches() const { return m_swatches; }
    QPushButton* well() const { return m_well; }
    const QString& title() const { return m_title; }

private:
    QString m_title;
    VodudAde::LabelColor m_color;
    QList<Swatch*> m_swatches;
    QPushButton* m_well = nullptr;
    std::optional<VodudAde::LabelColor> m_wellColor;
};

class LabelColorsSection : public Kit::Section {
    Q_OBJECT
public:
    explicit LabelColorsSection(BenchModel& model, QWidget* parent = nullptr);
    QToolButton* themeMenu() const { return m_theme; }
    ColorRow* paper() const { return m_paper; }
    ColorRow* border() const { return m_border; }
    void refresh();

private:
    BenchModel& m_model;
    QToolButton* m_theme = nullptr;
    ColorRow* m_paper = nullptr;
    ColorRow* m_border = nullptr;
};

class FieldColorControls : public QWidget {
    Q_OBJECT
public:
    FieldColorControls(BenchModel& model, LineBinding field, QWidget* parent = nullptr);
    void refresh();
    // Switching the band on: the first swatch that differs from the line's
    // colour and is not neutral (else black); black words turn white.
    static VodudAde::LabelField withBand(VodudAde::LabelField field, bool on);

    ColorRow* textColor() const { return m_text; }
    QCheckBox* band() const { return m_band; }
    ColorRow* bandColor() const { return m_bandColor; }
    ColorRow* barColor() const { return m_bars; }
    Kit::SymbolText* scanWarning() const { return m_warning; }

private:
    BenchModel& m_model;
    LineBinding m_field;
    ColorRow* m_text = nullptr;
    QCheckBox* m_band = nullptr;
    ColorRow* m_bandColor = nullptr;
    ColorRow* m_bars = nullptr;
    Kit::SymbolText* m_warning = nullptr;
};

} // namespace Tagsmith::Design
