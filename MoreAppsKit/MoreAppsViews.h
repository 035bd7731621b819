#pragma once
// The catalogue's widgets: one row per listed app (icon on its tint, name,
// detail, an arrow), the "See all" row for a directly sold host, the list
// with its footer, and the footer that opens the window from elsewhere.
// Names and details are shown as plain text.
#include "MoreAppsKit/MoreAppsList.h"

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>

class QVBoxLayout;
class QLabel;

namespace MoreAppsKit {

// Pictures for symbol names, from the application.
struct MoreAppsSymbols {
    std::function<QPixmap(const QString& symbol, int size, const QColor& color, qreal ratio)> pixmap;
    std::function<bool(const QString& symbol)> known;
};

// The colour of a tint name; anything unknown (or mis-cased) is blue.
QColor tintColor(const QString& tint);
// The maker's page of all apps, with the campaign source ("mac-app" when
// `utmSource` is no slug).
QUrl seeAllURL(const QString& utmSource, const MoreAppsHosts& hosts);

namespace MoreAppsTexts {
QString title();
QString menuTitle();
QString madeBy(const QString& appName);
} // namespace MoreAppsTexts

// One clickable row: icon, texts, arrow. Clicking emits clicked().
class MoreAppsRow : public QAbstractButton {
    Q_OBJECT
public:
    MoreAppsRow(const QString& symbol, const QColor& tint, const QString& name, const QString& detail,
        const MoreAppsSymbols& symbols, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class MoreAppsListView : public QWidget {
    Q_OBJECT
public:
    MoreAppsListView(MoreAppsList* list, MoreAppsSymbols symbols, QWidget* parent = nullptr);

    // Opens a link; the desktop's by default.
    std::function<void(const QUrl&)> openUrl;

    MoreAppsList* list() const { return m_list; }
    QList<MoreAppsRow*> rows() const;
    QString footerText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    QPointer<MoreAppsList> m_list;
    MoreAppsSymbols m_symbols;
    QVBoxLayout* m_rows = nullptr;
    QLabel* m_footer = nullptr;
};

// A caption naming the maker and a button that opens the catalogue.
class MoreAppsFooter : public QWidget {
    Q_OBJECT
public:
    MoreAppsFooter(const QString& appName, std::function<void()> open, QWidget* parent = nullptr);
};

} // namespace MoreAppsKit
