#pragma once
// The panels that ask where an export goes or what to open.
//
// Panels open as a window-modal sheet on the front window, or
// application-modal without one. The shell hands the dialogs to the models;
// tests hand them panels that answer in code.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QFileDialog;

namespace Tagsmith {

struct ExportPanels {
    struct SavePanel {
        QString title;
        QString suggestedName; // with its extension
        QString message;
        QString extension; // the one allowed type: "pdf", "png"
    };
    struct FolderPanel {
        QString title;  // the window's title, a few words
        QString prompt; // the default button
        QString message;
    };
    struct OpenPanel {
        QString title;
        QString message;
        QString prompt;      // the default button
        QString directory;   // where it starts; empty: the dialog's own choice
        QStringList filters; // name filters ("CSV files (*.csv)"); unused for a folder
        bool folder = false; // a folder instead of one file
    };

    // The chosen file; none when cancelled. The panel asks before replacing.
    // Without panels every question is cancelled.
    std::function<std::optional<QString>(const SavePanel&)> chooseFile = [](const SavePanel&) {
        return std::optional<QString>();
    };
    // The chosen folder (new folders may be made in the panel); none when cancelled.
    std::function<std::optional<QString>(const FolderPanel&)> chooseFolder = [](const FolderPanel&) {
        return std::optional<QString>();
    };

    // Qt's file dialogs.
    static ExportPanels dialogs();

    static std::optional<QString> fileDialog(const SavePanel& panel);
    // The dialog fileDialog shows: its message stands above the file list.
    static std::unique_ptr<QFileDialog> saveDialog(const SavePanel& panel);
    // Puts `message` in a row of its own above the folder bar and the file
    // list of Qt's own file dialog.
    static void showMessage(QFileDialog& dialog, const QString& message);
    static std::optional<QString> folderDialog(const FolderPanel& panel);
    // The dialog folderDialog shows: its message stands above the folders.
    static std::unique_ptr<QFileDialog> folderChooser(const FolderPanel& panel);
    // An existing file (or folder) to open; none when cancelled.
    static std::optional<QString> openDialog(const OpenPanel& panel);

};

} // namespace Tagsmith
