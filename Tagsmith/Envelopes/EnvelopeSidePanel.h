#pragma once
// The right column of the Envelopes tab: the preview, the output buttons
// (print, save as PDF, back flaps, address labels) and the Envelope,
// Address and Printer boxes.
#include <QScrollArea>

class QAction;
class QGroupBox;
class QPushButton;
class QToolButton;

namespace Tagsmith {

class AddressEditor;
class BenchModel;
class EnvelopeDesignForm;
class EnvelopeModel;
class EnvelopePreview;
class EnvelopePrinterForm;

class EnvelopeSidePanel : public QScrollArea {
    Q_OBJECT
public:
    EnvelopeSidePanel(BenchModel& bench, EnvelopeModel& envelopes, QWidget* parent = nullptr);

    // "Print 1 Envelope…", "Print 12 Envelopes…".
    static QString printTitle(qsizetype count);
    // "Print 3 Back Flaps…": no singular.
    static QString backFlapsTitle(qsizetype count);
    static QString printHelp(bool selection);

    // Turns the envelopes the buttons act on into labels of a built-in template.
    void makeAddressLabels(const QString& builtInName);
    void refresh();

    EnvelopePreview* preview() const { return m_preview; }
    QPushButton* printButton() const { return m_print; }
    QToolButton* saveButton() const { return m_save; }
    QAction* saveEnvelopesAction() const { return m_saveEnvelopes; }
    QAction* saveBackFlapsAction() const { return m_saveBackFlaps; }
    QPushButton* backFlapsButton() const { return m_backFlaps; }
    QToolButton* labelsButton() const { return m_labels; }
    QGroupBox* envelopeBox() const { return m_envelopeBox; }
    QGroupBox* addressBox() const { return m_addressBox; }
    QGroupBox* printerBox() const { return m_printerBox; }
    EnvelopeDesignForm* designForm() const { return m_design; }
    AddressEditor* addressEditor() const { return m_address; }
    EnvelopePrinterForm* printerForm() const { return m_printer; }

private:
    BenchModel& m_bench;
    EnvelopeModel& m_envelopes;
    EnvelopePreview* m_preview = nullptr;
    QPushButton* m_print = nullptr;
    QToolButton* m_save = nullptr;
    QAction* m_saveEnvelopes = nullptr;
    QAction* m_saveBackFlaps = nullptr;
    QPushButton* m_backFlaps = nullptr;
    QToolButton* m_labels = nullptr;
    QGroupBox* m_envelopeBox = nullptr;
    QGroupBox* m_addressBox = nullptr;
    QGroupBox* m_printerBox = nullptr;
    EnvelopeDesignForm* m_design = nullptr;
    AddressEditor* m_address = nullptr;
    EnvelopePrinterForm* m_printer = nullptr;
};

} // namespace Tagsmith
