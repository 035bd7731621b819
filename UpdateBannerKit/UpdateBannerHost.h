#pragma once
// Puts the update bar into one window and keeps it there while windows
// close, minimise and take focus: a toolbar row of its own under a main
// window's toolbars, or a raised strip over the top of any other window.
// Also answers which window should carry the bar, recognises the updater's
// own windows (property "updaterWindow") and centres them over a frame.
#include "UpdateBannerKit/UpdateBannerLogic.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

class QToolBar;
class QWidget;

namespace UpdateBannerKit {

class UpdateBanner;
class UpdateBannerView;

// The property that marks a window as one of the updater's.
inline constexpr const char* updaterWindowProperty = "updaterWindow";

class UpdateBannerHost : public QObject {
    Q_OBJECT
public:
    explicit UpdateBannerHost(UpdateBanner& banner);
    ~UpdateBannerHost() override;

    void attach(QWidget* window);
    void detach();
    void observe();
    void tearDown();
    void reattachIfNeeded();

    QWidget* window() const { return m_window; }
    UpdateBannerView* view() const;
    bool isObserving() const { return m_observing; }
    // Speaks `text` to assistive technology as an alert on the bar.
    void announce(const QString& text);

    static QWidget* bestWindow();
    static UpdateWindowCandidate candidate(QWidget* window);
    static QList<QWidget*> orderedWindows();
    static bool isUpdaterWindow(const QWidget* window);
    static void centreWindows(const QRectF& frame);
    // The bar's height for a fitting height: whole points, at least 30.
    static int barHeight(double fittingHeight);
    // Starts remembering the order in which windows were activated (the
    // front-to-back order the window pick reads). Safe to call again.
    static void trackWindowOrder();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    UpdateBanner& m_banner;
    QPointer<QWidget> m_window;
    QPointer<QToolBar> m_accessory;
    QPointer<UpdateBannerView> m_overlay;
    QPointer<UpdateBannerView> m_accessoryView;
    QMetaObject::Connection m_focusConnection;
    bool m_observing = false;
};

} // namespace UpdateBannerKit
