#pragma once
// The sheet where a list of Amazon FNSKU codes is pasted: it reads the text
// when it is pasted and after a pause in typing, shows how many codes it
// found and which lines it could not use, and hands the codes of the text
// as it stands to the model as the spreadsheet.
#include "Tagsmith/Models/BenchModel.h"

#include "Batch/FNSKU.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace Tagsmith {

class FNSKUPasteView : public QDialog {
    Q_OBJECT
public:
    explicit FNSKUPasteView(BenchModel& model, QWidget* parent = nullptr);

    // How many problem sentences the sheet shows.
    static constexpr qsizetype shownProblems = 3;
    // How long typing must pause before the text is read again, in ms.
    static constexpr int typingPause = 300;

    // The first three of `problems`, one a line, and how many more of
    // `count` there are.
    static QString errorText(const QStringList& problems, qsizetype count);
    // Why a paste holding a line longer than a list's was refused, given
    // that line's number in the paste.
    static QString refusalText(qsizetype line);
    // "No FNSKUs yet.", "1 FNSKU", "2 FNSKUs".
    static QString countText(qsizetype count);

    // The last reading of the text, which a pause in typing brings up to date.
    const VodudAde::FNSKU::Pasted& parsed() const { return m_parsed; }
    // How often the text was read.
    int parseCount() const { return m_parseCount; }
    // Reads the text as it stands, then hands over its codes.
    void makeLabels();

    QPlainTextEdit* editor() const { return m_editor; }
    QLabel* problemText() const { return m_problemText; }
    QLabel* count() const { return m_count; }
    QPushButton* makeButton() const { return m_make; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void textChanged();
    void parse();

    BenchModel& m_model;
    VodudAde::FNSKU::Pasted m_parsed;
    int m_parseCount = 0;
    int m_changed = std::numeric_limits<int>::max(); // characters removed and added by the last change
    QTimer* m_pause = nullptr;
    QPlainTextEdit* m_editor = nullptr;
    QWidget* m_problems = nullptr;
    QLabel* m_problemText = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_make = nullptr;
};

} // namespace Tagsmith
