#pragma once
// Watches one folder (normally where the browser saves downloads) and offers
// each new shipping-label PDF saved there, once it has finished arriving.
// Nothing in the folder is ever moved, changed or deleted.
//
// Folder events restart a 1.5 s wait; then every PDF whose "name|size" key is
// new is looked at in turn: its size must hold for a second, and its bytes
// must pass the quick label test (run off the GUI thread); a file the PDF
// reader gives up on is passed over and said, and the next one looked at. A file still
// growing is looked at again every 2 s for up to a minute, since folder
// events say nothing about writes inside a file.
#include "PdfWorker/PdfWorker.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <expected>
#include <functional>
#include <optional>

namespace Tagsmith {

class FolderWatch : public QObject {
    Q_OBJECT
public:
    // The quick test of a file's bytes: does it look like a shipping label?
    // Or did the PDF reader give up on it?
    using Verdict = std::expected<bool, VodudAde::PdfWorker::Failure>;
    using LabelTest = std::function<Verdict(const QByteArray& bytes)>;

    struct Timing {
        int debounceMs = 1500;
        int stableMs = 1000;
        int regrowMs = 2000;
        int regrowLimitMs = 60000;
    };

    // Files above this size are never read and count as no label.
    static constexpr qint64 maxBytes = qint64(50) << 20;
    static constexpr const char* settingsKey = "watchFolderBookmark";

    explicit FolderWatch(LabelTest test, QObject* parent = nullptr);
    ~FolderWatch() override;

    void setTiming(const Timing& timing) { m_timing = timing; }

    // Stops, then watches `folder`; false when it cannot be opened.
    bool start(const QString& folder);
    void stop();
    std::optional<QString> folder() const { return m_folder; }

    // The PDFs directly in the folder, by name: no hidden files, no "._"
    // files, no subfolders.
    static QStringList listPDFs(const QString& folder);
    static qint64 fileSize(const QString& path);
    // Reads the file (up to maxBytes) and asks the test; false when it
    // can't be read.
    static Verdict inspect(const QString& path, const LabelTest& test);
    // The saved folder, when it still exists.
    static std::optional<QString> savedFolder(const QSettings& settings);

signals:
    // A new file that looks like a shipping label.
    void labelFound(const QString& path);
    // A new file the PDF reader gave up on, and why.
    void fileRefused(const QString& path, VodudAde::PdfWorker::Failure failure);

private:
    static QString key(const QString& path, qint64 size);
    void schedule();
    void scan();
    void next();
    void checkStable(const QString& path, qint64 first);
    void finish(const QString& path, const Verdict& verdict);

    LabelTest m_test;
    Timing m_timing;
    std::optional<QString> m_folder;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer m_debounce;
    QTimer m_regrow;
    // When each file was first seen still arriving, by path: one slow or
    // empty file must not use up the minute of another.
    QHash<QString, qint64> m_regrowSince;
    QSet<QString> m_known;
    QStringList m_queue;
    bool m_busy = false;
    quint64 m_generation = 0; // moves on at every start and stop
};

} // namespace Tagsmith
