#pragma once
// The sheet where a list of Amazon FNSKU codes is pasted: it reads the text
// on every change, shows how many codes it found and which lines it could
// not use, and hands the codes it shows to the model as the spreadsheet.
#include "Tagsmith/Editor/BenchModel.h"

#include "Batch/FNSKU.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace Tagsmith {

class MainWindow;

class FNSKUPasteView : public QDialog {
    Q_OBJECT
public:
    explicit FNSKUPasteView(BenchModel& model, QWidget* parent = nullptr);

    // Registers the sheet with the main window.
    static void install(MainWindow& window, BenchModel& model);

    // The first three problems, one a line, and how many more there are.
    static QString errorText(const QStringList& problems);
    // "No FNSKUs yet.", "1 FNSKU", "2 FNSKUs".
    static QString countText(qsizetype count);

    const VodudAde::FNSKU::Pasted& parsed() const { return m_parsed; }
    void makeLabels();

    QPlainTextEdit* editor() const { return m_editor; }
    QLabel* problemText() const { return m_problemText; }
    QLabel* count() const { return m_count; }
    QPushButton* makeButton() const { return m_make; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    void textChanged();

    BenchModel& m_model;
    VodudAde::FNSKU::Pasted m_parsed;
    QPlainTextEdit* m_editor = nullptr;
    QWidget* m_problems = nullptr;
    QLabel* m_problemText = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_make = nullptr;
};

} // namespace Tagsmith
