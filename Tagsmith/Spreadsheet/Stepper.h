#pragma once
// A stepper: two arrow buttons that raise or lower a whole number within a
// range, shown by the label beside it. A stored number outside the range is
// kept as it is until the user steps, which brings it into the range.
#include <QWidget>

class QToolButton;

namespace Tagsmith::Spreadsheet {

class Stepper : public QWidget {
    Q_OBJECT
public:
    Stepper(int least, int most, QWidget* parent = nullptr);

    // Shows a stored value, also one outside the range; says nothing.
    void setValue(int value);
    int value() const { return m_value; }
    int least() const { return m_least; }
    int most() const { return m_most; }
    // One step per unit of `steps`, clamped into the range.
    void stepBy(int steps);

    QToolButton* up() const { return m_up; }
    QToolButton* down() const { return m_down; }

signals:
    // The user stepped to a new value.
    void stepped(int value);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void sync();
    int m_least;
    int m_most;
    int m_value;
    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
};

} // namespace Tagsmith::Spreadsheet
