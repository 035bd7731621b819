#pragma once
// The print panel: where a job goes (a print queue, or a PDF file where the
// job allows one) and how (copies, pages, paper, orientation and the
// printer's own options that matter: sides, colour, pages per sheet, page
// order). It fills its printer list from the printer monitor and asks the
// print server about the chosen queue off the window's thread, each
// question with a patience of its own: a silent server leaves the panel
// working and saying so. Every text from the server is shown plain.
#include "Tagsmith/Models/PrintQueue.h"
#include "Tagsmith/Models/Printing.h"

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace Tagsmith {

// What the print server says about one queue, as far as the panel uses it.
struct QueueDetails {
    enum class Answer {
        answered,
        notAnswering, // silent for the whole of its patience, or not there
        unknown,      // it answered, but knows nothing of the queue
    };
    Answer answer = Answer::unknown;
    QString location;
    QString makeAndModel;
    QList<QByteArray> sides;     // the "sides" values the queue takes
    bool colorChoice = false;    // it prints in colour and can be asked for black and white
    QList<int> numberUp;         // pages per sheet it offers
    QList<QByteArray> media;     // the paper it offers, by keyword
};

class PrintPanel : public QDialog {
    Q_OBJECT
public:
    // Asks the server about `queue`; called off the window's thread. The
    // answer is no longer wanted once `cancel` is set.
    using AskQueue =
        std::function<QueueDetails(const QString& queue, const PrintServer& server, const CancelFlag& cancel)>;

    // Starts from `choice`; `askQueue` is for tests (by default the print
    // server is asked).
    PrintPanel(PrintChoice choice, PrintPanelOptions options, QWidget* parent = nullptr, AskQueue askQueue = {});
    ~PrintPanel() override;

    // The job as the panel now chooses it.
    PrintChoice choice() const;
    // Whether the panel waits for an answer about the chosen queue.
    bool asking() const { return m_asking > 0; }

    // The controls, for tests.
    QComboBox* printerBox() const { return m_printer; }
    QLabel* statusLabel() const { return m_status; }
    QLineEdit* pageRangeEdit() const { return m_pageRange; }
    QRadioButton* somePagesButton() const { return m_somePages; }
    QLineEdit* fileEdit() const { return m_file; }
    QPushButton* printButton() const { return m_print; }

    void accept() override;

signals:
    // An answer about the chosen queue arrived, or the queue changed.
    void detailsChanged();

private:
    void fillPrinters();
    void printerChosen();
    void askAbout(const QString& queue);
    void take(quint64 question, const QString& queue, const QueueDetails& details);
    void showDetails();
    void chooseFile();
    bool toFile() const;
    QString queue() const;

    PrintChoice m_base;
    PrintPanelOptions m_options;
    AskQueue m_askQueue;
    QueueDetails m_details;
    QString m_detailsOf; // the queue m_details describe
    quint64 m_question = 0;
    int m_asking = 0;
    std::shared_ptr<CancelFlag> m_cancel;

    QComboBox* m_printer = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_location = nullptr;
    QLabel* m_model = nullptr;
    QLineEdit* m_file = nullptr;
    QPushButton* m_browse = nullptr;
    QSpinBox* m_copies = nullptr;
    QCheckBox* m_collate = nullptr;
    QRadioButton* m_allPages = nullptr;
    QRadioButton* m_somePages = nullptr;
    QLineEdit* m_pageRange = nullptr;
    QComboBox* m_paper = nullptr;
    QComboBox* m_orientation = nullptr;
    QComboBox* m_sides = nullptr;
    QComboBox* m_color = nullptr;
    QComboBox* m_numberUp = nullptr;
    QCheckBox* m_reverse = nullptr;
    QLabel* m_problem = nullptr;
    QPushButton* m_print = nullptr;
};

// Page spans as typed ("1-3, 5"), 1-based, each within 1 … `count`; none
// when the text isn't such a list.
std::optional<QList<std::pair<qint64, qint64>>> parsePageSpans(const QString& text, qint64 count);

} // namespace Tagsmith
