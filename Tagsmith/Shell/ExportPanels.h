#pragma once
// The panels that ask where an export goes, and the PNG folder export.
//
// Panels open as a window-modal sheet on the front window, or
// application-modal without one. Tests replace them to answer in code.
#include "Tagsmith/Editor/BenchModel.h"

#include "Batch/ResolvedLabel.h"
#include "Model/LabelTemplate.h"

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
        QString prompt;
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
    std::function<std::optional<QString>(const SavePanel&)> chooseFile;
    // The chosen folder (new folders may be made in the panel); none when cancelled.
    std::function<std::optional<QString>(const FolderPanel&)> chooseFolder;

    static std::optional<QString> fileDialog(const SavePanel& panel);
    // The dialog fileDialog shows: its message stands above the file list.
    static std::unique_ptr<QFileDialog> saveDialog(const SavePanel& panel);
    // Puts `message` in a row of its own above the folder bar and the file
    // list of Qt's own file dialog.
    static void showMessage(QFileDialog& dialog, const QString& message);
    static std::optional<QString> folderDialog(const FolderPanel& panel);
    // An existing file (or folder) to open; none when cancelled.
    static std::optional<QString> openDialog(const OpenPanel& panel);

    // The resolution of PNG exports: the design's when above 300 dpi, else 300.
    static int pngDPI(const VodudAde::LabelTemplate& tmpl);
    // One picture per label into the folder, never replacing a file: a
    // taken name becomes "name 2.png", "name 3.png" … Stops
    // without a message when `progress` answers false, and with the reason
    // at the first picture that cannot be made or written.
    static std::optional<BenchModel::Message> writePNGs(const QString& folder,
                                                        const QList<VodudAde::ResolvedLabel>& labels,
                                                        const VodudAde::LabelTemplate& tmpl, int dpi,
                                                        const QString& baseName,
                                                        const std::function<bool(int)>& progress);
};

// The panels in use (the dialogs unless replaced).
ExportPanels& exportPanels();

} // namespace Tagsmith
