#pragma once
// The export progress sheet: the export's title, a bar and "done of total",
// with Cancel. It never closes itself: Cancel (and Escape) only ask the
// running export to stop; the sheet goes when the export clears its
// progress.
#include "Tagsmith/Models/BenchModel.h"

#include <QDialog>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace Tagsmith {

class ExportProgressView : public QDialog {
    Q_OBJECT
public:
    // `cancel` asks the running export to stop (nothing when none runs).
    ExportProgressView(BenchModel& model, std::function<void()> cancel, QWidget* parent = nullptr);

    // "1,230 of 12,345" in the locale's digit grouping; "0 of 0" without progress.
    static QString countText(const std::optional<BenchModel::ExportProgress>& progress, const QLocale& locale);

    QLabel* titleLabel() const { return m_title; }
    QLabel* countLabel() const { return m_count; }
    QProgressBar* bar() const { return m_bar; }
    QPushButton* cancelButton() const { return m_cancel; }

    void reject() override; // Escape and the close button: cancel, stay open
    void refresh();

private:
    BenchModel& m_model;
    std::function<void()> m_cancelExport;
    QLabel* m_title = nullptr;
    QProgressBar* m_bar = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace Tagsmith
