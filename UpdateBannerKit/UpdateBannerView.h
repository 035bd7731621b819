#pragma once
// The update bar: an icon, a one-line message that shortens to fit, and
// the buttons the offer's stage calls for, with a popover for the release
// notes. Reflects the shared banner model and answers through `choose`.
// Where even the shortest message and the buttons don't fit on one row,
// the buttons go to a second row, so that they never cover the message.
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
    // True while the buttons stand on a row of their own.
    bool twoRows() const { return m_twoRows; }

signals:
    // The bar's fitting height changed (it took or gave up its second row).
    void fittingHeightChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    // Puts the buttons on the message's row when the width holds both.
    void arrange();
    int oneRowWidth() const;
    void whatsNew();
    void openPopover();
    void closePopover();

    UpdateBanner& m_banner;
    QHBoxLayout* m_row = nullptr;
    QHBoxLayout* m_buttonRow = nullptr;
    bool m_twoRows = false;
    BannerMessage* m_message = nullptr;
    QList<QPair<UpdateBannerAction, QPointer<QAbstractButton>>> m_buttons;
    QPointer<QFrame> m_popover;
};

} // namespace UpdateBannerKit
