#pragma once
// The Printer box of the Envelopes side panel: which printer envelopes go
// to, how it takes an envelope (the feed) and how far its printing is
// moved (the nudge), stored at once for that printer, and the alignment
// sheet the nudge is judged on.
#include "Envelopes/EnvelopePrinters.h"
#include "Model/LengthUnit.h"

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace Tagsmith {

class EnvelopeModel;

class EnvelopePrinterForm : public QWidget {
    Q_OBJECT
public:
    explicit EnvelopePrinterForm(EnvelopeModel& envelopes, QWidget* parent = nullptr);

    // One press of a nudge button: 1/32 inch, or half a millimetre.
    static double step(VodudAde::LengthUnit unit);
    static QString stepText(VodudAde::LengthUnit unit);
    // The offsets after a press, each kept within one inch either way.
    static std::pair<double, double> nudged(const VodudAde::EnvelopePrinterSetup& setup, double dx, double dy);

    // The current printer's name; empty when there is none.
    QString printerName() const;
    VodudAde::EnvelopePrinterSetup setup() const;
    VodudAde::LengthUnit unit() const;

    // Moves the printing by whole steps (−1, 0 or +1 on each axis).
    void nudge(int stepsX, int stepsY);
    void refresh();

    QLabel* printerLabel() const { return m_printer; }
    QComboBox* feedMenu() const { return m_feed; }
    QLabel* feedDetail() const { return m_detail; }
    QPushButton* upButton() const { return m_up; }
    QPushButton* leftButton() const { return m_left; }
    QPushButton* downButton() const { return m_down; }
    QPushButton* rightButton() const { return m_right; }
    QLabel* summaryLabel() const { return m_summary; }
    QPushButton* resetButton() const { return m_reset; }
    QPushButton* alignmentButton() const { return m_alignment; }

private:
    EnvelopeModel& m_envelopes;
    QLabel* m_printer = nullptr;
    QComboBox* m_feed = nullptr;
    QLabel* m_detail = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_left = nullptr;
    QPushButton* m_down = nullptr;
    QPushButton* m_right = nullptr;
    QLabel* m_summary = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_alignment = nullptr;
};

} // namespace Tagsmith
