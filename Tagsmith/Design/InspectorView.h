#pragma once
// The inspector: the Design tab's right-hand column, one scrolling form of
// sections (label, colours, paper, lines, the selected line's editor,
// printer), and its "Label" section.
#include "Tagsmith/Kit/AccessibleItems.h"
#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/KeyboardFocus.h"
#include "Tagsmith/Kit/LengthField.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Models/BenchModel.h"

#include "Model/LengthUnit.h"

#include <QLineEdit>
#include <QScrollArea>

class QComboBox;

namespace Tagsmith {
class PrinterSection;
}

namespace Tagsmith::Design {

class LabelSection : public Kit::Section {
    Q_OBJECT
public:
    explicit LabelSection(BenchModel& model, QWidget* parent = nullptr);
    QLineEdit* name() const { return m_name; }
    QComboBox* sizeMenu() const { return m_sizeMenu; }
    QLabel* sheetSize() const { return m_sheetSize; }
    Kit::LengthField* width() const { return m_width; }
    Kit::LengthField* height() const { return m_height; }
    QComboBox* units() const { return m_units; }
    Kit::LengthField* margin() const { return m_margin; }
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
    Kit::LengthField* m_width = nullptr;
    Kit::LengthField* m_height = nullptr;
    QComboBox* m_units = nullptr;
    Kit::LengthField* m_margin = nullptr;
    QComboBox* m_border = nullptr;
    Kit::SymbolText* m_fnsku = nullptr;
};

class SheetSection;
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
    // The place of the focus in an editor removed with its line, for the
    // editor of the line selected next.
    std::optional<Kit::FocusPlace> m_handedOver;
    PrinterSection* m_printer = nullptr;
};

} // namespace Tagsmith::Design
