/*
 * Sets up Qt file dialogs from small panel descriptions, runs them and returns the chosen path, or
 * nothing when there is none. Saving and choosing a folder each have a builder that returns a
 * dialog ready to show and a function that runs it, so the dialog can be had without blocking on
 * it; opening does both in one function. The message goes in through showMessage, which rearranges
 * the dialog's grid and so must come after the option that selects Qt's own dialog.
 */
#include "Tagsmith/Kit/ExportPanels.h"

#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

namespace Tagsmith {

// Fills chooseFile and chooseFolder in the order they are declared. openDialog has no such member
// and is called directly.
ExportPanels ExportPanels::dialogs()
{
    return {&ExportPanels::fileDialog, &ExportPanels::folderDialog};
}

std::unique_ptr<QFileDialog> ExportPanels::saveDialog(const SavePanel& panel)
{
    // The suggested name goes in as the starting path, which preselects it. The extension "pdf"
    // gives the filter "PDF (*.pdf)".
    auto dialog = std::make_unique<QFileDialog>(
        Kit::frontWindow(), panel.title, panel.suggestedName,
        QStringLiteral("%1 (*.%2)").arg(panel.extension.toUpper(), panel.extension));
    // Qt's own dialog, whose layout can take the message: a desktop's dialog
    // would drop it, and it holds advice such as printing at actual size.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix gets this one: "sheet" comes back as "sheet.pdf".
    dialog->setDefaultSuffix(panel.extension);
    dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    showMessage(*dialog, panel.message);
    return dialog;
}

void ExportPanels::showMessage(QFileDialog& dialog, const QString& message)
{
    // A dialog without a grid layout makes this null, and the message is then left out without an
    // error.
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!message.isEmpty() && grid) {
        // A row of its own above the folder bar and the file list: move every
        // item one row down, then put the message in the first row.
        struct Placed {
            QLayoutItem* item;
            int row, column, rowSpan, columnSpan;
        };
        QList<Placed> placed;
        // Taking item 0 shifts the others down, so index 0 is the next one each time. The position
        // is read first because it is lost once the item is taken. The grid is emptied before
        // anything goes back, or the loop would meet its own items again.
        while (grid->count() > 0) {
            Placed p{};
            grid->getItemPosition(0, &p.row, &p.column, &p.rowSpan, &p.columnSpan);
            p.item = grid->takeAt(0);
            placed.append(p);
        }
        // Ends as the right edge of the widest row, so the message spans the whole grid: an item
        // at column 1 spanning 2 makes it 3.
        int columns = 1;
        for (const Placed& p : placed) {
            grid->addItem(p.item, p.row + 1, p.column, p.rowSpan, p.columnSpan);
            columns = std::max(columns, p.column + p.columnSpan);
        }
        auto* label = Kit::plainLabel(message, &dialog);
        label->setObjectName(QStringLiteral("panelMessage"));
        label->setWordWrap(true);
        grid->addWidget(label, 0, 0, 1, columns);
    }
}

std::optional<QString> ExportPanels::fileDialog(const SavePanel& panel)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    const auto dialog = saveDialog(panel);
    // exec blocks until the user answers, and the selection is read while the dialog still exists.
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    return dialog->selectedFiles().first();
}

std::unique_ptr<QFileDialog> ExportPanels::folderChooser(const FolderPanel& panel)
{
    auto dialog = std::make_unique<QFileDialog>(Kit::frontWindow(), panel.title);
    dialog->setOption(QFileDialog::DontUseNativeDialog, true); // it can take the message
    dialog->setFileMode(QFileDialog::Directory);
    // Takes effect only in the Directory mode set above.
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setLabelText(QFileDialog::Accept, panel.prompt);
    dialog->setWindowModality(dialog->parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    showMessage(*dialog, panel.message);
    return dialog;
}

std::optional<QString> ExportPanels::folderDialog(const FolderPanel& panel)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    const auto dialog = folderChooser(panel);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    return dialog->selectedFiles().first();
}

std::optional<QString> ExportPanels::openDialog(const OpenPanel& panel)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    QFileDialog dialog(Kit::frontWindow(), panel.title, panel.directory);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true); // it can take the message
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (panel.folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        // Limits the choice to one file that already exists.
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters(panel.filters);
    }
    dialog.setLabelText(QFileDialog::Accept, panel.prompt);
    dialog.setWindowModality(dialog.parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    showMessage(dialog, panel.message);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

} // namespace Tagsmith
