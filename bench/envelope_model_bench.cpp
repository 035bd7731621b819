// The envelope model over a large card list: the visible list, the targets
// and the current address of 5,000 addresses with a search and a filter
// (views read them on every change: well under 5 ms together); marking
// 5,000 addresses sent at once; merging 10,000
// imported addresses as one import; and reading a 5,000-card vCard file
// into groups and addresses.
#include "Tagsmith/Models/BenchModel.h"
#include "Tagsmith/Models/ContactsImport.h"
#include "Tagsmith/Models/EnvelopeModel.h"

#include "Addresses/VCard.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Tagsmith;
using namespace VodudAde;

namespace {

// A bench model on its own temporary folder. Members are destroyed in reverse order, so the
// folder, declared first, is still there while the bench model shuts down.
struct Model {
    QTemporaryDir dir;
    std::unique_ptr<BenchModel> bench;
    EnvelopeModel* envelopes = nullptr;
    Model()
    {
        BenchModel::Options options;
        options.supportFolder = dir.path();
        // An INI file in the temporary folder keeps the run away from the user's own settings.
        options.settings = std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
        // An empty set of queues stands in for the system's printers, so results don't depend on
        // what is installed.
        options.printerSource = [] { return PrinterQueues{}; };
        bench = std::make_unique<BenchModel>(options);
        // The pointer is borrowed from the bench model and valid only as long as it lives. The
        // reference cast throws if the object has another type.
        envelopes = &dynamic_cast<EnvelopeModel&>(bench->envelopes());
    }
};

// `accented`: names beyond ASCII, which the search lower-cases on every read.
PostalAddress address(int i, bool accented = false)
{
    PostalAddress a = EnvelopeBook::blankAddress();
    a.name = (accented ? QStringLiteral("Gäst %1 Müller") : QStringLiteral("Guest %1 Miller")).arg(i);
    a.street = QStringLiteral("%1 Bay Road").arg(i);
    a.unit = QStringLiteral("Apt %1").arg(i % 40);
    // Every third address is in Portland, which gives the search in visibleList something to find
    // and something to reject.
    a.city = i % 3 == 0 ? QStringLiteral("Portland") : QStringLiteral("Springfield");
    a.state = QStringLiteral("OR");
    // The last three digits are padded and repeat after 1,000 addresses: 7 and 1007 both give
    // 97007.
    a.zip = QStringLiteral("97%1").arg(i % 1000, 3, 10, QChar(u'0'));
    a.source = QStringLiteral("guests.csv");
    return a;
}

// The first argument is the number of addresses, the second chooses accented names. At least ten
// addresses are needed, because the selection uses index 9.
void visibleList(benchmark::State& state)
{
    Model model;
    EnvelopeBook book;
    for (int i = 0; i < state.range(0); ++i)
        book.addresses.append(address(i, state.range(1) != 0));
    QList<QUuid> half;
    for (int i = 0; i < state.range(0); i += 2)
        half.append(book.addresses[i].id);
    // Even indexes are marked sent, for the year the model reports. That leaves the odd ones for
    // the filter, and of those the multiples of three are in Portland: 3, 9, 15 and so on, 833 of
    // 5,000. The two selected below belong to this group.
    book.cards.setSent(true, half, model.envelopes->year());
    model.envelopes->setBook(book);
    model.envelopes->setFilter(CardList::Filter::notSent);
    model.envelopes->setSearch(QStringLiteral("  portland "));
    model.envelopes->setSelection({book.addresses[3].id, book.addresses[9].id});
    // Nothing changes between iterations, so this times repeated reads of a settled model.
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.envelopes->visibleAddresses());
        benchmark::DoNotOptimize(model.envelopes->targets());
        benchmark::DoNotOptimize(model.envelopes->currentAddress());
    }
}

// "Mark as Sent" on every address of a large list (one change of the book).
void markAllSent(benchmark::State& state)
{
    Model model;
    EnvelopeBook book;
    QList<QUuid> ids;
    for (int i = 0; i < state.range(0); ++i) {
        book.addresses.append(address(i));
        ids.append(book.addresses.last().id);
    }
    model.envelopes->setBook(book);
    for (auto _ : state) {
        model.envelopes->setSent(true, ids);
        state.PauseTiming();
        // Puts the unmarked book back outside the timing. Without it, later iterations would mark
        // addresses that were already sent.
        model.envelopes->setBook(book);
        state.ResumeTiming();
    }
}

void mergeImport(benchmark::State& state)
{
    QList<PostalAddress> imported;
    for (int i = 0; i < state.range(0); ++i)
        imported.append(address(i));
    for (auto _ : state) {
        state.PauseTiming();
        // A new model for each iteration, so the merge doesn't meet the addresses added by the one
        // before. Building it is left out of the time.
        Model model;
        state.ResumeTiming();
        model.envelopes->merge(imported, QStringLiteral("“guests.csv”"));
        benchmark::DoNotOptimize(model.envelopes->book().addresses.size());
    }
}

void readContacts(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("contacts.vcf");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // The first arg fills each %1 and the second each %2: card 27 is Guest 27 in Group 7 and
    // Family, at Apt 7. Cards carry a work address before the home one, so a reader has two to
    // deal with. The 20 numbered groups share the cards evenly.
    for (int i = 0; i < state.range(0); ++i)
        file.write(QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:guest-%1\r\nFN:Guest %1 Miller\r\n"
                                  "N:Miller;Guest %1;;;\r\nCATEGORIES:Group %2,Family\r\n"
                                  "EMAIL;TYPE=home:guest%1@example.org\r\n"
                                  "ADR;TYPE=work:;;%1 Work Way;Salem;OR;97301;USA\r\n"
                                  "ADR;TYPE=home:;Apt %2;%1 Bay Road;Portland;OR;97201;USA\r\nEND:VCARD\r\n")
                       .arg(i)
                       .arg(i % 20)
                       .toUtf8());
    // Closing flushes the buffered cards to disk; the import opens the file by its path and would
    // otherwise miss the end.
    file.close();
    for (auto _ : state) {
        // Both calls take the path, so an iteration covers listing the groups and then collecting
        // the addresses for everyone.
        const auto groups = ContactsImport::groups(path);
        const auto all = ContactsImport::addresses(path, ContactsImport::everyone());
        benchmark::DoNotOptimize(groups->size() + all->size());
    }
}

} // namespace

// The second run differs only in its accented names, so the gap between the two is the cost of
// text beyond ASCII.
BENCHMARK(visibleList)->Args({5000, 0})->Args({5000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(markAllSent)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(mergeImport)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(readContacts)->Arg(5000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Set before the application is constructed, so the benchmarks run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
