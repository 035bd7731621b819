#include "PdfWorker/PdfWorker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <atomic>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace VodudAde {

namespace {

using Clock = std::chrono::steady_clock;

// What the worker needs of the environment: where fonts and their cache
// are, the language, and the sanitizers' settings in builds that have them.
constexpr const char* keptVariables[] = {
    "HOME",          "LANG",          "LC_ALL",          "LC_CTYPE",      "XDG_CACHE_HOME",
    "XDG_DATA_DIRS", "FONTCONFIG_FILE", "FONTCONFIG_PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS",
    "LSAN_OPTIONS",
};

std::vector<std::string> keptEnvironment(const QString& runtimeFolder)
{
    std::vector<std::string> kept;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const auto equals = text.find('=');
        if (equals == std::string_view::npos)
            continue;
        for (const char* name : keptVariables) {
            if (text.substr(0, equals) == name)
                kept.emplace_back(text);
        }
    }
    kept.emplace_back("QT_QPA_PLATFORM=offscreen");
    kept.emplace_back("XDG_RUNTIME_DIR=" + QFile::encodeName(runtimeFolder).toStdString());
    return kept;
}

// The private runtime folders of the workers this process runs, and the
// files others publish (a print job's spool), for a signal's handler to
// remove: fixed slots of plain bytes, claimed and published through
// lock-free atomics, so that the handler reads them without a lock or an
// allocation.
constexpr int folderSlots = 64;
struct FolderSlot {
    std::atomic<int> state{0}; // 0 free, 1 being written, 2 a folder, 3 a file
    char path[PATH_MAX];
};
FolderSlot folders[folderSlots];
static_assert(std::atomic<int>::is_always_lock_free);

int publishPath(const QString& folder, int kind)
{
    const QByteArray path = QFile::encodeName(folder);
    if (path.isEmpty() || path.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < folderSlots; ++i) {
        int free = 0;
        if (folders[i].state.compare_exchange_strong(free, 1)) {
            std::memcpy(folders[i].path, path.constData(), std::size_t(path.size()));
            folders[i].path[path.size()] = 0;
            folders[i].state.store(kind);
            return i;
        }
    }
    return -1;
}

int publishFolder(const QString& folder)
{
    return publishPath(folder, 2);
}

void withdrawFolder(int slot)
{
    if (slot >= 0 && slot < folderSlots)
        folders[slot].state.store(0);
}

// Only what is safe in a signal handler: unlink, rmdir, raise.
void removeFoldersAndEnd(int signal)
{
    for (FolderSlot& slot : folders) {
        const int state = slot.state.load();
        if (state == 3)
            ::unlink(slot.path);
        else if (state == 2)
            ::rmdir(slot.path);
    }
    // The handler was reset on entry: the signal now ends the process as it
    // would have without one.
    ::raise(signal);
}

// How long one request may go on: until the worker has spent its time of
// processor on it, or, for a worker that doesn't get to run, until the
// clock on the wall has passed that many times over. The processor time is
// looked at every so often while the answer is awaited.
class Allowance {
public:
    Allowance(pid_t pid, std::chrono::milliseconds processor, int wallClockFactor)
        : m_pid(pid), m_processor(processor),
          m_wallEnd(Clock::now() + processor * std::max(wallClockFactor, 1)),
          m_start(PdfWorker::processorTime(pid).value_or(std::chrono::milliseconds(0)))
    {
    }

    // Whether the request has had its time; looks at the processor time.
    bool spent()
    {
        if (Clock::now() >= m_wallEnd)
            return true;
        return used() >= m_processor;
    }
    // The processor time used so far (the last known, once the process is gone).
    std::chrono::milliseconds used()
    {
        if (const auto now = PdfWorker::processorTime(m_pid))
            m_used = std::max(*now - m_start, std::chrono::milliseconds(0));
        return m_used;
    }
    // How long to wait before looking again, in milliseconds.
    int nextLook() const
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_wallEnd - Clock::now()).count();
        return int(std::clamp<long long>(left, 0, lookEvery.count()));
    }

private:
    static constexpr std::chrono::milliseconds lookEvery{50};
    pid_t m_pid;
    std::chrono::milliseconds m_processor;
    Clock::time_point m_wallEnd;
    std::chrono::milliseconds m_start;
    std::chrono::milliseconds m_used{0};
};

// Waits until the socket is ready for `events`; false once the request's
// time is spent.
bool ready(int socket, short events, Allowance& allowance)
{
    for (;;) {
        pollfd poller{socket, events, 0};
        const int result = ::poll(&poller, 1, allowance.nextLook());
        if (result > 0)
            return true;
        if (result == 0) {
            if (allowance.spent())
                return false;
            continue;
        }
        if (errno != EINTR)
            return true; // the read or write that follows reports it
    }
}

enum class Io { done, deadline, closed };

Io receive(int socket, char* into, std::size_t count, Allowance& allowance)
{
    while (count > 0) {
        if (!ready(socket, POLLIN, allowance))
            return Io::deadline;
        const ssize_t n = ::recv(socket, into, count, 0);
        if (n == 0)
            return Io::closed;
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return Io::closed;
        }
        into += n;
        count -= std::size_t(n);
    }
    return Io::done;
}

Io sendAll(int socket, const QByteArray& bytes, Allowance& allowance)
{
    const char* from = bytes.constData();
    std::size_t count = std::size_t(bytes.size());
    while (count > 0) {
        if (!ready(socket, POLLOUT, allowance))
            return Io::deadline;
        // No SIGPIPE when the worker has gone: the error says so instead.
        const ssize_t n = ::send(socket, from, count, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return Io::closed;
        }
        from += n;
        count -= std::size_t(n);
    }
    return Io::done;
}

} // namespace

void PdfWorker::catchEndingSignals(void (*handler)(int))
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
            continue;
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(signal, &action, nullptr);
    }
}

void PdfWorker::removeFoldersOnSignals()
{
    catchEndingSignals(removeFoldersAndEnd);
}

int PdfWorker::removeOnEndingSignal(const QString& file)
{
    return publishPath(file, 3);
}

void PdfWorker::keepOnEndingSignal(int slot)
{
    withdrawFolder(slot);
}

QString PdfWorker::defaultProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tagsmith-pdf-worker"));
}

PdfWorker::PdfWorker(QString program, Limits limits) : m_program(std::move(program)), m_limits(limits) {}

PdfWorker::~PdfWorker()
{
    end();
}

void PdfWorker::end()
{
    std::lock_guard guard(m_lock);
    if (m_pid > 0)
        stop(true);
}

pid_t PdfWorker::processId() const
{
    return m_pid;
}

std::optional<std::chrono::milliseconds> PdfWorker::processorTime(pid_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.read(4096);
    // The fields after the program's name, which ends at the last ')': the
    // state, then utime and stime 12 and 13 fields on, in clock ticks.
    const qsizetype named = line.lastIndexOf(')');
    if (named < 0)
        return std::nullopt;
    const QList<QByteArray> fields = line.mid(named + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    bool userRead = false, systemRead = false;
    const long long ticks = fields[11].toLongLong(&userRead) + fields[12].toLongLong(&systemRead);
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    if (!userRead || !systemRead || perSecond <= 0)
        return std::nullopt;
    return std::chrono::milliseconds(ticks * 1000 / perSecond);
}

bool PdfWorker::start()
{
    return launch(true);
}

bool PdfWorker::launch(bool warmUp)
{
    std::lock_guard guard(m_lock);
    if (m_pid > 0)
        return true;
    // Made with the owner's permissions only, as Qt asks of it.
    auto runtime =
        std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("tagsmith-pdf-XXXXXX")));
    if (!runtime->isValid())
        return false;
    // Known at once to a handler of the signals that end a command, so that
    // one ended now leaves nothing behind.
    const int slot = publishFolder(runtime->path());
    auto withdraw = qScopeGuard([slot] { withdrawFolder(slot); });
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    // The worker's end becomes its standard input and output; ours stays
    // out of every other child and never blocks.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGCHLD, SIGXCPU})
        sigaddset(&defaults, signal);
    // A signal that ends programs is left as this program has it: one it
    // ignores (a job in the background of a script, nohup) must not end its
    // worker alone, which would leave the file unread; one it handles or
    // takes as usual reaches the worker as usual.
    for (int signal : {SIGINT, SIGTERM}) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_IGN)
            sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const std::string program = m_program.toStdString();
    const std::string memory = std::to_string(m_limits.memoryBytes);
    const std::string cpu = std::to_string(m_limits.cpuSeconds);
    const std::string parent = std::to_string(::getpid());
    std::vector<std::string> words{program, "--memory-bytes", memory, "--cpu-seconds", cpu, "--parent", parent};
    if (warmUp)
        words.emplace_back("--warm-up");
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = keptEnvironment(runtime->path());
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(ends[1]);
    if (spawned != 0) {
        ::close(ends[0]);
        return false;
    }
    ::fcntl(ends[0], F_SETFL, ::fcntl(ends[0], F_GETFL) | O_NONBLOCK);
    m_pid = pid;
    m_socket = ends[0];
    m_runtime = std::move(runtime);
    withdraw.dismiss();
    m_runtimeSlot = slot;
    return true;
}

PdfWorker::Failure PdfWorker::stop(bool killed)
{
    ::close(m_socket);
    m_socket = -1;
    // A worker that closed its end is gone or going; one that spoke nonsense
    // or missed its deadline is ended here. Either way it is reaped.
    int status = 0;
    pid_t reaped = 0;
    if (!killed) {
        for (int i = 0; i < 50 && reaped == 0; ++i) {
            reaped = ::waitpid(m_pid, &status, WNOHANG);
            if (reaped == 0)
                ::usleep(2000);
        }
    }
    if (reaped == 0) {
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    m_pid = 0;
    m_runtime.reset();
    withdrawFolder(std::exchange(m_runtimeSlot, -1));
    if (killed || (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU))
        return Failure::tooSlow;
    if (WIFEXITED(status) && WEXITSTATUS(status) == PdfProtocol::outOfMemoryExit)
        return Failure::tooComplex;
    // Only something outside sends these to a worker this side hasn't
    // killed: the system's memory killer, most often, or someone ending
    // programs. The file may be fine.
    if (WIFSIGNALED(status)) {
        switch (WTERMSIG(status)) {
        case SIGKILL:
        case SIGTERM:
        case SIGINT:
        case SIGHUP:
        case SIGQUIT: return Failure::stopped;
        default: break;
        }
    }
    return Failure::damaged;
}

std::expected<QCborMap, PdfWorker::Failure> PdfWorker::call(const PdfProtocol::Request& request,
                                                            std::chrono::milliseconds deadline, QImage* picture)
{
    const QByteArray frame = PdfProtocol::frame(PdfProtocol::encode(request));
    if (!launch(false))
        return std::unexpected(Failure::unavailable);
    std::lock_guard guard(m_lock);
    if (m_pid <= 0)
        return std::unexpected(Failure::unavailable);
    return exchange(frame, deadline, picture);
}

std::expected<QCborMap, PdfWorker::Failure> PdfWorker::exchange(const QByteArray& frame,
                                                                std::chrono::milliseconds deadline, QImage* picture)
{
    Allowance allowance(m_pid, deadline, m_limits.wallClockFactor);
    const auto counted = qScopeGuard([&] { m_spent += allowance.used().count(); });
    const auto ended = [&](Io io) {
        // What the process spent up to its end counts, read before it goes.
        allowance.used();
        return std::unexpected(stop(io == Io::deadline));
    };
    if (const Io sent = sendAll(m_socket, frame, allowance); sent != Io::done)
        return ended(sent);
    char header[PdfProtocol::headerBytes];
    if (const Io got = receive(m_socket, header, sizeof header, allowance); got != Io::done)
        return ended(got);
    const auto length = PdfProtocol::frameLength(header, PdfProtocol::maxAnswerBytes);
    if (!length)
        return ended(Io::closed);
    QByteArray body(qsizetype(*length), Qt::Uninitialized);
    if (const Io got = receive(m_socket, body.data(), *length, allowance); got != Io::done)
        return ended(got);
    auto answer = PdfProtocol::body(body);
    if (!answer)
        return ended(Io::closed);
    // A picture follows its answer: read straight into its bitmap, whether
    // the caller takes it or not, so the next answer starts where it should.
    if (answer->contains(QStringLiteral("picture"))) {
        auto image = PdfProtocol::pictureFor(answer->value(QStringLiteral("picture")));
        if (!image)
            return ended(Io::closed);
        if (const Io got = receive(m_socket, reinterpret_cast<char*>(image->bits()),
                                   std::size_t(image->sizeInBytes()), allowance);
            got != Io::done)
            return ended(got);
        if (picture)
            *picture = std::move(*image);
    }
    if (const auto failed = PdfProtocol::failure(*answer)) {
        switch (*failed) {
        case PdfProtocol::Failed::tooComplex: return std::unexpected(Failure::tooComplex);
        case PdfProtocol::Failed::tooLarge: return std::unexpected(Failure::tooLarge);
        case PdfProtocol::Failed::notDrawn: return std::unexpected(Failure::notDrawn);
        case PdfProtocol::Failed::request:
        case PdfProtocol::Failed::noDocument:
        case PdfProtocol::Failed::page: break;
        }
        // A request the worker couldn't read is this side's fault, but the
        // caller can do no more with it than with a failed page.
        return std::unexpected(Failure::page);
    }
    return std::move(*answer);
}

} // namespace VodudAde
