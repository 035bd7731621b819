#pragma once
// The packing-slip sheet: how many orders the loaded table holds, the look
// of the slips (paper, shop name, logo, note, address and prices), a preview
// of one slip at a time, and the whole set saved as one PDF or printed.
//
// The sheet keeps no slips: it groups the model's table again whenever it
// draws or acts, so it always shows the table of the moment. The design is
// stored under "packingSlipDesign" after every change.
#include "Tagsmith/Models/BenchModel.h"
#include "Tagsmith/Models/Printing.h"

#include "PackingSlips/PackingSlip.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace Tagsmith {

// The first page of one slip, drawn at twice its size and shown fitted to
// the space, with a soft shadow.
class SlipPreview : public QWidget {
    Q_OBJECT
public:
    explicit SlipPreview(QWidget* parent = nullptr);
    void setSlip(const VodudAde::PackingSlip& slip, const VodudAde::PackingSlipDesign& design, const QImage& logo);
    // The bitmap shown; null when it could not be made.
    const QImage& image() const { return m_image; }
    // Where the bitmap is drawn, fitted to the widget at the page's aspect ratio.
    QRect imageRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    QSizeF m_page;
};

class PackingSlipView : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* designKey = "packingSlipDesign";

    explicit PackingSlipView(BenchModel& model, QWidget* parent = nullptr);

    // The stored design, or the default when nothing valid is stored.
    static VodudAde::PackingSlipDesign storedDesign(QSettings& settings);

    // "3 orders, 7 items from orders.csv. One slip per order, to put in the box.", or the no-orders line.
    static QString summaryText(const QList<VodudAde::PackingSlip>& slips, const QString& sourceName);
    // "Order 1001 (1 of 3)" or "Slip 2 of 5".
    static QString pagerText(const QList<VodudAde::PackingSlip>& slips, qsizetype shown);

    // A print job of the slips: one print page per slip page, never corrected.
    struct PrintRequest {
        std::shared_ptr<PagedPrintView> view;
        QString title;     // "Packing Slip", "2 Packing Slips"
        bool showProgress; // more than 10 pages
    };
    static std::optional<PrintRequest> printRequest(const QList<VodudAde::PackingSlip>& slips,
                                                    const VodudAde::PackingSlipDesign& design, const QImage& logo);

    const VodudAde::PackingSlipDesign& design() const { return m_design; }
    qsizetype shown() const { return m_shown; }
    // The slips of the model's current table.
    QList<VodudAde::PackingSlip> slips() const;
    // The logo of the design from the picture store; null for none.
    QImage logo() const;

    // The steps behind the buttons.
    void chooseLogo();              // opens the picture panel
    void useLogo(const QString& path); // what confirming the panel does
    void removeLogo();
    void savePDF();
    void print();
    void showSlip(qsizetype index);

    QComboBox* paperPicker() const { return m_paper; }
    QLineEdit* shopField() const { return m_shop; }
    QPushButton* chooseLogoButton() const { return m_chooseLogo; }
    QPushButton* removeLogoButton() const { return m_removeLogo; }
    QPlainTextEdit* noteField() const { return m_note; }
    QCheckBox* addressToggle() const { return m_address; }
    QCheckBox* pricesToggle() const { return m_prices; }
    QLabel* summaryLabel() const { return m_summary; }
    QStackedWidget* previewStack() const { return m_stack; }
    SlipPreview* preview() const { return m_preview; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QLabel* pagerLabel() const { return m_pager; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* printButton() const { return m_print; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildForm(QWidget* form);
    void setDesign(const VodudAde::PackingSlipDesign& design);
    // Before the first write over a stored design that couldn't be read:
    // keeps it under another key and says so. False when it couldn't be.
    bool keepUnreadDesign();
    void refresh();
    void fitNoteHeight();

    BenchModel& m_model;
    VodudAde::PackingSlipDesign m_design;
    qsizetype m_shown = 0;

    QComboBox* m_paper = nullptr;
    QLineEdit* m_shop = nullptr;
    QPushButton* m_chooseLogo = nullptr;
    QPushButton* m_removeLogo = nullptr;
    QPlainTextEdit* m_note = nullptr;
    QCheckBox* m_address = nullptr;
    QCheckBox* m_prices = nullptr;
    QLabel* m_summary = nullptr;
    QStackedWidget* m_stack = nullptr;
    SlipPreview* m_preview = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QLabel* m_pager = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_print = nullptr;
};

} // namespace Tagsmith
