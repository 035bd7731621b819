// The catalogue: decoding the largest feed, and filling a list from the cache.
#include "Core/Files.h"
#include "MoreAppsKit/MoreAppsList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace MoreAppsKit;

static const MoreAppsHosts hosts{"corvane.example", "apps.store.example", "pay.example"};

// 200 entries with long details and a Spanish override each, padded near 256 KiB.
static QByteArray largestFeed()
{
    QJsonArray apps;
    for (int i = 0; i < 200; ++i)
        apps.append(QJsonObject{{"id", QStringLiteral("app-%1").arg(i)}, {"name", QStringLiteral("Shelfwise %1").arg(i)},
            {"detail", QString(118, u'd')}, {"symbol", "books.vertical"}, {"tint", "teal"},
            {"url", QStringLiteral("https://corvane.example/apps/app-%1").arg(i)},
            {"bundleId", QStringLiteral("com.example.app-%1").arg(i)},
            {"localized", QJsonObject{{"es", QJsonObject{{"name", "Estantes"}, {"detail", QString(118, u'e')}}}}}});
    QByteArray data = QJsonDocument(QJsonObject{{"schema", 1}, {"apps", apps}}).toJson(QJsonDocument::Indented);
    // Takes off the closing brace and line break, so that the padding goes inside the outer
    // object, where JSON allows blanks.
    data.chop(2);
    // With n bytes left after the chop, maxBytes - n - 2 spaces and the two closing bytes bring
    // the feed to exactly maxBytes. The entries themselves must therefore stay below that limit.
    data += QByteArray(MoreAppsValidator::maxBytes - data.size() - 2, ' ') + "}\n";
    return data;
}

static void DecodeLargestFeed(benchmark::State& state)
{
    const QByteArray data = largestFeed();
    for (auto _ : state) {
        auto feed = MoreAppsValidator::decode(data, MoreAppsValidator::maxAppsV2, hosts);
        if (!feed)
            state.SkipWithError(qPrintable(feed.error().describe()));
        benchmark::DoNotOptimize(feed);
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(DecodeLargestFeed)->Unit(benchmark::kMillisecond);

static void FillListFromCache(benchmark::State& state)
{
    QTemporaryDir dir;
    // The cache file must be in place before a list is made, and its folder is the one given to
    // the loader.
    VodudAde::Files::writeAtomically(dir.filePath("more-apps.json"), largestFeed());
    // The request callback answers at once with nothing, so no network is involved and the feed
    // can only come from the file.
    const MoreAppsLoader loader({}, dir.path(), [] { return std::nullopt; }, [] { return QDateTime::currentDateTimeUtc(); },
        [](const MoreAppsRequest&, auto done) { done(std::nullopt); }, hosts);
    const MoreAppsConfig config = MoreAppsConfig::make("tagsmith", std::nullopt, true, std::nullopt, false);
    for (auto _ : state) {
        // Made anew in each iteration, so the time covers building the list and destroying it.
        MoreAppsList list(config, loader, false);
        // Guards the figure: a list filled from elsewhere would be timing something other than the
        // cache.
        if (list.source() != MoreAppsSource::cache)
            state.SkipWithError("the cache was not used");
        benchmark::DoNotOptimize(list.apps().size());
    }
}
BENCHMARK(FillListFromCache)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
