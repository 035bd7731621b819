#pragma once
// The Preview & Print tab: a header that counts the labels, describes the
// job in one line, flags barcode problems and capped batches and offers
// "Save PDF…" and "Print…"; the black-only notice; then the batch itself,
// as roll thumbnails or sheet pictures, or a panel when there is nothing
// (yet) to show. The tab only reads the editor model.
#include "Tagsmith/Models/BenchModel.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace Tagsmith {
class ColorPrintNotice;
}

namespace Tagsmith::Preview {

class SheetPreview;
class ThumbnailGrid;

class PreviewHeader : public QWidget {
    Q_OBJECT
public:
    explicit PreviewHeader(BenchModel& model, QWidget* parent = nullptr);
    void refresh();
    QLabel* title() const { return m_title; }
    QLabel* detail() const { return m_detail; }
    QToolButton* problems() const { return m_problems; }
    QWidget* capped() const { return m_capped; }
    QPushButton* savePDF() const { return m_savePDF; }
    QPushButton* print() const { return m_print; }

private:
    BenchModel& m_model;
    QLabel* m_title = nullptr;
    QLabel* m_detail = nullptr;
    QToolButton* m_problems = nullptr;
    QWidget* m_capped = nullptr;
    QPushButton* m_savePDF = nullptr;
    QPushButton* m_print = nullptr;
};

class PreviewView : public QWidget {
    Q_OBJECT
public:
    // What the content area shows, the first that applies.
    enum class Content { empty, preparing, sheets, thumbnails };

    explicit PreviewView(BenchModel& model, QWidget* parent = nullptr);
    static Content content(const BenchModel& model);
    Content content() const { return content(m_model); }

    PreviewHeader* header() const { return m_header; }
    ColorPrintNotice* notice() const { return m_notice; }
    QWidget* emptyPanel() const { return m_empty; }
    QPushButton* goToSpreadsheet() const { return m_goToSpreadsheet; }
    QWidget* preparing() const { return m_preparing; }
    ThumbnailGrid* thumbnails() const { return m_thumbnails; }
    SheetPreview* sheets() const { return m_sheets; }
    QWidget* shown() const;

private:
    void refreshContent();

    BenchModel& m_model;
    PreviewHeader* m_header = nullptr;
    ColorPrintNotice* m_notice = nullptr;
    QWidget* m_noticeBox = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_empty = nullptr;
    QPushButton* m_goToSpreadsheet = nullptr;
    QWidget* m_preparing = nullptr;
    ThumbnailGrid* m_thumbnails = nullptr;
    SheetPreview* m_sheets = nullptr;
};

} // namespace Tagsmith::Preview
