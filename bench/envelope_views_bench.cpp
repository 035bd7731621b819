// The Envelopes tab with 5,000 addresses: a keystroke in the search as the
// tab takes it (table rows, count line, preview and side panel); the card
// table's rebuild alone; and the preview picture at two pixels per point.
#include "Tagsmith/Envelopes/CardListTable.h"
#include "Tagsmith/Envelopes/EnvelopePreview.h"
#include "Tagsmith/Envelopes/EnvelopesView.h"
#include "Tagsmith/Models/BenchModel.h"
#include "Tagsmith/Models/EnvelopeModel.h"

#include "Envelopes/EnvelopeBook.h"
#include "Envelopes/EnvelopeRenderer.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace Tagsmith;
using namespace VodudAde;

namespace {

constexpr int addressCount = 5000;

// Member order matters here: dir is declared first and so destroyed last, after the bench whose
// support folder and settings file lie inside it.
struct Tab {
    QTemporaryDir dir;
    std::unique_ptr<BenchModel> bench;
    // Points at the model that bench hands out by reference, so Tab does not own it and must not
    // delete it.
    EnvelopeModel* envelopes = nullptr;

    Tab()
    {
        BenchModel::Options options;
        options.supportFolder = dir.path();
        options.settings = std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
        bench = std::make_unique<BenchModel>(options);
        envelopes = dynamic_cast<EnvelopeModel*>(&bench->envelopes());
        EnvelopeBook book;
        static const QStringList cities{"Springfield", "Salem", "Portland", "Austin", "Boston", "Madison"};
        for (int i = 0; i < addressCount; ++i) {
            PostalAddress a = EnvelopeBook::blankAddress();
            a.id = QUuid::createUuid();
            a.name = QStringLiteral("Guest %1 Lee").arg(i);
            a.street = QStringLiteral("%1 Main St").arg(100 + i);
            // Every seventh address has a unit: i = 7 gives "Apt 7" and i = 42 gives "Apt 2".
            a.unit = i % 7 == 0 ? QStringLiteral("Apt %1").arg(i % 40) : QString();
            // Cities go round by index, so Salem, the word typed in searchKeystroke, falls on i =
            // 1, 7, 13 up to 4999, which is 834 of the 5,000.
            a.city = cities[i % cities.size()];
            // "ZZ" is no US state; it lands on i = 0, 50, 100 and so on, 100 addresses in all.
            a.state = i % 50 == 0 ? QStringLiteral("ZZ") : QStringLiteral("IL");
            a.zip = QStringLiteral("%1").arg(60000 + i);
            book.addresses << a;
        }
        // Has to follow the loop, because it marks two addresses by the random ids made there. The
        // year comes from the model, so the marks fall in the year it reports.
        book.cards.setSent(true, {book.addresses[1].id, book.addresses[9].id}, envelopes->year());
        book.design.motif = EnvelopeMotif::holly;
        // The book is handed over once it is complete, so the model takes one change and not one
        // for each address.
        envelopes->setBook(book);
    }
};

// One keystroke after another, as typed: "s", "sa", "sal", "sale", "salem" and back.
void searchKeystroke(benchmark::State& state)
{
    Tab tab;
    EnvelopesView view(*tab.bench, *tab.envelopes);
    view.resize(1240, 780);
    // Neighbouring entries differ by one letter, so each step gives the model a new text and not
    // the one it already has.
    const QStringList typed{"s", "sa", "sal", "sale", "salem", "sale", "sal", "sa", "s", ""};
    qsizetype i = 0;
    for (auto _ : state) {
        tab.envelopes->setSearch(typed[i++ % typed.size()]);
        // Runs inside the timed loop so that work the change leaves in the event queue is counted
        // with its own keystroke.
        QApplication::processEvents();
    }
    state.counters["addresses"] = addressCount;
}

// The table's rows taken again after a change, the search matching all.
void tableRebuild(benchmark::State& state)
{
    Tab tab;
    CardListTable table(*tab.envelopes);
    for (int row = 0; row < 40; ++row) // what a window shows
        benchmark::DoNotOptimize(table.data(table.index(row, CardListTable::address), Qt::DisplayRole));
    for (auto _ : state)
        table.rebuild();
    state.counters["rows"] = table.rowCount();
}

// Calls the renderer directly, with no model or widget. The design, lines and scale are made
// before the loop, so only the drawing is timed.
void previewPicture(benchmark::State& state)
{
    EnvelopeDesign design;
    design.motif = EnvelopeMotif::holly;
    design.boldName = true;
    const QStringList lines{"Ann Lee", "Acme Co", "1600 Pennsylvania Ave NW Apt 12", "Washington, DC 20500"};
    const QStringList from{"Mia and Sam Park", "4 Orchard Lane", "Salem, OR 97301"};
    const double scale = EnvelopePreview::pictureScale(2, design.envelope().width());
    for (auto _ : state) {
        auto image = EnvelopeRenderer::image(lines, from, design, false, scale);
        benchmark::DoNotOptimize(image);
    }
}

} // namespace

BENCHMARK(searchKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(tableRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(previewPicture)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin as it is built; offscreen
    // lets the widgets work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
