#pragma once
// The menus of the main window: File (open, import, history, templates,
// export, print, close, quit), Edit (undo, redo, delete), View (the five tabs),
// Label (lines, printer, rows) and Help. Titles and enabled states follow
// the model: they are recomputed whenever a menu is about to show and
// whenever a property they read changes, so shortcuts see them too.
#include "Tagsmith/Models/BenchModel.h"
#include "Import/SpreadsheetTable.h"
#include "Model/FieldKind.h"
#include "Model/LabelTemplate.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <optional>

class QAction;
class QMainWindow;
class QMenu;
class QUndoStack;

namespace Tagsmith {

// The operations the menus and the window call. The model's own are
// filled in by `of`; one left empty makes its command disabled.
struct BenchOperations {
    std::function<void(BenchModel::Output)> output;
    std::function<void(BenchModel::Output)> continueOutput;
    std::function<void()> showProblems;
    std::function<void()> cancelExport;
    std::function<void()> beginSaveAsTemplate;
    std::function<void(const QString&)> saveAsTemplate;
    std::function<void()> updateBaseTemplate;
    std::function<std::optional<VodudAde::LabelTemplate>()> baseTemplate;
    std::function<void(const VodudAde::LabelTemplate&)> deleteTemplate;
    std::function<void(const VodudAde::LabelTemplate&)> chooseTemplate;
    std::function<void(VodudAde::FieldKind)> addField;
    std::function<void(int)> moveField;
    std::function<bool(int)> canMoveField;
    std::function<void()> removeField;
    std::function<void(int)> selectAdjacentField;
    std::function<void()> printAlignmentPage;
    std::function<void()> chooseShippingFile;
    std::function<void(int)> turnShippingLabel; // −1 left, +1 right
    std::function<bool()> canTurnShippingLabel;
    std::function<bool(const VodudAde::SpreadsheetTable&)> canMakePackingSlips;
    std::function<void()> openPrinterSettings;

    static BenchOperations of(BenchModel& model);
};

class BenchCommands : public QObject {
    Q_OBJECT
public:
    // Builds the menu bar of `window`. `undoStack` is the window's.
    BenchCommands(BenchModel& model, BenchOperations operations, QMainWindow* window, QUndoStack* undoStack);

    // Every command by its identifier ("print", "tab.design", "label.removeLine" …).
    QAction* action(const QString& id) const { return m_actions.value(id); }
    QStringList ids() const { return m_order; }
    // Recomputes every title and enabled state from the model.
    void refresh();

    const BenchOperations& operations() const { return m_ops; }

    // What Edit ▸ Delete does on one tab: whether the tab has something
    // selected to delete, and deleting it. A tab's view hands its own in
    // when it goes into the window; on a tab without one the item is off.
    struct Deletion {
        std::function<bool()> available;
        std::function<void()> run;
    };
    void setDeletion(BenchModel::Tab tab, Deletion deletion);
    // Recomputes Edit ▸ Delete alone (a tab's selection changed).
    void refreshDelete();

private:
    QAction* add(QMenu* menu, const QString& id, const QString& title, const QKeySequence& shortcut,
                 std::function<void()> run);
    void removeLine();
    void deleteSelection();
    bool usesSheet() const;

    BenchModel& m_model;
    BenchOperations m_ops;
    QMainWindow* m_window;
    QHash<QString, QAction*> m_actions;
    QStringList m_order;
    QHash<BenchModel::Tab, Deletion> m_deletions;
    QMenu* m_fileMenu = nullptr;
};

} // namespace Tagsmith
