/*
 * Fills a struct of callables with the real dialogs, so callers reach the open, save and ask
 * questions through function members rather than through widgets directly. The open and ask
 * functions build a Qt dialog over the front window and block in exec() until it is answered.
 * Without a widget application both skip the dialog and give the negative answer, an empty
 * optional or false; saving is handed on to the export panels.
 */
#include "Tagsmith/Shipping/ShippingPanels.h"

#include "Tagsmith/Printing/Printing.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace Tagsmith {

ShippingPanels ShippingPanels::dialogs()
{
    ShippingPanels panels;
    panels.open = &ShippingPanels::openDialog;
    panels.save = [](const ExportPanels::SavePanel& panel) { return exportPanels().chooseFile(panel); };
    panels.ask = &ShippingPanels::askWithAlert;
    return panels;
}

std::optional<QString> ShippingPanels::openDialog(const OpenPanel& panel)
{
    // A widget can't be built without a QApplication. With a plain QCoreApplication, or none, the
    // cast gives null and the call ends as if cancelled.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return std::nullopt;
    QFileDialog dialog(PrintEnvironment::frontWindow(), panel.prompt, panel.directory);
    // Qt's own dialog, whose layout can take the message.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (panel.folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(QStringLiteral("PDF documents (*.pdf *.PDF)"));
    }
    dialog.setLabelText(QFileDialog::Accept, panel.prompt);
    // Window modality blocks a parent window, so with no front window to attach to the dialog
    // blocks the whole application instead.
    dialog.setWindowModality(dialog.parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    ExportPanels::showMessage(dialog, panel.message);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

bool ShippingPanels::askWithAlert(const Question& question)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    QMessageBox box(QMessageBox::Warning, question.title, question.title, QMessageBox::NoButton,
                    PrintEnvironment::frontWindow());
    box.setInformativeText(question.text);
    box.setWindowModality(Qt::ApplicationModal);
    // firstCancels swaps the roles, not the order of creation or the default button.
    QPushButton* first = box.addButton(question.first, question.firstCancels ? QMessageBox::RejectRole
                                                                             : QMessageBox::AcceptRole);
    QPushButton* second = box.addButton(question.second, question.firstCancels ? QMessageBox::AcceptRole
                                                                               : QMessageBox::RejectRole);
    box.setDefaultButton(first);
    // Escape goes to whichever button cancels. With firstCancels set that is also the default, so
    // Return and Escape both give the first button.
    box.setEscapeButton(question.firstCancels ? first : second);
    box.exec();
    // True means the first button, not consent: when firstCancels is set, true is the cancelling
    // answer.
    return box.clickedButton() == first;
}

} // namespace Tagsmith
