/*
 * Lets a test seed files, build a model over them and read back what it saved. Files that the
 * model should find at construction are written before make(). Models made from one ModelFolder
 * share its folder and its QSettings object, so a second model can pick up what the first left.
 */
#pragma once
// A model on a temporary support folder with its own settings and no
// printers, and small helpers for waiting on the event loop.
#include "Tagsmith/Models/BenchModel.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <memory>

namespace TagsmithTest {

using namespace std::chrono_literals;

// Must outlive the models it makes: each QTemporaryDir deletes its folder when destroyed.
struct ModelFolder {
    QTemporaryDir dir;
    QTemporaryDir settingsDir;
    // Stays below settingsDir, since members are initialised in declaration order and this reads
    // its path.
    std::shared_ptr<QSettings> settings =
        std::make_shared<QSettings>(settingsDir.filePath("settings.ini"), QSettings::IniFormat);

    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QString sessionPath() const { return path("session.json"); }

    Tagsmith::BenchModel::Options options(std::chrono::milliseconds saveDelay = 200ms) const
    {
        Tagsmith::BenchModel::Options options;
        options.supportFolder = dir.path();
        options.printerSource = [] { return Tagsmith::PrinterQueues{}; };
        options.settings = settings;
        options.saveDelay = saveDelay;
        return options;
    }
    std::unique_ptr<Tagsmith::BenchModel> make(std::chrono::milliseconds saveDelay = 200ms) const
    {
        return std::make_unique<Tagsmith::BenchModel>(options(saveDelay));
    }
    void write(const QString& name, const QByteArray& data) const
    {
        // Creates missing parents, so a nested name such as "a/b.json" works.
        QDir().mkpath(QFileInfo(path(name)).path());
        QFile file(path(name));
        file.open(QIODevice::WriteOnly);
        file.write(data);
    }
    QByteArray read(const QString& name) const
    {
        QFile file(path(name));
        // A missing file reads as empty, just like an empty one.
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
};

// Waits until the labels match the working state.
inline bool waitForLabels(Tagsmith::BenchModel& model, int ms = 5000)
{
    // Runs events while waiting; false means the time ran out.
    return QTest::qWaitFor([&] { return !model.rebuildPending() && model.builtVersion() == model.version(); }, ms);
}

inline bool waitForImport(Tagsmith::BenchModel& model, int ms = 10000)
{
    return QTest::qWaitFor([&] { return !model.importing(); }, ms);
}

} // namespace TagsmithTest
