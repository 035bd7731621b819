#pragma once
// The editor of the selected line: its name, source, value, the controls
// of its kind, weight, alignment, colours, share of the label and row; with
// the barcode check, the size limit and the picture controls it embeds.
// Every edit writes the line through its binding (no undo step); only
// choosing a picture is an undo step.
#include "Tagsmith/Kit/AccessibleItems.h"
#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/PasteGuard.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Models/BenchModel.h"
#include "Tagsmith/Parts/SourcePicker.h"

#include <QPlainTextEdit>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;

namespace Tagsmith {
class SerialControls;
}

namespace Tagsmith::Design {

class FieldColorControls;

// A text field that grows with its content from `least` to `most` lines.
class GrowingTextEdit : public Kit::GuardedTextEdit {
    Q_OBJECT
public:
    GrowingTextEdit(int least, int most, QWidget* parent = nullptr);
    void fit();
    int shownLines() const { return m_shown; }
    // The height of one line as laid out; the viewport is a whole number of them.
    int lineHeight() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_least, m_most, m_shown = 0, m_padding = 0;
};

// Whether a barcode line's value on the previewed row can be made, why
// not, and how it prints.
class BarcodeCheck : public QWidget {
    Q_OBJECT
public:
    enum class Tone { warning, refusal, info };
    struct Row {
        QString symbol;
        QString text;
        Tone tone = Tone::info;
        bool operator==(const Row&) const = default;
    };
    static QList<Row> rows(const BenchModel& model, const VodudAde::LabelField& field);

    explicit BarcodeCheck(BenchModel& model, QWidget* parent = nullptr);
    void refresh(const VodudAde::LabelField& field);
    QList<Row> shown() const { return m_rows; }

private:
    BenchModel& m_model;
    QList<Row> m_rows;
    QList<Kit::SymbolText*> m_lines;
};

// The largest text size: a stepper 0 … 96 points, 0 for "as big as fits".
class SizeLimit : public QWidget {
    Q_OBJECT
public:
    explicit SizeLimit(QWidget* parent = nullptr);
    static QString title(double size);
    void setSize(double size);
    std::function<void(double)> changed;
    QLabel* label() const { return m_label; }
    QSpinBox* stepper() const { return m_spin; }

private:
    QLabel* m_label = nullptr;
    QSpinBox* m_spin = nullptr;
};

class PictureControls : public QWidget {
    Q_OBJECT
public:
    PictureControls(BenchModel& model, LineBinding field, QWidget* parent = nullptr);
    void refresh();
    QLabel* thumbnail() const { return m_thumbnail; }
    bool showsPicture() const { return m_showsPicture; }
    QPushButton* chooseButton() const { return m_choose; }
    QLabel* hint() const { return m_hint; }
    QComboBox* printAs() const { return m_style; }
    // Hands "Print as" over to the editor's form, so it lines up with the
    // form's other fields; the controls keep it up to date.
    QComboBox* detachPrintAs();

private:
    BenchModel& m_model;
    LineBinding m_field;
    QString m_shownFile;
    bool m_showsPicture = false;
    QLabel* m_thumbnail = nullptr;
    QPushButton* m_choose = nullptr;
    QLabel* m_hint = nullptr;
    QComboBox* m_style = nullptr;
};

class FieldEditor : public Kit::Section {
    Q_OBJECT
public:
    FieldEditor(BenchModel& model, const QUuid& id, QWidget* parent = nullptr);

    // What decides which controls the editor holds: a change of any of it
    // builds the editor again, anything else is refreshed in place.
    struct Shape {
        QUuid id;
        VodudAde::FieldKind kind = VodudAde::FieldKind::text;
        VodudAde::FieldSource::Case source = VodudAde::FieldSource::Case::typed;
        VodudAde::Symbology symbology = VodudAde::Symbology::code128;
        bool band = false;
        bool tableWithRows = false;
        bool operator==(const Shape&) const = default;
    };
    static Shape shape(const BenchModel& model, const VodudAde::LabelField& field);
    const Shape& builtShape() const { return m_shape; }
    void refresh();

    // The most lines the lines stepper offers.
    static constexpr int mostLines = 4;
    // The longest value the value field holds, in characters: what a line
    // set on mostLines lines can show on the widest label. A longer value
    // (a design made elsewhere) is kept as it is but not laid out whole:
    // the field shows its start and can't change it; a paste that would
    // make one is refused.
    static qsizetype longestValue();
    // The sentence under the value field when its value is too long.
    static QString tooLongText();
    // The sentence of a paste into the value field that makes it too long.
    static QString pasteRefusal(std::optional<qsizetype> line);

    // Texts of the controls' titles.
    static QString linesTitle(std::int64_t lines);
    static QString charactersTitle(std::int64_t characters);
    static QString dayOffsetTitle(std::int64_t offset);
    static QString placeholder(VodudAde::Symbology symbology);
    // A sample amount written with a currency in a notation.
    static QString sampleAmount(const QString& amount, const QString& currency, VodudAde::PriceNotation notation);

    QLineEdit* nameField() const { return m_name; }
    SourcePicker* sourcePicker() const { return m_source; }
    GrowingTextEdit* valueField() const { return m_value; }
    // Why the value field refused a paste or can't change the value; hidden
    // otherwise.
    Kit::SymbolText* valueNote() const { return m_valueNote; }
    // The value field's row title ("Text", "Price", "Value", "Sample").
    QString valueTitle() const { return m_valueTitle; }
    QLineEdit* prefixField() const { return m_prefix; }
    QButtonGroup* weight() const { return m_weight; }
    QButtonGroup* alignment() const { return m_align; }
    FieldColorControls* colors() const { return m_colors; }
    QSlider* share() const { return m_share; }
    QCheckBox* sameRow() const { return m_sameRow; }
    // Kind controls; null when the kind has none of that name.
    QSpinBox* lines() const { return m_lines; }
    QLabel* linesLabel() const { return m_linesLabel; }
    SizeLimit* sizeLimit() const { return m_sizeLimit; }
    QCheckBox* shorten() const { return m_shorten; }
    QSpinBox* characters() const { return m_characters; }
    QLabel* charactersLabel() const { return m_charactersLabel; }
    QCheckBox* stacked() const { return m_stacked; }
    QLineEdit* currency() const { return m_currency; }
    QComboBox* priceStyle() const { return m_priceStyle; }
    QComboBox* notation() const { return m_notation; }
    QComboBox* symbology() const { return m_symbology; }
    QCheckBox* showsText() const { return m_showsText; }
    QCheckBox* code39Check() const { return m_code39; }
    QCheckBox* bearers() const { return m_bearers; }
    QCheckBox* checkDigits() const { return m_checkDigits; }
    BarcodeCheck* check() const { return m_check; }
    QComboBox* dateStyle() const { return m_dateStyle; }
    QSpinBox* dayOffset() const { return m_offset; }
    QLabel* dayOffsetLabel() const { return m_offsetLabel; }
    QCheckBox* dayColors() const { return m_dayColors; }
    SerialControls* serial() const { return m_serial; }
    PictureControls* picture() const { return m_picture; }
    // True when the control's row is shown in the form.
    bool rowShown(QWidget* control) const;

private:
    void build();
    void write(const std::function<void(VodudAde::LabelField&)>& edit);
    void addRow(const QString& label, QWidget* control);
    void showValue(const QString& text);
    void showValueNote(const QString& text);
    QWidget* stepperRow(QSpinBox*& spin, QLabel*& label, int low, int high, int step);

    BenchModel& m_model;
    QUuid m_id;
    LineBinding m_field;
    Shape m_shape;
    QString m_valueTitle;
    QLineEdit* m_name = nullptr;
    SourcePicker* m_source = nullptr;
    GrowingTextEdit* m_value = nullptr;
    Kit::SymbolText* m_valueNote = nullptr;
    QLineEdit* m_prefix = nullptr;
    QButtonGroup* m_weight = nullptr;
    QButtonGroup* m_align = nullptr;
    QWidget* m_weightRow = nullptr;
    FieldColorControls* m_colors = nullptr;
    QSlider* m_share = nullptr;
    QCheckBox* m_sameRow = nullptr;
    QSpinBox* m_lines = nullptr;
    QLabel* m_linesLabel = nullptr;
    SizeLimit* m_sizeLimit = nullptr;
    QCheckBox* m_shorten = nullptr;
    QSpinBox* m_characters = nullptr;
    QLabel* m_charactersLabel = nullptr;
    QCheckBox* m_stacked = nullptr;
    QLineEdit* m_currency = nullptr;
    QComboBox* m_priceStyle = nullptr;
    QComboBox* m_notation = nullptr;
    QComboBox* m_symbology = nullptr;
    QCheckBox* m_showsText = nullptr;
    QCheckBox* m_code39 = nullptr;
    QCheckBox* m_bearers = nullptr;
    QCheckBox* m_checkDigits = nullptr;
    BarcodeCheck* m_check = nullptr;
    QComboBox* m_dateStyle = nullptr;
    QSpinBox* m_offset = nullptr;
    QLabel* m_offsetLabel = nullptr;
    QCheckBox* m_dayColors = nullptr;
    SerialControls* m_serial = nullptr;
    PictureControls* m_picture = nullptr;
};

} // namespace Tagsmith::Design
