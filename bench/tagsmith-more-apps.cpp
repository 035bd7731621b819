// The catalogue's feed rules and daily check on the command line.
//
//   tagsmith-more-apps --hosts MAKER,STORE,PAY --validate FILE
//   tagsmith-more-apps --hosts MAKER,STORE,PAY --refresh BASE_URL --cache DIR [--ca PEM] [--now SECONDS]
//
// --validate prints "valid N" or the refusal ("tooLarge", "notJSON",
// "schema N", "count N", "invalid: TEXT", exit status 1). --refresh runs one
// daily check of BASE_URL/mac/more-apps-2.json, then …/more-apps.json, and
// prints "fetched N", "not due" or "absent". --now counts seconds from 2001.
#include "Core/Files.h"
#include "MoreAppsKit/MoreAppsLoader.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QSslCertificate>
#include <cstdio>

using namespace MoreAppsKit;

// Prints the line and hands back the status, so a caller can report and leave main in one return.
// Refusals go to standard output too, where a calling script reads them like any other result.
static int say(const QString& line, int status)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    return status;
}

// Both modes need --hosts. --validate is looked at first and returns, so it wins when --refresh is
// given as well, and it never touches the network.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("hosts"), QStringLiteral("The maker's host, the store's host, the payment domain."), QStringLiteral("LIST")});
    parser.addOption({QStringLiteral("validate"), QStringLiteral("Check one feed file."), QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("refresh"), QStringLiteral("Run the daily check against this site."), QStringLiteral("BASE_URL")});
    parser.addOption({QStringLiteral("cache"), QStringLiteral("The cache folder."), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("ca"), QStringLiteral("Trust only this certificate (PEM)."), QStringLiteral("PEM")});
    parser.addOption({QStringLiteral("now"), QStringLiteral("The clock, in seconds since 2001."), QStringLiteral("SECONDS")});
    parser.addHelpOption();
    // process() deals with --help and unknown options itself and exits, so the code below sees
    // only options that parsed.
    parser.process(app);

    // A missing --hosts gives one empty part, so it is refused here as well.
    const QStringList parts = parser.value(QStringLiteral("hosts")).split(u',');
    if (parts.size() != 3)
        return say(QStringLiteral("refused: --hosts takes MAKER,STORE,PAY"), 1);
    // Host names don't depend on case, so they are lowered once here. The order is that of the
    // option: maker, store, payment.
    const MoreAppsHosts hosts{parts[0].toLower(), parts[1].toLower(), parts[2].toLower()};

    if (parser.isSet(QStringLiteral("validate"))) {
        // The extra byte lets a file just over the limit reach the validator, which can then give
        // its own refusal for size.
        const auto data = VodudAde::Files::read(parser.value(QStringLiteral("validate")), MoreAppsValidator::maxBytes + 1);
        if (!data)
            return say(QStringLiteral("refused: ") + data.error().message, 1);
        const auto feed = MoreAppsValidator::decode(*data, MoreAppsValidator::maxAppsV2, hosts);
        return feed ? say(QStringLiteral("valid %1").arg(feed->apps.size()), 0) : say(feed.error().describe(), 1);
    }

    if (!parser.isSet(QStringLiteral("refresh")) || !parser.isSet(QStringLiteral("cache")))
        return say(QStringLiteral("refused: give --validate FILE or --refresh BASE_URL --cache DIR"), 1);
    QDateTime now = QDateTime::currentDateTimeUtc();
    if (parser.isSet(QStringLiteral("now"))) {
        bool ok = false;
        const double seconds = parser.value(QStringLiteral("now")).toDouble(&ok);
        if (!ok)
            return say(QStringLiteral("refused: --now takes seconds"), 1);
        // The loader's clock below captures this value by copy, so time stands still for the whole
        // run and --now makes the daily check repeatable.
        now = VodudAde::Files::dateFromSecondsSince2001(seconds);
    }
    // Stays empty without --ca. With it, setCaCertificates replaces the default list instead of
    // adding to it, so the system's own authorities no longer count.
    std::optional<QSslConfiguration> ssl;
    if (parser.isSet(QStringLiteral("ca"))) {
        const auto certificates = QSslCertificate::fromPath(parser.value(QStringLiteral("ca")));
        if (certificates.isEmpty())
            return say(QStringLiteral("refused: no certificate in the --ca file"), 1);
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setCaCertificates(certificates);
        ssl = configuration;
    }
    QString base = parser.value(QStringLiteral("refresh"));
    // Removes every trailing slash, since the paths added below start with one.
    while (base.endsWith(u'/'))
        base.chop(1);
    // Declared before the loader because the transport holds a pointer to it; locals are destroyed
    // in reverse order, so it outlives the loader.
    QNetworkAccessManager network;
    const MoreAppsLoader loader({{QUrl(base + QStringLiteral("/mac/more-apps-2.json")), MoreAppsValidator::maxAppsV2},
                                    {QUrl(base + QStringLiteral("/mac/more-apps.json")), MoreAppsValidator::maxApps}},
        parser.value(QStringLiteral("cache")), [] { return std::nullopt; }, [now] { return now; },
        MoreAppsLoader::networkTransport(&network, ssl), hosts);
    // Has to be settled before the event loop starts, because only the callback below ends that
    // loop.
    if (!loader.isDue())
        return say(QStringLiteral("not due"), 0);
    int status = 0;
    // Capturing status by reference works because main stays in exec() until the callback has run.
    // exit() acts only on a running loop, so the answer must arrive after exec() has started. Both
    // "fetched" and "absent" end with status 0.
    loader.refreshIfDue([&status](std::optional<MoreAppsFeed> feed) {
        say(feed ? QStringLiteral("fetched %1").arg(feed->apps.size()) : QStringLiteral("absent"), 0);
        QCoreApplication::exit(status);
    });
    return app.exec();
}
