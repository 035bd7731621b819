#include "Tagsmith/Envelopes/Envelopes.h"

#include "Tagsmith/Envelopes/EnvelopeModel.h"
#include "Tagsmith/Envelopes/EnvelopesView.h"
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
}

} // namespace Tagsmith::Envelopes
