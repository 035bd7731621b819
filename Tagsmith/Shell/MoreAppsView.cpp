/*
 * Builds the catalogue of other apps and shows it in a single window. A click on the footer calls
 * openMoreAppsWindow(), which on first use fills a new window through make() and afterwards brings
 * the same window forward. The settings are made once and shared, while the hosts are built afresh
 * wherever they are needed.
 */
#include "Tagsmith/Shell/MoreAppsView.h"

#include "Tagsmith/Kit/SymbolImage.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

namespace Tagsmith {

using namespace MoreAppsKit;

const MoreAppsConfig& MoreAppsView::config()
{
    // Made on the first call and kept until the program ends, so the returned reference stays good
    // for callers that hold it.
    static const MoreAppsConfig made = MoreAppsConfig::make(QStringLiteral("tagsmith"), QStringLiteral("tagsmith"), true,
        QStringLiteral("tagsmith"), false);
    return made;
}

MoreAppsSymbols MoreAppsView::symbols()
{
    return {[](const QString& symbol, int size, const QColor& color, qreal ratio) {
                return SymbolImage::pixmap(symbol, size, color, ratio);
            },
        [](const QString& symbol) { return SymbolImage::known(symbol); }};
}

MoreAppsListView* MoreAppsView::make(QWidget* parent)
{
    const MoreAppsHosts hosts = MoreAppsHosts::build();
    // The application never allows the network, so the transport is never
    // called; the loader still needs one.
    MoreAppsLoader loader(MoreAppsLoader::defaultFeeds(hosts), MoreAppsLoader::defaultCacheDirectory(config().bundleID),
        &MoreAppsLoader::bundledData, [] { return QDateTime::currentDateTimeUtc(); },
        [](const MoreAppsRequest&, auto done) { done(std::nullopt); }, hosts);
    auto* list = new MoreAppsList(config(), loader, true);
    auto* view = new MoreAppsListView(list, symbols(), parent);
    // The view needs the list in its constructor, so the list starts without a parent and is
    // adopted here. It is then deleted with the view, after the view's own destructor has run.
    list->setParent(view);
    return view;
}

bool MoreAppsView::available()
{
    return !MoreAppsHosts::build().maker.isEmpty();
}

QWidget* openMoreAppsWindow()
{
    // QPointer turns null when the window is deleted, so a later call makes a new one instead of
    // using a dead pointer.
    static QPointer<QWidget> window;
    if (!window) {
        window = new QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
        window->setObjectName(QStringLiteral("MoreAppsWindow"));
        window->setWindowTitle(MoreAppsTexts::title());
        // Set before the centring below, which reads rect(). On a free area of 1920 by 1040 at the
        // origin the centres are (959, 519) and (219, 199), so the window goes to (740, 320).
        window->setFixedSize(440, 400);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(MoreAppsView::make(window));
        // Centred once; later it opens where the user left it.
        if (QScreen* screen = QGuiApplication::primaryScreen())
            window->move(screen->availableGeometry().center() - window->rect().center());
        // The window has no parent to delete it, so it is deleted as the application quits.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, &QObject::deleteLater);
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

MoreAppsFooter* makeMoreAppsFooter(QWidget* parent)
{
    return new MoreAppsFooter(QStringLiteral("Tagsmith"), [] { openMoreAppsWindow(); }, parent);
}

} // namespace Tagsmith
