#pragma once
// The panels the converter shows (one label PDF to open, the folder to
// watch, where a converted PDF goes) and the question it asks before
// output. The model holds one set; tests give it their own, answered in code,
// so no window opens.
#include "Tagsmith/Kit/ExportPanels.h"

#include <QString>
#include <functional>
#include <optional>

namespace Tagsmith {

struct ShippingPanels {
    struct OpenPanel {
        QString message;
        QString prompt;    // the default button
        QString directory; // where it starts; empty: the dialog's own choice
        bool folder = false; // a folder instead of one PDF
    };
    // A modal alert with two buttons, the first the default.
    struct Question {
        QString title;
        QString text;
        QString first;
        QString second;
        bool firstCancels = false; // Escape chooses the first button
    };

    // The chosen file or folder; none when cancelled.
    std::function<std::optional<QString>(const OpenPanel&)> open;
    // Where to save; none when cancelled. The panel asks before replacing.
    std::function<std::optional<QString>(const ExportPanels::SavePanel&)> save;
    // True when the first button was chosen.
    std::function<bool(const Question&)> ask;

    // Qt's dialogs as sheets of the front window, else application-modal;
    // saving goes through the export panels in use.
    static ShippingPanels dialogs();
    static std::optional<QString> openDialog(const OpenPanel& panel);
    static bool askWithAlert(const Question& question);
};

} // namespace Tagsmith
