#include "Tagsmith/Shipping/ShippingView.h"

#include "Tagsmith/Editor/BenchModel.h"
#include "Tagsmith/Shell/ContentView.h"
#include "Tagsmith/Shell/MainWindow.h"
#include "Tagsmith/Shell/SymbolImage.h"
#include "Tagsmith/Shell/ViewStyle.h"
#include "Tagsmith/Shipping/ShippingCanvas.h"
#include "Tagsmith/Shipping/ShippingFooter.h"
#include "Tagsmith/Shipping/ShippingModel.h"
#include "Tagsmith/Shipping/WatchControls.h"

#include <QFileDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace Tagsmith {

namespace {

QFrame* divider(QFrame::Shape shape, QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    line->setLineWidth(1);
    if (shape == QFrame::VLine)
        line->setFixedWidth(1);
    else
        line->setFixedHeight(1);
    return line;
}

} // namespace

// MARK: - First screen

ShippingEmptyView::ShippingEmptyView(ShippingModel& shipping, const ShippingChoosers& choosers, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("shippingEmpty"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 40, 40, 40);
    outer->addStretch(1);
    auto* column = new QVBoxLayout;
    column->setSpacing(18);
    outer->addLayout(column);
    outer->addStretch(1);

    auto* symbol = new QLabel(this);
    symbol->setPixmap(SymbolImage::pixmap(QStringLiteral("shippingbox"), 48, palette().color(QPalette::Highlight),
                                          devicePixelRatioF()));
    symbol->setAccessibleName(QString());
    column->addWidget(symbol, 0, Qt::AlignHCenter);

    auto* title = new QLabel(QStringLiteral("Turn a shipping label PDF into a 4×6 label"), this);
    title->setObjectName(QStringLiteral("title"));
    ViewStyle::scaleFont(title, 1.55, false, QFont::DemiBold);
    column->addWidget(title, 0, Qt::AlignHCenter);

    auto* body = new QLabel(
        QStringLiteral("Bought postage from USPS, UPS, FedEx, eBay, Etsy or Pirate Ship and got a full-page "
                       "(8.5 × 11) PDF? Open it here. The label is found, cropped, turned upright and fitted to 4 × 6 "
                       "for your label printer, and its barcode is checked before it prints."),
        this);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignHCenter);
    body->setFixedWidth(460);
    // A wrapped label centred in a column gets its one-line height otherwise.
    body->setMinimumHeight(body->heightForWidth(460));
    ViewStyle::makeSecondary(body);
    column->addWidget(body, 0, Qt::AlignHCenter);

    // Ctrl+Shift+O is the File menu's command, which does the same.
    m_open = new QPushButton(QStringLiteral("Open a Label PDF…"), this);
    m_open->setObjectName(QStringLiteral("openLabelPDF"));
    m_open->setDefault(true);
    m_open->setToolTip(QStringLiteral("Choose a shipping label PDF (Ctrl+Shift+O)"));
    m_open->setMinimumHeight(34);
    ViewStyle::scaleFont(m_open, 1.1);
    column->addWidget(m_open, 0, Qt::AlignHCenter);
    connect(m_open, &QPushButton::clicked, this, [choose = choosers.chooseFile] {
        if (choose)
            choose();
    });

    auto* drag = new QLabel(
        QStringLiteral("Or drag the PDF onto this window, or open it with Tagsmith from the file manager."), this);
    ViewStyle::scaleFont(drag, 0.92);
    ViewStyle::makeSecondary(drag);
    column->addWidget(drag, 0, Qt::AlignHCenter);

    auto* box = new QGroupBox(this);
    box->setFixedWidth(460);
    auto* inside = new QVBoxLayout(box);
    inside->setContentsMargins(6 + 8, 6 + 8, 6 + 8, 6 + 8);
    m_watch = new WatchControls(shipping, choosers.chooseWatchFolder, box);
    inside->addWidget(m_watch);
    column->addSpacing(12);
    column->addWidget(box, 0, Qt::AlignHCenter);
}

// MARK: - The tab

ShippingView::ShippingView(BenchModel& model, ShippingModel& shipping, ShippingChoosers choosers, QWidget* parent)
    : QStackedWidget(parent), m_shipping(shipping)
{
    setObjectName(QStringLiteral("shippingView"));
    m_empty = new ShippingEmptyView(shipping, choosers, this);
    addWidget(m_empty);

    m_working = new QWidget(this);
    auto* row = new QHBoxLayout(m_working);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    m_canvas = new ShippingCanvas(shipping, m_working);
    m_footer = new ShippingFooter(shipping, m_working);
    column->addWidget(m_canvas, 1);
    column->addWidget(divider(QFrame::HLine, m_working));
    column->addWidget(m_footer);
    row->addLayout(column, 1);
    row->addWidget(divider(QFrame::VLine, m_working));
    m_panel = new ShippingPanel(model, shipping, std::move(choosers), m_working);
    row->addWidget(m_panel);
    addWidget(m_working);

    connect(&m_shipping, &ShippingModel::documentChanged, this, &ShippingView::refresh);
    refresh();
}

void ShippingView::refresh()
{
    setCurrentWidget(m_shipping.hasPDF() ? m_working : static_cast<QWidget*>(m_empty));
}

// MARK: - Installing

namespace Shipping {

void install(MainWindow& window)
{
    auto* shipping = dynamic_cast<ShippingModel*>(&window.model().shipping());
    if (!shipping)
        return;
    ShippingChoosers choosers;
    choosers.chooseFile = [ops = window.commands()->operations()] {
        if (ops.chooseShippingFile)
            ops.chooseShippingFile();
    };
    choosers.chooseWatchFolder = [shipping, &window] {
        auto* dialog = new QFileDialog(&window, QStringLiteral("Choose a Folder to Watch"),
                                       QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Watch"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        QObject::connect(dialog, &QFileDialog::fileSelected, shipping,
                         [shipping](const QString& folder) {
                             shipping->watchFolder(folder);
                             if (shipping->watchedFolder())
                                 shipping->bench().settings().setValue(QLatin1String(FolderWatch::settingsKey),
                                                                       *shipping->watchedFolder());
                         });
        dialog->open();
    };
    window.content()->setTabView(BenchModel::Tab::shipping,
                                 new ShippingView(window.model(), *shipping, std::move(choosers)));
}

} // namespace Shipping

} // namespace Tagsmith
