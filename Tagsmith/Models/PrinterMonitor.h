#pragma once
// The application's one view of the machine's printers: the print queues,
// the system default, the printer the user chose and the user's colour
// answers per printer. Kept fresh every 3 s while the application is in
// front, and on every activation and window focus change, by a reading on
// a thread of its own: a print server that stops answering never holds up
// the window, and a reading stuck in libcups never holds up quitting (its
// thread is never waited for).
#include "Tagsmith/Models/PrintQueue.h"

#include "Model/InkMode.h"
#include "Output/PrinterStatus.h"

#include <QFutureWatcher>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace Tagsmith {

// What the printing system tells: queue names in its order, each queue's
// make and model (empty when unknown) and state, and the default queue.
// A server that didn't answer in time tells nothing: what was known stays.
struct PrinterQueues {
    struct Queue {
        QString name;
        QString model;
        QueueState state = {};
    };
    QList<Queue> queues;
    std::optional<QString> defaultQueue;
    bool answered = true;

    // Reads the queues of the system's print server, or of `server`, each
    // with a patience of its own; on the way, cancels the jobs the server
    // was left with when it last stopped answering.
    static PrinterQueues fromSystem();
    static PrinterQueues fromServer(const PrintServer& server);
};

// The colour answers carried into a print job, where the printer is only
// known at spool time.
struct PrinterInkTable {
    QMap<QString, bool> overrides;
    VodudAde::InkMode mode(const QString& name, const QString& model) const;
    bool operator==(const PrinterInkTable&) const = default;
};

class PrinterMonitor : public QObject {
    Q_OBJECT
public:
    struct Printer {
        QString name;
        QString model;
        // Whether the queue takes jobs and prints them, and why not.
        QueueState state = {};
        // As lists show it: the name, with the model when it adds to it,
        // as plain text on one line.
        QString displayName() const;
        // The queue refuses jobs or is paused: jobs sent to it won't print now.
        bool needsAttention() const { return !state.accepting || state.paused; }
        bool operator==(const Printer&) const = default;
    };

    using Source = std::function<PrinterQueues()>;

    // `source` and `settings` are for tests; by default the queues of
    // `server` (the system's own) and the application's settings are used.
    // A test's source answers at once and is read on the caller's thread
    // when it waits; the server is read on a thread of its own, and waited
    // for a moment at most.
    explicit PrinterMonitor(Source source = {}, std::shared_ptr<QSettings> settings = {}, QObject* parent = nullptr,
                            PrintServer server = {{}, questionPatience});
    ~PrinterMonitor() override;

    const QList<Printer>& printers() const { return m_printers; }
    const std::optional<QString>& systemDefault() const { return m_systemDefault; }
    const std::optional<QString>& chosen() const { return m_chosen; }
    const QMap<QString, bool>& colorOverrides() const { return m_colorOverrides; }
    // False while the print server doesn't answer: the printers known are
    // those of its last answer (none when it never answered).
    bool serverAnswers() const { return m_serverAnswers; }

    // Reads the queues now and waits for them: a server's for a moment at
    // most (a local one answers within it), after which its answer is taken
    // when it comes.
    void refresh();
    // Starts a reading unless one is under way; what it finds is taken when
    // it ends, unless a reading started later has been taken first.
    void refreshSoon();
    // Whether a reading started by refreshSoon() is under way.
    bool reading() const { return m_reading.isRunning(); }
    // How long starting or refresh() waits for the server's answer at most.
    static constexpr std::chrono::milliseconds firstLook{300};
    VodudAde::PrinterStatus status() const;
    // The status of another choice than the user's saved one (the printer
    // picked in Printer Setup before it is saved).
    VodudAde::PrinterStatus statusOf(const std::optional<QString>& chosen) const;
    std::optional<Printer> currentPrinter() const;
    std::optional<Printer> printerNamed(const QString& name) const;
    std::optional<bool> colorOverride(const QString& name) const;
    VodudAde::InkMode inkMode(const QString& name) const;
    PrinterInkTable inkTable() const { return {m_colorOverrides}; }

    void setChosen(const std::optional<QString>& name);
    void setPrintsInColor(bool color, const QString& name);

    // Called by the timer; public so tests can tick it.
    void tick();

    // Calls `react` on `receiver`, for as long as it lives, whenever anything
    // that decides where and how labels print changes: the queues, the system
    // default, the chosen printer or a colour override.
    template <typename Receiver, typename Slot>
    void followEveryChange(const Receiver* receiver, Slot react)
    {
        for (auto signal : {&PrinterMonitor::printersChanged, &PrinterMonitor::systemDefaultChanged,
                            &PrinterMonitor::chosenChanged, &PrinterMonitor::colorOverridesChanged})
            connect(this, signal, receiver, react);
    }

signals:
    // The queues, or whether the server answers, changed.
    void printersChanged();
    void systemDefaultChanged();
    void chosenChanged();
    void colorOverridesChanged();

private:
    void setOverrides(QMap<QString, bool> overrides);
    void take(const PrinterQueues& queues);
    void startReading();

    struct Reading;
    bool m_ownThread = false; // the server is read off the caller's thread
    Source m_source;
    std::shared_ptr<Reading> m_current;
    std::shared_ptr<QSettings> m_settings;
    QList<Printer> m_printers;
    std::optional<QString> m_systemDefault;
    std::optional<QString> m_chosen;
    QMap<QString, bool> m_colorOverrides;
    bool m_serverAnswers = true;
    QTimer m_timer;
    QFutureWatcher<PrinterQueues> m_reading;
    quint64 m_started = 0; // readings started
    quint64 m_readingNumber = 0; // the one under way
    quint64 m_taken = 0;         // the latest reading taken
};

} // namespace Tagsmith
