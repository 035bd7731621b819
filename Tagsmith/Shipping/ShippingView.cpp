/*
 * Builds the two pages of the shipping tab and asks the user what to do when barcodes would be
 * lost. Both pages are created once and kept in the stack; the model's documentChanged signal
 * switches between them according to whether a PDF is open. The model also holds at most one
 * pending lost-barcode request, and its pendingLostChanged signal makes the view open, keep or
 * replace a message box to match. The answer goes back by clearing that request and, if confirmed,
 * calling the model's output with the items that were asked about.
 */
#include "Tagsmith/Shipping/ShippingView.h"

#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Kit/SymbolImage.h"
#include "Tagsmith/Models/BenchModel.h"
#include "Tagsmith/Models/ShippingModel.h"
#include "Tagsmith/Shipping/ShippingCanvas.h"
#include "Tagsmith/Shipping/ShippingFooter.h"
#include "Tagsmith/Shipping/WatchControls.h"

#include "Shipping/ShippingJob.h"

#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace Tagsmith {

namespace {

// Only the thickness is fixed, at one pixel, so the layout is free to stretch the line along its
// length.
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

ShippingEmptyView::ShippingEmptyView(ShippingModel& shipping, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("shippingEmpty"));
    const Kit::EmptyState state = Kit::emptyState(
        this, QStringLiteral("shippingbox"), QStringLiteral("Turn a shipping label PDF into a 4×6 label"), 1.55,
        QStringLiteral("Bought postage from USPS, UPS, FedEx, eBay, Etsy or Pirate Ship and got a full-page "
                       "(8.5 × 11) PDF? Open it here. The label is found, cropped, turned upright and fitted to 4 × 6 "
                       "for your label printer, and its barcode is checked before it prints."),
        460);
    QVBoxLayout* column = state.column;

    // Ctrl+Shift+O is the File menu's command, which does the same.
    m_open = new QPushButton(QStringLiteral("Open a Label PDF…"), this);
    m_open->setObjectName(QStringLiteral("openLabelPDF"));
    m_open->setDefault(true);
    m_open->setToolTip(QStringLiteral("Choose a shipping label PDF (Ctrl+Shift+O)"));
    m_open->setMinimumHeight(34);
    Kit::scaleFont(m_open, 1.1);
    column->addWidget(m_open, 0, Qt::AlignHCenter);
    // The button goes straight to the model. This page isn't told of the result; ShippingView
    // swaps it out when documentChanged arrives.
    connect(m_open, &QPushButton::clicked, &shipping, &ShippingModel::chooseFile);

    auto* drag = Kit::plainLabel(
        QStringLiteral("Or drag the PDF onto this window, or open it with Tagsmith from the file manager."), this);
    Kit::scaleFont(drag, 0.92);
    Kit::makeSecondary(drag);
    column->addWidget(drag, 0, Qt::AlignHCenter);

    auto* box = new QGroupBox(this);
    box->setFixedWidth(460);
    auto* inside = new QVBoxLayout(box);
    inside->setContentsMargins(6 + 8, 6 + 8, 6 + 8, 6 + 8);
    m_watch = new WatchControls(shipping, box);
    inside->addWidget(m_watch);
    column->addSpacing(12);
    column->addWidget(box, 0, Qt::AlignHCenter);
}

// MARK: - The tab

ShippingView::ShippingView(BenchModel& model, ShippingModel& shipping, QWidget* parent)
    : QStackedWidget(parent), m_shipping(shipping)
{
    setObjectName(QStringLiteral("shippingView"));
    m_empty = new ShippingEmptyView(shipping, this);
    addWidget(m_empty);

    m_working = new QWidget(this);
    auto* row = new QHBoxLayout(m_working);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    m_canvas = new ShippingCanvas(shipping, m_working);
    m_footer = new ShippingFooter(shipping, m_working);
    // The canvas has the only stretch in this column, and the column the only stretch in the row,
    // so extra window space goes to the canvas while footer and panel keep their own sizes.
    column->addWidget(m_canvas, 1);
    column->addWidget(divider(QFrame::HLine, m_working));
    column->addWidget(m_footer);
    row->addLayout(column, 1);
    row->addWidget(divider(QFrame::VLine, m_working));
    m_panel = new ShippingPanel(model, shipping, m_working);
    row->addWidget(m_panel);
    addWidget(m_working);

    connect(&m_shipping, &ShippingModel::documentChanged, this, &ShippingView::refresh);
    connect(&m_shipping, &ShippingModel::pendingLostChanged, this, &ShippingView::syncPendingLost);
    // The signal reports later changes only, so the first page is chosen here.
    refresh();
}

void ShippingView::refresh()
{
    setCurrentWidget(m_shipping.hasPDF() ? m_working : static_cast<QWidget*>(m_empty));
}

// MARK: - The lost-barcode question

void ShippingView::syncPendingLost()
{
    // The pending request is the truth and the box follows it. Three cases: no request closes an
    // open box, the same id leaves it alone, and a different id closes it and goes on to build a
    // new one.
    const auto& pending = m_shipping.pendingLost();
    // A question about another request (or none) closes the one shown.
    if (m_lostAlert && (!pending || m_lostAlert->property("pendingId").toUuid() != pending->id)) {
        // The order matters. close() emits finished, and the handler below would then clear the
        // pending request, which by now may be a newer one. Dropping the connection and the
        // pointer first closes the old box without counting as an answer.
        QMessageBox* open = m_lostAlert;
        m_lostAlert = nullptr;
        open->disconnect(this);
        open->close();
    }
    // Past this point there is a request with no box. A repeated signal for a request already on
    // screen stops here, so boxes don't pile up.
    if (!pending || m_lostAlert)
        return;
    auto* box = new QMessageBox(window());
    box->setObjectName(QStringLiteral("lostBarcodes"));
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(VodudAde::ShippingJob::lostTitle(pending->lost));
    box->setText(VodudAde::ShippingJob::lostTitle(pending->lost));
    // Where the pages as they print show why a barcode is lost (a box
    // holding two labels, say), that is what to mend.
    QList<std::optional<VodudAde::ConversionCheck>> checks;
    // One entry per item, in the items' order. An item without a stored check gets an empty
    // optional rather than being left out, so the list keeps the length of the request.
    for (const VodudAde::ShippingItem& item : pending->items) {
        const auto check = m_shipping.checks().constFind(item.id);
        checks << (check != m_shipping.checks().cend() ? std::optional(*check) : std::nullopt);
    }
    box->setInformativeText(VodudAde::ShippingJob::lostText(m_shipping.options().print.dpi, checks));
    Kit::keepPlain(box);
    // Kept on the box itself so the next call can tell whether it still belongs to the current
    // request.
    box->setProperty("pendingId", pending->id);
    const bool printing = pending->action == ShippingModel::Action::print;
    QPushButton* anyway =
        box->addButton(printing ? QStringLiteral("Print Anyway") : QStringLiteral("Save Anyway"), QMessageBox::AcceptRole);
    anyway->setObjectName(QStringLiteral("anyway"));
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    // Return goes ahead with the output, while Escape or closing the window cancels.
    box->setDefaultButton(anyway);
    box->setEscapeButton(cancel);
    box->setWindowModality(Qt::WindowModal);
    // The box deletes itself once closed. m_lostAlert is a QPointer, so it turns null with it
    // instead of dangling.
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_lostAlert = box;
    // The request as it was asked about: later changes of the labels or the
    // selection don't change what is output.
    const ShippingModel::Action action = pending->action;
    const QList<VodudAde::ShippingItem> items = pending->items;
    // Action and items are captured by value because `pending` refers into the model, and the
    // handler clears that request before the output runs.
    connect(box, &QMessageBox::finished, this, [this, box, anyway, action, items] {
        if (m_lostAlert == box)
            m_lostAlert = nullptr;
        // Anything but the Anyway button counts as a refusal, including Escape and the window's
        // close button.
        const bool confirmed = box->clickedButton() == anyway;
        // m_lostAlert was cleared above, so if this brings syncPendingLost back in, it finds
        // neither a request nor a box and returns.
        m_shipping.setPendingLost(std::nullopt);
        // Output starts 300 ms later, from the event loop, after this handler has returned and the
        // box has closed. The model is the timer's context object, so the call is dropped if the
        // model is destroyed in the meantime.
        if (confirmed)
            QTimer::singleShot(300, &m_shipping,
                               [shipping = &m_shipping, action, items] { shipping->output(action, items, true); });
    });
    // open() returns at once, unlike exec(), so the model can still change or withdraw the request
    // while the box shows; the answer arrives only through finished.
    box->open();
}

} // namespace Tagsmith
