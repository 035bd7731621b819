/*
 * Shows one of two stacked groups of widgets, depending on whether the shipping model has a
 * watched folder. The buttons only call the model and never touch the display; the model's
 * watchedFolderChanged signal then runs refresh, which swaps the groups and writes the folder's
 * name. Several instances on one model therefore stay in step. Resizing is handled by hand so that
 * the wrapped texts get the height they need.
 */
#include "Tagsmith/Shipping/WatchControls.h"

#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/SymbolImage.h"
#include "Tagsmith/Models/BenchModel.h"
#include "Tagsmith/Models/ShippingModel.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace Tagsmith {

WatchControls::WatchControls(ShippingModel& shipping, QWidget* parent) : QWidget(parent), m_shipping(shipping)
{
    setObjectName(QStringLiteral("watchControls"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    m_idle = new QWidget(this);
    auto* idle = new QVBoxLayout(m_idle);
    idle->setContentsMargins(0, 0, 0, 0);
    idle->setSpacing(8);
    m_explanation = Kit::plainLabel(QStringLiteral("Watch your Downloads folder: each new shipping label PDF is offered for "
                                              "printing as it arrives. Files there are only read, never moved or "
                                              "deleted."),
                               m_idle);
    m_explanation->setWordWrap(true);
    Kit::scaleFont(m_explanation, 0.92);
    Kit::makeSecondary(m_explanation);
    m_choose = new QPushButton(QStringLiteral("Choose Folder…"), m_idle);
    m_choose->setObjectName(QStringLiteral("chooseFolder"));
    idle->addWidget(m_explanation);
    idle->addWidget(m_choose, 0, Qt::AlignLeft);
    column->addWidget(m_idle);

    m_active = new QWidget(this);
    auto* active = new QVBoxLayout(m_active);
    active->setContentsMargins(0, 0, 0, 0);
    active->setSpacing(8);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    auto* eye = Kit::plainLabel(m_active);
    eye->setPixmap(SymbolImage::pixmap(QStringLiteral("eye"), 16, palette().color(QPalette::WindowText),
                                       devicePixelRatioF()));
    m_watching = Kit::plainLabel(m_active);
    m_watching->setObjectName(QStringLiteral("watching"));
    m_watching->setWordWrap(true);
    line->addWidget(eye, 0, Qt::AlignTop);
    line->addWidget(m_watching, 1);
    active->addLayout(line);
    auto* buttons = new QHBoxLayout;
    m_chooseAnother = new QPushButton(QStringLiteral("Choose Another Folder…"), m_active);
    m_chooseAnother->setObjectName(QStringLiteral("chooseAnotherFolder"));
    m_stop = new QPushButton(QStringLiteral("Stop Watching"), m_active);
    m_stop->setObjectName(QStringLiteral("stopWatching"));
    buttons->addWidget(m_chooseAnother);
    buttons->addWidget(m_stop);
    buttons->addStretch(1);
    active->addLayout(buttons);
    column->addWidget(m_active);

    // Both buttons ask for a folder in the same way; whether one is being replaced is left to the
    // model.
    const auto choose = [this] { m_shipping.chooseWatchFolder(); };
    connect(m_choose, &QPushButton::clicked, this, choose);
    connect(m_chooseAnother, &QPushButton::clicked, this, choose);
    connect(m_stop, &QPushButton::clicked, this, [this] {
        // Stopped, forgotten, and not resumed at the next launch.
        m_shipping.setWatching(false);
        m_shipping.bench().settings().remove(QLatin1String(FolderWatch::settingsKey));
    });
    connect(&m_shipping, &ShippingModel::watchedFolderChanged, this, &WatchControls::refresh);
    // Neither group has been hidden yet, so this first call sets the right one before the widget
    // is shown.
    refresh();
}

// Cleaning the path drops a trailing slash, which would otherwise leave an empty file name:
// "/data/Downloads/" gives "Downloads". The root "/" has no file name even then, so the whole path
// is shown.
QString WatchControls::watchingText(const QString& folder)
{
    QString name = QFileInfo(QDir::cleanPath(folder)).fileName();
    if (name.isEmpty())
        name = QDir::cleanPath(folder);
    return QStringLiteral("Watching “") + name + QStringLiteral("” for new shipping labels.");
}

void WatchControls::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Wrapped words take the lines they need at the width they were given.
    const int width = event->size().width();
    // The watching text shares its row with the eye symbol, so it loses 16 for the symbol and 6
    // for the spacing: a widget 300 wide leaves it 278.
    const std::pair<QLabel*, int> labels[] = {{m_explanation, width}, {m_watching, width - 22}};
    for (const auto& [label, room] : labels) {
        // The floor of 40 keeps the width sensible while the widget is very narrow or not yet laid
        // out; at width 10 the second label would otherwise be measured at -12.
        const int height = label->heightForWidth(std::max(room, 40));
        // heightForWidth gives -1 for a label that doesn't depend on width, which is skipped.
        // Setting the height only when it differs avoids asking for a new layout on every resize.
        if (height > 0 && label->minimumHeight() != height)
            label->setMinimumHeight(height);
    }
}

void WatchControls::refresh()
{
    const auto& folder = m_shipping.watchedFolder();
    // Exactly one of the groups is visible, as both follow from the same optional.
    m_idle->setVisible(!folder);
    m_active->setVisible(folder.has_value());
    if (folder)
        m_watching->setText(watchingText(*folder));
}

} // namespace Tagsmith
