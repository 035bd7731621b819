/*
 * Supplies the converter's panels from real Qt dialogs. dialogs() fills the three functions;
 * saving is the export panels' own, opening is a request passed on to them, and a question becomes
 * a message box.
 */
#include "Tagsmith/Models/ShippingPanels.h"

#include "Tagsmith/Kit/Controls.h"
#include "Tagsmith/Kit/Style.h"
#include "Tagsmith/Models/Printing.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace Tagsmith {

ShippingPanels ShippingPanels::dialogs()
{
    ShippingPanels panels;
    panels.open = &ShippingPanels::openDialog;
    panels.save = &ExportPanels::fileDialog;
    panels.ask = &ShippingPanels::askWithAlert;
    return panels;
}

std::optional<QString> ShippingPanels::openDialog(const OpenPanel& panel)
{
    return ExportPanels::openDialog({.title = panel.prompt,
                                     .message = panel.message,
                                     .prompt = panel.prompt,
                                     .directory = panel.directory,
                                     .filters = {QStringLiteral("PDF documents (*.pdf *.PDF)")},
                                     .folder = panel.folder});
}

bool ShippingPanels::askWithAlert(const Question& question)
{
    // Widgets need a QApplication; making a message box under a plain QCoreApplication would abort
    // the program.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    QMessageBox box(QMessageBox::Warning, question.title, question.title, QMessageBox::NoButton,
                    Kit::frontWindow());
    box.setInformativeText(question.text);
    Kit::keepPlain(&box);
    box.setWindowModality(Qt::ApplicationModal);
    // The roles follow what a button does, not its place, so a first button that cancels gets the
    // reject role.
    QPushButton* first = box.addButton(question.first, question.firstCancels ? QMessageBox::RejectRole
                                                                             : QMessageBox::AcceptRole);
    QPushButton* second = box.addButton(question.second, question.firstCancels ? QMessageBox::AcceptRole
                                                                               : QMessageBox::RejectRole);
    box.setDefaultButton(first);
    // When the first button cancels, Return and Escape both land on it, and going on takes a
    // deliberate choice of the second.
    box.setEscapeButton(question.firstCancels ? first : second);
    box.exec();
    return box.clickedButton() == first;
}

} // namespace Tagsmith
