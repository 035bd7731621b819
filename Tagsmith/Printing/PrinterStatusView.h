#pragma once
// Two small views of the printer monitor: the toolbar badge (a coloured dot
// and the printer's name) and the fuller status view (an icon, two lines
// and a button to the system's printer settings). Both redraw by themselves
// whenever the monitor's state changes.
#include "Tagsmith/Models/PrinterMonitor.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace Tagsmith {

// Opens the desktop's printer settings (the first of the known settings
// tools that is installed, else the local print server's web page).
// Nothing happens when none can be opened.
void openPrintersAndScanners();

class PrinterBadge : public QAbstractButton {
    Q_OBJECT
public:
    PrinterBadge(PrinterMonitor& monitor, std::function<void()> open, QWidget* parent = nullptr);

    // The one-line text and the hover help for the monitor's status; the
    // help of a ready queue says so when it refuses jobs or is paused.
    static QString statusText(const VodudAde::PrinterStatus& status);
    static QString statusHelp(const VodudAde::PrinterStatus& status,
                              const std::optional<PrinterMonitor::Printer>& current = std::nullopt);
    // Orange instead of green: no ready printer, or one that won't print now.
    bool needsAttention() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();
    PrinterMonitor& m_monitor;
};

class PrinterStatusView : public QWidget {
    Q_OBJECT
public:
    // Without `openSetup` the setup button is left out.
    PrinterStatusView(PrinterMonitor& monitor, std::function<void()> openSetup = {}, QWidget* parent = nullptr);

    // Describes `printer` in place of the monitor's chosen printer; none
    // goes back to the chosen one.
    void setPrinter(const std::optional<QString>& printer);

    QLabel* firstLine() const { return m_first; }
    QLabel* secondLine() const { return m_second; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    // Shows the first line wrapped at the label's width, a word too long
    // for it (a queue name has no spaces) cut in its middle.
    void fitFirstLine();
    PrinterMonitor& m_monitor;
    std::function<void()> m_openSetup;
    std::optional<QString> m_printer;
    QString m_firstText;
    QLabel* m_icon = nullptr;
    QLabel* m_first = nullptr;
    QLabel* m_second = nullptr;
    QPushButton* m_openSettings = nullptr;
    QPushButton* m_setup = nullptr;
};

} // namespace Tagsmith
