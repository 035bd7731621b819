#pragma once
// The bar under the shipping canvas: the open file's name, the previous and
// next label buttons around "Label n of m", the page of the selected label
// and the hint that the box can be dragged. Its buttons change only the
// selection: no undo step, no scan, no check.
#include <QWidget>

class QLabel;
class QToolButton;

namespace Tagsmith {

class ShippingModel;

class ShippingFooter : public QWidget {
    Q_OBJECT
public:
    explicit ShippingFooter(ShippingModel& shipping, QWidget* parent = nullptr);

    QLabel* fileName() const { return m_name; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QLabel* countText() const { return m_count; }
    QLabel* pageText() const { return m_page; }
    QLabel* hint() const { return m_hint; }
    void refresh();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ShippingModel& m_shipping;
    QLabel* m_icon = nullptr;
    QLabel* m_name = nullptr;
    QWidget* m_divider = nullptr;
    QToolButton* m_previous = nullptr;
    QLabel* m_count = nullptr;
    QToolButton* m_next = nullptr;
    QLabel* m_page = nullptr;
    QLabel* m_hint = nullptr;
};

} // namespace Tagsmith
