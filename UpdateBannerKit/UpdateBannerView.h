#pragma once
// The update bar: an icon, a one-line message that shortens to fit, and
// the buttons the offer's stage calls for, with a popover for the release
// notes. Reflects the shared banner model and answers through `choose`.
#include "UpdateBannerKit/UpdateBannerLogic.h"

#include <QPointer>
#include <QWidget>

class QAbstractButton;
#include <QFrame>
class QHBoxLayout;

namespace UpdateBannerKit {

class UpdateBanner;
class BannerMessage;

class UpdateBannerView : public QWidget {
    Q_OBJECT
public:
    explicit UpdateBannerView(UpdateBanner& banner, QWidget* parent = nullptr);

    bool showNotes() const { return m_popover && m_popover->isVisible(); }
    QFrame* popover() const { return m_popover; }
    QAbstractButton* button(UpdateBannerAction action) const;
    // The message alternative shown at the current width.
    QString messageText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void whatsNew();
    void openPopover();
    void closePopover();

    UpdateBanner& m_banner;
    QHBoxLayout* m_row = nullptr;
    BannerMessage* m_message = nullptr;
    QList<QPair<UpdateBannerAction, QPointer<QAbstractButton>>> m_buttons;
    QPointer<QFrame> m_popover;
};

} // namespace UpdateBannerKit
