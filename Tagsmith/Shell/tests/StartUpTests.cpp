// The start of the application as main() makes it, on a home of its own:
// a settings file that can't be read is set aside and said, and nothing
// writes over it first. Each case is a fresh run of this program, since the
// start sets the application's names and makes the one model.
#include "Core/Files.h"
#include "Core/SettingsFile.h"
#include "Tagsmith/Models/BenchModel.h"
#include "Tagsmith/Shell/TagsmithApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Tagsmith::BenchModel;
using namespace VodudAde;

namespace {

// The case a run of this program is asked to start; unset in the ordinary run.
const char* const caseVariable = "TAGSMITH_TEST_START_CASE";

struct StartCase {
    const char* name;
    // The settings file's bytes, from a whole one the case may cut.
    QByteArray (*damage)(const QByteArray& whole);
    // Every name a copy could be kept under is taken.
    bool asideTaken;
};

const StartCase startCases[] = {
    {"garbage", [](const QByteArray&) { return QByteArray("not the settings layout\n"); }, false},
    {"cutInHalf", [](const QByteArray& whole) { return whole.left(whole.size() / 2); }, false},
    {"nowhereToKeepIt", [](const QByteArray& whole) { return whole.left(whole.size() / 2); }, true},
};

const StartCase* findCase(const QByteArray& name)
{
    for (const StartCase& c : startCases)
        if (name == c.name)
            return &c;
    return nullptr;
}

QString settingsPath(const QString& home)
{
    return QDir(home).filePath(QStringLiteral("config/Corvane/Tagsmith.settings"));
}

// What a run finds and does, as this program's own start does it.
void runStart(const StartCase& c, const QString& home)
{
    const QString path = settingsPath(home);
    const QByteArray damaged = Files::read(path).value_or(QByteArray());
    ASSERT_FALSE(damaged.isEmpty());

    Tagsmith::TagsmithApp::prepare();
    BenchModel& model = BenchModel::shared();
    ASSERT_EQ(model.settings().fileName(), path);
    ASSERT_TRUE(model.message());
    EXPECT_EQ(model.message()->title, QStringLiteral("Your settings couldn’t be read"));

    // A setting changed at once, through the model's settings and another
    // object of the process's own (QSettings shares what it read).
    model.settings().setValue(QStringLiteral("welcomeSeen"), true);
    QSettings().setValue(QStringLiteral("printer"), QStringLiteral("Office"));
    model.settings().sync();
    QSettings().sync();

    const QString detail = model.message()->detail;
    if (c.asideTaken) {
        // Kept where it is, never written over, and said where it is.
        EXPECT_EQ(Files::read(path), damaged);
        EXPECT_TRUE(detail.contains(QDir::toNativeSeparators(QFileInfo(path).path()))) << detail.toStdString();
        EXPECT_TRUE(detail.contains(QStringLiteral("no free name"))) << detail.toStdString();
        EXPECT_FALSE(detail.contains(QStringLiteral("free space"))) << detail.toStdString();
        EXPECT_TRUE(detail.contains(QStringLiteral("last only until Tagsmith quits"))) << detail.toStdString();
        return;
    }
    EXPECT_EQ(Files::read(path + ".bad"), damaged);
    EXPECT_TRUE(detail.contains(QStringLiteral("Tagsmith.settings.bad"))) << detail.toStdString();
    const StoredRead<QSettings::SettingsMap> now = SettingsFile::read(path);
    ASSERT_EQ(now.state, StoredState::read) << now.reason.toStdString();
    EXPECT_EQ(now.value.value(QStringLiteral("welcomeSeen")), QVariant(true));
    EXPECT_EQ(now.value.value(QStringLiteral("printer")), QVariant(QStringLiteral("Office")));
}

} // namespace

TEST(StartUp, ASettingsFileThatCannotBeReadIsSetAsideAndSaid)
{
    if (const QByteArray asked = qgetenv(caseVariable); !asked.isEmpty()) {
        const StartCase* c = findCase(asked);
        ASSERT_NE(c, nullptr) << asked.toStdString();
        runStart(*c, qEnvironmentVariable("HOME"));
        return;
    }
    for (const StartCase& c : startCases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const QString path = settingsPath(home.path());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        {
            // A whole settings file as this version writes it, with the
            // packing-slip design that lives there.
            QSettings whole(path, SettingsFile::format());
            whole.setValue(QStringLiteral("packingSlipDesign"), QByteArray(R"({"shopName":"Shop","logoFile":"a.png"})"));
            whole.setValue(QStringLiteral("welcomeSeen"), true);
            whole.sync();
            ASSERT_EQ(whole.status(), QSettings::NoError);
        }
        ASSERT_TRUE(Files::writeAtomically(path, c.damage(Files::read(path).value_or(QByteArray()))));
        if (c.asideTaken) {
            for (int n = 1; n <= Files::maxAsideCopies; ++n)
                ASSERT_TRUE(Files::writeAtomically(
                    path + ".bad" + (n == 1 ? QString() : QStringLiteral(" %1").arg(n)), "an earlier copy"));
        }

        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(caseVariable, c.name);
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
        environment.insert("TAGSMITH_INSTANCE", QStringLiteral("start-") + c.name);
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=StartUp.ASettingsFileThatCannotBeReadIsSetAsideAndSaid")});
        ASSERT_TRUE(run.waitForFinished(60000));
        const QByteArray output = run.readAll();
        EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }
}
