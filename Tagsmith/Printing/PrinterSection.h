#pragma once
// The Design inspector's "Printer" section: the printer that will print and
// how it is doing, with the way into printer setup, and this design's own
// print settings (resolution, sideways on rolls, two nudges); and the
// resolution titles the PDF to 4×6 panel shares.
#include "Tagsmith/Kit/AccessibleItems.h"
#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/LengthField.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Models/BenchModel.h"

class QCheckBox;
class QComboBox;

namespace Tagsmith {

class PrinterStatusView;

// "203 – Rollo, Zebra", …, or "<n> dpi".
QString dpiPresetTitle(qint64 dpi);

class PrinterSection : public Kit::Section {
    Q_OBJECT
public:
    explicit PrinterSection(BenchModel& model, QWidget* parent = nullptr);
    PrinterStatusView* status() const { return m_status; }
    QComboBox* sharpness() const { return m_dpi; }
    QCheckBox* sideways() const { return m_rotate; }
    Kit::LengthField* moveRight() const { return m_right; }
    Kit::LengthField* moveDown() const { return m_down; }
    void refresh();

private:
    BenchModel& m_model;
    PrinterStatusView* m_status = nullptr;
    QComboBox* m_dpi = nullptr;
    QCheckBox* m_rotate = nullptr;
    Kit::LengthField* m_right = nullptr;
    Kit::LengthField* m_down = nullptr;
};

} // namespace Tagsmith
