// The address rules over 10,000 addresses (tidy, problems, printed lines),
// reading 10,000 addresses from a table, merging 10,000 imported addresses
// into a list of 10,000, and saving and loading a card list of 5,000
// addresses with marks in five years. Each should stay linear.
#include "Addresses/AddressImport.h"
#include "Addresses/AddressTidy.h"
#include "Envelopes/EnvelopeBook.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace VodudAde;

namespace {

const char* const streets[] = {"12 main st apt 4", "500 OAK AVE SUITE 200", "1234 ne 5th st", "PO BOX 12",
                               "77 Elm Street, #3", "9 rue de la paix"};
const char* const cities[] = {"SPRINGFIELD", "boston", "Toronto", "london", "Paris"};
const char* const states[] = {"il", "Massachusetts", "ON", "", "Tex."};
const char* const zips[] = {"627041234", "2134", "M5V 2T6", "sw1a 1aa", "75002"};
const char* const countries[] = {"", "USA", "canada", "uk", "France"};

// The same number gives the same text but a fresh random id, so two lists made from one number
// share no ids. The number in the name keeps addresses distinct, since the other fields together
// repeat every 150.
PostalAddress address(int i)
{
    PostalAddress a;
    a.id = QUuid::createUuid();
    a.name = QStringLiteral("JANE O'NEIL %1").arg(i);
    a.street = QString::fromLatin1(streets[i % 6]);
    a.city = QString::fromLatin1(cities[i % 5]);
    // The state moves on once every five addresses while city, ZIP and country step together, so
    // states often don't fit: number 7 pairs Toronto and canada with Massachusetts.
    a.state = QString::fromLatin1(states[(i / 5) % 5]);
    a.zip = QString::fromLatin1(zips[i % 5]);
    a.country = QString::fromLatin1(countries[i % 5]);
    a.source = QStringLiteral("bench");
    return a;
}

// Numbers run from `offset` up, so two lists overlap in text where their ranges do.
QList<PostalAddress> addresses(int count, int offset = 0)
{
    QList<PostalAddress> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.append(address(i + offset));
    return out;
}

void BM_TidyIssuesLines(benchmark::State& state)
{
    const QList<PostalAddress> list = addresses(int(state.range(0)));
    for (auto _ : state) {
        // Summing the sizes gives every call a used result, so the compiler can't drop the work.
        qsizetype total = 0;
        for (const PostalAddress& a : list) {
            total += AddressTidy::tidy(a).street.size();
            total += AddressTidy::issues(a).size();
            total += AddressTidy::lines(a, false).size();
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetComplexityN(state.range(0));
}
// The sizes are four times apart, so linear work takes about four times as long at the second.
BENCHMARK(BM_TidyIssuesLines)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ImportTable(benchmark::State& state)
{
    QList<QStringList> rows;
    for (int i = 0; i < state.range(0); ++i) {
        const PostalAddress a = address(i);
        // The cells must keep the order of the headers given to the table below.
        rows.append({a.name, a.street, a.city, a.state, a.zip, a.country});
    }
    const SpreadsheetTable table({"Name", "Address", "City", "State", "ZIP", "Country"}, rows, "bench.csv");
    for (auto _ : state)
        benchmark::DoNotOptimize(AddressImport::addresses(table).size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ImportTable)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_Merge(benchmark::State& state)
{
    const int n = int(state.range(0));
    EnvelopeBook listed;
    listed.addresses = addresses(n);
    // Half of the imported addresses are already listed.
    const QList<PostalAddress> imported = addresses(n, n / 2);
    for (auto _ : state) {
        // Merging changes the book, so each pass starts from a copy; otherwise later passes would
        // find every address already listed. The copy is timed too.
        EnvelopeBook book = listed;
        benchmark::DoNotOptimize(book.merge(imported).added);
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_Merge)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_SaveAndLoad(benchmark::State& state)
{
    const int n = int(state.range(0));
    EnvelopeBook book;
    book.addresses = addresses(n);
    for (int year = 2021; year <= 2025; ++year) {
        // Every second address is marked in each year: 5,000 addresses get 2,500 marks a year,
        // 12,500 in all. This happens before the timed loop.
        for (int i = 0; i < n; i += 2)
            book.cards.setSent(true, {book.addresses[i].id}, year);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("Envelopes/card-list.json");
    for (auto _ : state) {
        // Each pass writes the same path and reads it back, so the time covers both directions,
        // disk included.
        if (!book.save(path)) {
            state.SkipWithError("save failed");
            // Reporting the error doesn't leave the loop by itself.
            break;
        }
        benchmark::DoNotOptimize(EnvelopeBook::load(path).addresses.size());
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_SaveAndLoad)->Arg(1250)->Arg(5000)->Unit(benchmark::kMillisecond)->Complexity();

} // namespace

BENCHMARK_MAIN();
