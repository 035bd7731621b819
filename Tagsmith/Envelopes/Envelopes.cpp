#include "Tagsmith/Envelopes/Envelopes.h"

#include "Tagsmith/Envelopes/EnvelopeModel.h"
#include "Tagsmith/Envelopes/EnvelopesView.h"
#include "Tagsmith/Shell/BenchCommands.h"
#include "Tagsmith/Shell/ContentView.h"
#include "Tagsmith/Shell/MainWindow.h"

namespace Tagsmith::Envelopes {

void install(MainWindow& window)
{
    BenchModel& model = window.model();
    // A model made for a test without the card list keeps the tab's empty state.
    auto* envelopes = dynamic_cast<EnvelopeModel*>(&model.envelopes());
    if (!envelopes)
        return;
    window.content()->setTabView(BenchModel::Tab::envelopes,
                                 new EnvelopesView(model, *envelopes, [&window](QDialog* dialog) { window.present(dialog); }));

    // Edit ▸ Delete removes the whole selection, as the Delete key on the list does.
    BenchCommands* commands = window.commands();
    commands->setDeletion(BenchModel::Tab::envelopes,
                          {[envelopes] { return !envelopes->selection().isEmpty(); },
                           [envelopes] { envelopes->remove(envelopes->selection()); }});
    QObject::connect(envelopes, &EnvelopeModel::changed, commands, [commands](EnvelopeModel::Property property) {
        if (property == EnvelopeModel::Property::selection)
            commands->refreshDelete();
    });
}

} // namespace Tagsmith::Envelopes
