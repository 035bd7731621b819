#pragma once
// The inspector's "Paper" section: a roll or a sheet of labels, the first
// empty position on a partly used sheet (picked on a small picture of the
// sheet), how many sheets the batch fills, and the alignment page.
#include "Tagsmith/Kit/AccessibleItems.h"
#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Models/BenchModel.h"

#include "Output/SheetLayout.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QPushButton;

namespace Tagsmith::Design {

class StartPositionPicker : public QWidget, public Kit::AccessibleItems {
    Q_OBJECT
public:
    explicit StartPositionPicker(QWidget* parent = nullptr);
    // The sheet drawn and the position shown as the first empty one.
    void set(const VodudAde::SheetLayout& layout, int start);
    // Called with the clicked position (1-based).
    std::function<void(int)> picked;

    // 170 × 220 points at most, the page's proportions.
    static double scale(VodudAde::Paper paper);
    // Position n's rectangle in the picture (top-left origin).
    QRectF cellRect(int position) const;
    int positionAt(QPointF point) const;
    int start() const { return m_start; }

    QSize sizeHint() const override;
    QList<Kit::AccessibleItem> accessibleItems() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointF pictureOrigin() const;
    VodudAde::SheetLayout m_layout;
    int m_start = 1;
};

class SheetSection : public Kit::Section {
    Q_OBJECT
public:
    explicit SheetSection(BenchModel& model, QWidget* parent = nullptr);
    QComboBox* printOn() const { return m_printOn; }
    QLabel* firstEmpty() const { return m_firstEmpty; }
    StartPositionPicker* picker() const { return m_picker; }
    QLabel* sheetCount() const { return m_count; }
    QPushButton* alignmentButton() const { return m_alignment; }
    void refresh();

    // "Avery 5160, 30 per sheet".
    static QString sheetTitle(const VodudAde::SheetLayout& layout);

private:
    BenchModel& m_model;
    QComboBox* m_printOn = nullptr;
    QLabel* m_firstEmpty = nullptr;
    QWidget* m_pickerRow = nullptr;
    StartPositionPicker* m_picker = nullptr;
    QWidget* m_countRow = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_alignment = nullptr;
};

} // namespace Tagsmith::Design
