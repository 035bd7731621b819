/*
 * Shows a running export from the model's exportProgress and passes cancel requests to a callback.
 * The model's changed signal leads to refresh, which rewrites the title, bar and count together;
 * the dialog keeps no progress of its own.
 */
#include "Tagsmith/Shell/ExportProgressView.h"

#include "Tagsmith/Kit/Style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace Tagsmith {

ExportProgressView::ExportProgressView(BenchModel& model, std::function<void()> cancel, QWidget* parent)
    : QDialog(parent)
    , m_model(model)
    , m_cancelExport(std::move(cancel))
{
    setWindowTitle(QStringLiteral("Saving…"));
    setFixedWidth(380);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);

    m_title = Kit::plainLabel(this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    Kit::scaleFont(m_title, 1.0, true);
    layout->addWidget(m_title);

    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    layout->addWidget(m_bar);

    auto* row = new QHBoxLayout;
    m_count = Kit::plainLabel(this);
    // The interface font's digits are all of one width, so the count does not
    // jitter as it grows.
    Kit::makeSecondary(m_count);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Keeps Return from pressing Cancel through the dialog's automatic default button.
    m_cancel->setAutoDefault(false);
    row->addWidget(m_count, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(m_cancel, 0, Qt::AlignVCenter);
    layout->addLayout(row);

    connect(m_cancel, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a missing callback is skipped here and in
        // reject.
        if (m_cancelExport)
            m_cancelExport();
    });
    connect(&m_model, &BenchModel::changed, this, [this](BenchModel::Property property) {
        if (property == BenchModel::Property::exportProgress)
            refresh();
    });
    refresh();
}

QString ExportProgressView::countText(const std::optional<BenchModel::ExportProgress>& progress, const QLocale& locale)
{
    const qlonglong done = progress ? progress->done : 0;
    const qlonglong total = progress ? progress->total : 0;
    return locale.toString(done) + QStringLiteral(" of ") + locale.toString(total);
}

void ExportProgressView::refresh()
{
    const auto& progress = m_model.exportProgress();
    m_title->setText(progress ? progress->title : QStringLiteral("Saving…"));
    // A total below 1 shows as 1, so an empty export draws an empty bar.
    const int total = progress ? qMax(1, progress->total) : 1;
    const int done = progress ? qBound(0, progress->done, total) : 0;
    // A range of 0 to 0 would turn the bar into a busy indicator. The bar uses the clamped numbers
    // and the text the raw ones: 12 done of 10 fills the bar at 10 but reads "12 of 10".
    m_bar->setRange(0, total);
    m_bar->setValue(done);
    m_count->setText(countText(progress, QLocale()));
}

// QDialog::reject is not called, because it would hide the sheet while the export is still
// stopping.
void ExportProgressView::reject()
{
    if (m_cancelExport)
        m_cancelExport();
}

} // namespace Tagsmith
