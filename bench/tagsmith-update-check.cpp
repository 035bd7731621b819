// Runs one update check the way "Check for Updates…" does, on the command
// line: reads and verifies the signed feed and, with --download, saves the
// checked archive into DIR.
//
//   tagsmith-update-check --feed URL --key BASE64 --current VERSION [--ca PEM] [--download DIR]
//
// Prints "offer VERSION", "none" or "saved PATH"; "failed: …" or
// "refused: …" with exit status 1.
#include "UpdateBannerKit/Service/SoftwareUpdater.h"
#include "UpdateBannerKit/Service/UpdateFeed.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <cstdio>

using namespace UpdateBannerKit;

namespace {

// Runs a single update check and turns the updater's callbacks into printed lines and an exit
// status. main fills an UpdaterSetup from the options, gives it to a SoftwareUpdater together with
// a CommandLineDriver, asks for a check and waits in the event loop. The driver ends that loop
// through finish once there is an outcome: an offer it won't download, no update, a failure or a
// saved archive. Problems found before the loop starts go through refuse, whose 1 is returned from
// main directly. Output is flushed line by line, so a reader on a pipe sees it at once.
void print(const QString& line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

// Stands in for the user: an offer is accepted only for a download, permission is declined and
// progress is ignored. A callback that is the last of a check must reach finish, or app.exec()
// keeps waiting.
class CommandLineDriver : public UpdateUserDriver {
public:
    bool download = false;
    int status = 0;

    // The code becomes the return value of app.exec(), which main passes on as the exit status.
    // QCoreApplication::exit() acts only on a running event loop.
    void finish(int code)
    {
        status = code;
        QCoreApplication::exit(code);
    }
    void updateFound(const UpdateItem& item, const UpdateState&, ReplyFunction reply) override
    {
        print(QStringLiteral("offer %1").arg(item.version.toString()));
        // An offer that has no package is only reported, even with --download. After the install
        // reply the loop goes on, and a later callback such as readyToInstall or updaterFailed
        // ends it.
        if (download && item.package) {
            reply(UpdateReply::install);
            return;
        }
        reply(UpdateReply::dismiss);
        finish(0);
    }
    void bringUpdateToFront() override {}
    void updateInstallationDismissed() override {}
    void askPermission(std::function<void(bool)> reply) override { reply(false); }
    void userCheckStarted(Cancellation) override {}
    void releaseNotesLoaded(const QByteArray&) override {}
    void releaseNotesFailed(const QString&) override {}
    void noUpdateFound(const QString&, Acknowledgement) override
    {
        print(QStringLiteral("none"));
        finish(0);
    }
    void updaterFailed(const QString& error, Acknowledgement) override
    {
        print(QStringLiteral("failed: %1").arg(error));
        finish(1);
    }
    void downloadStarted(Cancellation) override {}
    void downloadSizeKnown(quint64) override {}
    void downloadProgressed(quint64) override {}
    void extractionStarted() override {}
    void extractionProgressed(double) override {}
    // Answers dismiss rather than install, so the run stops at the saved archive.
    void readyToInstall(const QString& path, ReplyFunction reply) override
    {
        print(QStringLiteral("saved %1").arg(path));
        reply(UpdateReply::dismiss);
        finish(0);
    }
    void installing(bool, Acknowledgement ack) override { ack(); }
    void updateInstalled(bool, Acknowledgement ack) override { ack(); }
};

int refuse(const QString& why)
{
    print(QStringLiteral("refused: %1").arg(why));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Tagsmith"));
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("feed"), QStringLiteral("The feed's https address."), QStringLiteral("URL")});
    parser.addOption({QStringLiteral("key"), QStringLiteral("The Ed25519 public key, base64."), QStringLiteral("BASE64")});
    parser.addOption({QStringLiteral("current"), QStringLiteral("The running version."), QStringLiteral("VERSION")});
    parser.addOption({QStringLiteral("ca"), QStringLiteral("Trust only this certificate (PEM)."), QStringLiteral("PEM")});
    parser.addOption({QStringLiteral("download"), QStringLiteral("Save the offered archive here."), QStringLiteral("DIR")});
    parser.addHelpOption();
    parser.process(app);

    const auto current = UpdateFeed::parseVersion(parser.value(QStringLiteral("current")));
    if (!current)
        return refuse(QStringLiteral("--current must be dotted numbers"));

    // Nothing of the user's is read or written: settings and cache are temporary.
    QTemporaryDir scratch;
    // Declared after scratch and so destroyed before it: QSettings can still write its file while
    // the folder exists.
    QSettings settings(scratch.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    UpdaterSetup setup;
    setup.feed = QUrl(parser.value(QStringLiteral("feed")));
    setup.publicKey = parser.value(QStringLiteral("key"));
    setup.currentVersion = *current;
    setup.cacheFolder = scratch.filePath(QStringLiteral("cache"));
    // A relative DIR is resolved against the working directory here. Without the option the
    // setup's default folder stays.
    if (parser.isSet(QStringLiteral("download")))
        setup.downloadsFolder = QDir(parser.value(QStringLiteral("download"))).absolutePath();
    setup.settings = &settings;
    // 24 * 3600 * 1000 is 86,400,000 ms, one day, which keeps the updater's own first check away
    // from the one asked for below.
    setup.firstCheckDelayMs = 24 * 3600 * 1000;
    if (parser.isSet(QStringLiteral("ca"))) {
        const auto certificates = QSslCertificate::fromPath(parser.value(QStringLiteral("ca")));
        if (certificates.isEmpty())
            return refuse(QStringLiteral("no certificate in %1").arg(parser.value(QStringLiteral("ca"))));
        // Starts from the default configuration and replaces its whole list of authorities, so the
        // system's own no longer count and the other TLS settings stay. An empty list, from a
        // missing file or one with no certificate, was refused above.
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.setCaCertificates(certificates);
        setup.ssl = ssl;
    }

    CommandLineDriver driver;
    driver.download = parser.isSet(QStringLiteral("download"));
    // Made after driver and settings, so both outlive it.
    SoftwareUpdater updater(setup, driver);
    if (const auto started = updater.start(); !started)
        return refuse(started.error());
    updater.checkForUpdates();
    return app.exec();
}
