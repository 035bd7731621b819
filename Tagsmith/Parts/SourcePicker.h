#pragma once
// Two small views the line editor and the Spreadsheet tab's column mapping
// panel share: where one line's value comes from (what the user types, the
// serial number, a spreadsheet column), and the template's serial numbering.
#include "Tagsmith/Models/BenchModel.h"

#include "Model/FieldSource.h"
#include "Model/LabelField.h"

#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace Tagsmith {

// A line read and written by its owner: the model's line binding in the
// line editor, a binding into the template's lines in the mapping panel.
struct LineBinding {
    std::function<VodudAde::LabelField()> get;
    std::function<void(const VodudAde::LabelField&)> set;
    static LineBinding of(const BenchModel::FieldBinding& binding);
};

class SourcePicker : public QWidget {
    Q_OBJECT
public:
    struct Choice {
        QString title;
        VodudAde::FieldSource source;
        bool divider = false; // a divider stands before this choice
        bool operator==(const Choice&) const = default;
    };
    // The choices for a line: typed, serial (text and barcode lines), then
    // one per column of the table with the line's own missing column last.
    static QList<Choice> choices(const VodudAde::LabelField& field, const QStringList& headers);

    // `showsField` names the picker after the line instead of "Value".
    SourcePicker(BenchModel& model, LineBinding field, bool showsField, QWidget* parent = nullptr);
    void setBinding(LineBinding field);
    void refresh();

    QComboBox* menu() const { return m_menu; }
    QLabel* title() const { return m_title; }
    // Hands the title over to a form's label column, so the menu lines up
    // with the form's other fields; the picker keeps its text up to date.
    QLabel* detachTitle();
    QLabel* icon() const { return m_icon; }

private:
    BenchModel& m_model;
    LineBinding m_field;
    bool m_showsField;
    QList<Choice> m_choices;
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QComboBox* m_menu = nullptr;
};

class SerialControls : public QWidget {
    Q_OBJECT
public:
    explicit SerialControls(BenchModel& model, QWidget* parent = nullptr);
    void refresh();

    // A typed start: whole numbers only, saturating at the 64-bit ends, then
    // clamped to 0 … 999,999,999,999; none for anything else.
    static std::optional<std::int64_t> parseStart(const QString& text, const QLocale& locale = {});
    // "Count by 5", "4 digits (0001)".
    static QString stepTitle(std::int64_t step);
    static QString digitsTitle(const VodudAde::SerialSettings& serial);

    QLineEdit* start() const { return m_start; }
    QSpinBox* step() const { return m_step; }
    QLabel* stepLabel() const { return m_stepLabel; }
    QSpinBox* digits() const { return m_digits; }
    QLabel* digitsLabel() const { return m_digitsLabel; }
    QCheckBox* perCopy() const { return m_perCopy; }

private:
    void commitStart();
    BenchModel& m_model;
    QLineEdit* m_start = nullptr;
    QSpinBox* m_step = nullptr;
    QLabel* m_stepLabel = nullptr;
    QSpinBox* m_digits = nullptr;
    QLabel* m_digitsLabel = nullptr;
    QCheckBox* m_perCopy = nullptr;
};

} // namespace Tagsmith
