#pragma once
// The inspector: the Design tab's right-hand column, one scrolling form of
// sections (label, colours, paper, lines, the selected line's editor,
// printer); its "Label" section; and the length field that shows a length
// kept in points in inches or millimetres.
#include "Tagsmith/Kit/AccessibleItems.h"
#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Models/BenchModel.h"

#include "Model/LengthUnit.h"

#include <QLineEdit>
#include <QLocale>
#include <QScrollArea>
#include <functional>
#include <optional>

class QComboBox;

namespace Tagsmith::Design {

class LengthField : public QWidget {
    Q_OBJECT
public:
    // `places`: the most fraction digits in inches (millimetres show at most one).
    LengthField(const QString& title, int places, QWidget* parent = nullptr);

    // Shows the length; a field being typed in keeps its text.
    void setValue(double points, VodudAde::LengthUnit unit);
    // Called with the new length in points when typed text is committed.
    std::function<void(double)> committed;

    QLineEdit* edit() const { return m_edit; }
    QLabel* unitLabel() const { return m_unit; }

    static QString format(double points, VodudAde::LengthUnit unit, int places, const QLocale& locale = {});
    // The typed text as points; none for text that is not a finite number.
    static std::optional<double> parse(const QString& text, VodudAde::LengthUnit unit, const QLocale& locale = {});

private:
    void commit();
    QString m_title;
    int m_places;
    double m_points = 0;
    VodudAde::LengthUnit m_unitValue = VodudAde::LengthUnit::inches;
    QLineEdit* m_edit = nullptr;
    QLabel* m_unit = nullptr;
};

class LabelSection : public Kit::Section {
    Q_OBJECT
public:
    explicit LabelSection(BenchModel& model, QWidget* parent = nullptr);
    QLineEdit* name() const { return m_name; }
    QComboBox* sizeMenu() const { return m_sizeMenu; }
    QLabel* sheetSize() const { return m_sheetSize; }
    LengthField* width() const { return m_width; }
    LengthField* height() const { return m_height; }
    QComboBox* units() const { return m_units; }
    LengthField* margin() const { return m_margin; }
    QComboBox* border() const { return m_border; }
    Kit::SymbolText* fnskuWarning() const { return m_fnsku; }
    void refresh();

private:
    void sizeChanged();
    void chooseSize(int index);
    BenchModel& m_model;
    VodudAde::LabelSize m_lastSize;
    QLineEdit* m_name = nullptr;
    QComboBox* m_sizeMenu = nullptr;
    QLabel* m_sheetSize = nullptr;
    LengthField* m_width = nullptr;
    LengthField* m_height = nullptr;
    QComboBox* m_units = nullptr;
    LengthField* m_margin = nullptr;
    QComboBox* m_border = nullptr;
    Kit::SymbolText* m_fnsku = nullptr;
};

class SheetSection;
class PrinterSection;
class LabelColorsSection;
class FieldListSection;
class FieldEditor;

class InspectorView : public Kit::Column {
    Q_OBJECT
public:
    explicit InspectorView(BenchModel& model, QWidget* parent = nullptr);
    LabelSection* labelSection() const { return m_label; }
    LabelColorsSection* colorsSection() const { return m_colors; }
    SheetSection* sheetSection() const { return m_sheet; }
    FieldListSection* fieldList() const { return m_fields; }
    // The editor of the selected line; null while no line is selected.
    FieldEditor* fieldEditor() const { return m_editor; }
    PrinterSection* printerSection() const { return m_printer; }

private:
    void syncEditor();
    // Scrolls the column so the selected line's editor shows, its top first.
    void revealEditor();
    BenchModel& m_model;
    QWidget* m_content = nullptr;
    LabelSection* m_label = nullptr;
    LabelColorsSection* m_colors = nullptr;
    SheetSection* m_sheet = nullptr;
    FieldListSection* m_fields = nullptr;
    FieldEditor* m_editor = nullptr;
    PrinterSection* m_printer = nullptr;
};

} // namespace Tagsmith::Design
