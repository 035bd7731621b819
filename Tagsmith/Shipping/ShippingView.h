#pragma once
// The PDF to 4×6 tab: the first screen while no label PDF is open (what the
// tab does, "Open a Label PDF…", the watched-folder controls); once one is
// open, the page canvas over its footer with the side panel at the right.
// Which of the two shows is decided afresh whenever the document changes.
#include "Tagsmith/Shipping/ShippingPanel.h"

#include <QMessageBox>
#include <QPointer>
#include <QStackedWidget>

class QPushButton;

namespace Tagsmith {

class BenchModel;
class ShippingCanvas;
class ShippingFooter;
class ShippingModel;
class WatchControls;

class ShippingEmptyView : public QWidget {
    Q_OBJECT
public:
    explicit ShippingEmptyView(ShippingModel& shipping, QWidget* parent = nullptr);
    QPushButton* openButton() const { return m_open; }
    WatchControls* watchControls() const { return m_watch; }

private:
    QPushButton* m_open = nullptr;
    WatchControls* m_watch = nullptr;
};

class ShippingView : public QStackedWidget {
    Q_OBJECT
public:
    ShippingView(BenchModel& model, ShippingModel& shipping, QWidget* parent = nullptr);

    ShippingEmptyView* emptyView() const { return m_empty; }
    QWidget* workingView() const { return m_working; }
    ShippingCanvas* canvas() const { return m_canvas; }
    ShippingFooter* footer() const { return m_footer; }
    ShippingPanel* panel() const { return m_panel; }
    // The question shown while the model waits for an answer about lost barcodes.
    QMessageBox* lostAlert() const { return m_lostAlert; }
    void refresh();

private:
    void syncPendingLost();

    ShippingModel& m_shipping;
    ShippingEmptyView* m_empty = nullptr;
    QWidget* m_working = nullptr;
    ShippingCanvas* m_canvas = nullptr;
    ShippingFooter* m_footer = nullptr;
    ShippingPanel* m_panel = nullptr;
    QPointer<QMessageBox> m_lostAlert;
};

} // namespace Tagsmith
