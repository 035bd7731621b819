#pragma once
// The inspector's "Printer" section: the printer that will print and how
// it is doing, with the way into printer setup, and this design's own print
// settings (resolution, sideways on rolls, two nudges).
#include "Tagsmith/Kit/AccessibleItems.h"
#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Models/BenchModel.h"

class QCheckBox;
class QComboBox;

namespace Tagsmith {
class PrinterStatusView;
}

namespace Tagsmith::Design {

class LengthField;

// "203 – Rollo, Zebra", …, or "<n> dpi".
QString dpiPresetTitle(qint64 dpi);

class PrinterSection : public Kit::Section {
    Q_OBJECT
public:
    explicit PrinterSection(BenchModel& model, QWidget* parent = nullptr);
    PrinterStatusView* status() const { return m_status; }
    QComboBox* sharpness() const { return m_dpi; }
    QCheckBox* sideways() const { return m_rotate; }
    LengthField* moveRight() const { return m_right; }
    LengthField* moveDown() const { return m_down; }
    void refresh();

private:
    BenchModel& m_model;
    PrinterStatusView* m_status = nullptr;
    QComboBox* m_dpi = nullptr;
    QCheckBox* m_rotate = nullptr;
    LengthField* m_right = nullptr;
    LengthField* m_down = nullptr;
};

} // namespace Tagsmith::Design
