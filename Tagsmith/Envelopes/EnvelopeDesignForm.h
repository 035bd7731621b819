#pragma once
// The Envelope box of the side panel: the envelope size (or the user's own
// size in inches), the font, bold names, capitals, the small picture and
// its colour, where the return address prints, and a summary of the return
// address with the way into its editor. Every change goes straight into
// the card list's design.
#include "Model/LabelSize.h"

#include <QLocale>
#include <QStringList>
#include <QWidget>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Tagsmith {

class EnvelopeModel;

class EnvelopeDesignForm : public QWidget {
    Q_OBJECT
public:
    explicit EnvelopeDesignForm(EnvelopeModel& envelopes, QWidget* parent = nullptr);

    // The families offered first, when installed under exactly these names.
    static const QStringList& suggestedFamilies();
    // The suggested families that are installed, in the list's order, and
    // every other family in the system's order without names starting with ".".
    static std::pair<QStringList, QStringList> familyLists(const QStringList& installed);
    // Inches with 0 to 3 fraction digits in `locale`: 7.25, 7, 7.123.
    static QString inchesText(double points, const QLocale& locale = QLocale());
    // The typed inches in points; none when the text is no number.
    static std::optional<double> typedPoints(const QString& text, const QLocale& locale = QLocale());
    // The custom size as the envelope is made (each side within its limits),
    // each side where it was typed: a size typed tall stays tall here.
    static VodudAde::LabelSize sidesUsed(const VodudAde::LabelSize& custom);

    void refresh();

    QComboBox* sizeMenu() const { return m_size; }
    QWidget* customRow() const { return m_custom; }
    QLineEdit* widthField() const { return m_width; }
    QLineEdit* heightField() const { return m_height; }
    QComboBox* fontMenu() const { return m_font; }
    QCheckBox* boldBox() const { return m_bold; }
    QCheckBox* capitalsBox() const { return m_capitals; }
    QComboBox* motifMenu() const { return m_motif; }
    QComboBox* colorMenu() const { return m_color; }
    QComboBox* placementMenu() const { return m_placement; }
    QLabel* returnSummary() const { return m_returnSummary; }
    QPushButton* editReturnButton() const { return m_editReturn; }

private:
    void fillFonts();
    // Takes the typed side over, or puts the stored value back.
    void takeSide(QLineEdit* field, bool width);

    EnvelopeModel& m_envelopes;
    QComboBox* m_size = nullptr;
    QWidget* m_custom = nullptr;
    QLineEdit* m_width = nullptr;
    QLineEdit* m_height = nullptr;
    QComboBox* m_font = nullptr;
    QStringList m_families; // the installed families the font menu was filled from
    QCheckBox* m_bold = nullptr;
    QCheckBox* m_capitals = nullptr;
    QComboBox* m_motif = nullptr;
    QComboBox* m_color = nullptr;
    QComboBox* m_placement = nullptr;
    QLabel* m_returnSummary = nullptr;
    QPushButton* m_editReturn = nullptr;
};

} // namespace Tagsmith
