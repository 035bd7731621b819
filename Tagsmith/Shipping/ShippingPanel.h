#pragma once
// The side panel of the PDF to 4×6 tab, 340 pt wide: how many labels were
// found and where the label is on the page; the selected label as it will
// print, its turn buttons, Start Over and its barcode check; what follows
// each label; label size, sharpness and the printer; the watched folder;
// and the Save PDF and Print buttons. Every value is read from the models
// and every control calls one of their operations.
#include "Tagsmith/Kit/AccessibleItems.h"
#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"

#include "Output/ShippingOptions.h"
#include "Shipping/ConversionCheck.h"

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace Tagsmith {

class BenchModel;
class ConvertedPreview;
class PrinterStatusView;
class ShippingModel;
class WatchControls;

// The line under the turn buttons: whether the label's barcodes still read,
// and what the label pages as they print show wrong with this one.
class CheckLine : public Kit::SymbolText {
    Q_OBJECT
public:
    explicit CheckLine(QWidget* parent = nullptr);
    struct Look {
        QString symbol;
        QString text;
        QColor color;
    };
    // The symbol, words and colour for a check, none while it runs; `faults`
    // are the sentences of what the printed pages show wrong with the label.
    static Look look(const std::optional<VodudAde::ConversionCheck>& check, const QStringList& faults,
                     const QPalette& palette);
    void setCheck(const std::optional<VodudAde::ConversionCheck>& check, const QStringList& faults = {});
};

class ShippingPanel : public Kit::Column {
    Q_OBJECT
public:
    ShippingPanel(BenchModel& model, ShippingModel& shipping, QWidget* parent = nullptr);

    static constexpr int panelWidth = 340;
    // "1 label on 2 pages", "Looking…" while scanning.
    static QString foundText(bool scanning, int labels, int pages);
    // "Print…" for fewer than two labels, else "Print 3 Labels…".
    static QString printTitle(int labels);

    QLabel* found() const { return m_found; }
    QComboBox* layoutPicker() const { return m_preset; }
    QPushButton* openAnother() const { return m_openAnother; }
    Kit::Section* labelSection() const { return m_labelSection; }
    ConvertedPreview* preview() const { return m_preview; }
    QPushButton* leftButton() const { return m_left; }
    QPushButton* rightButton() const { return m_right; }
    QPushButton* startOver() const { return m_startOver; }
    CheckLine* checkLine() const { return m_check; }
    QLabel* rememberedNote() const { return m_remembered; }
    QCheckBox* packingSlip() const { return m_slips; }
    QLabel* noSlipNote() const { return m_noSlip; }
    QComboBox* stickerPicker() const { return m_sticker; }
    QComboBox* sizePicker() const { return m_size; }
    QComboBox* sharpnessPicker() const { return m_dpi; }
    QCheckBox* sideways() const { return m_rotate; }
    PrinterStatusView* printerStatus() const { return m_status; }
    WatchControls* watchControls() const { return m_watch; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* printButton() const { return m_print; }
    void refresh();
    // The check line alone: checks end one label at a time.
    void refreshCheck();

private:
    void build();
    void editOptions(const std::function<void(VodudAde::ShippingOptions&)>& change);
    void refreshStickers();

    BenchModel& m_model;
    ShippingModel& m_shipping;
    QLabel* m_found = nullptr;
    QComboBox* m_preset = nullptr;
    QPushButton* m_openAnother = nullptr;
    Kit::Section* m_labelSection = nullptr;
    ConvertedPreview* m_preview = nullptr;
    QPushButton* m_left = nullptr;
    QPushButton* m_right = nullptr;
    QPushButton* m_startOver = nullptr;
    CheckLine* m_check = nullptr;
    QLabel* m_remembered = nullptr;
    QCheckBox* m_slips = nullptr;
    QLabel* m_noSlip = nullptr;
    QComboBox* m_sticker = nullptr;
    QComboBox* m_size = nullptr;
    QComboBox* m_dpi = nullptr;
    QCheckBox* m_rotate = nullptr;
    PrinterStatusView* m_status = nullptr;
    WatchControls* m_watch = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_print = nullptr;
};

} // namespace Tagsmith
