#pragma once
// The watched-folder controls of the PDF to 4×6 tab (on the first screen
// and in the side panel): what watching does and "Choose Folder…"; or,
// while a folder is watched, its name with "Choose Another Folder…" and
// "Stop Watching". The watching itself is the model's.
#include <QWidget>

class QLabel;
class QPushButton;

namespace Tagsmith {

class ShippingModel;

class WatchControls : public QWidget {
    Q_OBJECT
public:
    explicit WatchControls(ShippingModel& shipping, QWidget* parent = nullptr);

    // "Watching “Downloads” for new shipping labels."
    static QString watchingText(const QString& folder);

    QLabel* explanation() const { return m_explanation; }
    QPushButton* chooseButton() const { return m_choose; }
    QLabel* watching() const { return m_watching; }
    QPushButton* chooseAnotherButton() const { return m_chooseAnother; }
    QPushButton* stopButton() const { return m_stop; }
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ShippingModel& m_shipping;
    QWidget* m_idle = nullptr;
    QWidget* m_active = nullptr;
    QLabel* m_explanation = nullptr;
    QPushButton* m_choose = nullptr;
    QLabel* m_watching = nullptr;
    QPushButton* m_chooseAnother = nullptr;
    QPushButton* m_stop = nullptr;
};

} // namespace Tagsmith
