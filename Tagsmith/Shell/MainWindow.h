#pragma once
// The one main window: the content split view, the toolbar (printer badge,
// tab picker, Print History, Save PDF with its menu, Print), the title from
// the current tab, the sheets and alerts the model asks for, the
// spreadsheet importer and files dropped anywhere on the window.
//
// Every sheet and alert follows one model property: setting it presents,
// closing by any means sets it back. Sheets are window-modal dialogs; an
// alert always goes above whatever sheet is open. While a message is being
// told, what the window would open by itself (a sheet, a tab's question,
// the arrival alert) waits until the messages are told, so that nothing
// that came after a message covers it.
#include "Tagsmith/Models/BenchModel.h"
#include "Tagsmith/Shell/BenchCommands.h"

#include <QDialog>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <optional>

class QButtonGroup;
class QMessageBox;
class QPushButton;
class QToolButton;
class QUndoStack;

namespace Tagsmith {

class ContentView;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    enum class Sheet { help, printerSetup, exportProgress, history, fnskuPaste, packingSlips, welcome };
    using SheetFactory = std::function<QDialog*(QWidget* parent)>;

    MainWindow(BenchModel& model, BenchOperations operations, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The title and subtitle the current tab asks for.
    QString titleText() const;
    QString subtitleText() const;
    QString printHelp() const;
    QString saveHelp() const;
    // The barcode-problem alert's title.
    QString problemTitle() const;
    // The words of the alert that offers a label PDF that just arrived.
    static QString offerText(const QString& path);

    // Puts a feature's own sheet in place of the "not available" one.
    void setSheetFactory(Sheet sheet, SheetFactory factory);

    // Opens a dropped or chosen file the way a drop on the current tab does.
    void openDropped(const QList<QUrl>& urls);

    // The welcome check of the first show: waits 0.6 s unless "welcomeSeen".
    void scheduleWelcome();

    QUndoStack* undoStack() const { return m_undoStack; }
    BenchModel& model() const { return m_model; }
    ContentView* content() const { return m_content; }
    BenchCommands* commands() const { return m_commands; }
    QDialog* sheet(Sheet sheet) const { return m_sheets.value(sheet); }
    // The topmost sheet or alert (the parent of the next alert).
    QWidget* topmost() const;
    // Shows a tab's own sheet or alert, window-modal above whatever is open,
    // so that later messages still go above it; one presented while a
    // message is told comes after the messages. The caller follows its
    // closing; the window only keeps it in its stack.
    void present(QDialog* dialog);
    QMessageBox* alert(const QString& name) const;
    QButtonGroup* tabPicker() const { return m_tabPicker; }
    QPushButton* printButton() const { return m_print; }
    QToolButton* saveButton() const { return m_save; }
    QToolButton* historyButton() const { return m_history; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildToolbar();
    void modelChanged(BenchModel::Property property);
    void refreshTitle();
    void refreshToolbar();
    void syncSheet(Sheet sheet);
    void syncSheets();
    bool sheetWanted(Sheet sheet) const;
    void sheetClosed(Sheet sheet);
    QDialog* makeSheet(Sheet sheet);
    void syncMessage();
    void showMessage(const BenchModel::Message& message);
    // Opens what waited for the messages to be told.
    void messagesTold();
    void syncProblems();
    void syncDelete();
    void syncTemplateName();
    void syncImporter();
    void syncOffer();
    QMessageBox* presentAlert(const QString& name, const QString& title, const QString& text);

    BenchModel& m_model;
    BenchOperations m_ops;
    QUndoStack* m_undoStack = nullptr;
    ContentView* m_content = nullptr;
    BenchCommands* m_commands = nullptr;
    QButtonGroup* m_tabPicker = nullptr;
    QToolButton* m_history = nullptr;
    QToolButton* m_save = nullptr;
    QAction* m_savePNG = nullptr;
    QPushButton* m_print = nullptr;
    QHash<Sheet, SheetFactory> m_factories;
    QHash<Sheet, QPointer<QDialog>> m_sheets;
    QList<QPointer<QWidget>> m_stack; // open sheets and alerts, oldest first
    QHash<QString, QPointer<QMessageBox>> m_alerts;
    // The message the alert shows, and those posted since, in order.
    std::optional<BenchModel::Message> m_showing;
    QList<BenchModel::Message> m_waiting;
    // Tabs' sheets and alerts presented while a message was told, in order.
    QList<QPointer<QDialog>> m_held;
    QPointer<QDialog> m_namePrompt;
    QPointer<QDialog> m_importer;
    bool m_shown = false;
};

} // namespace Tagsmith
