// tagsmith-pdf-worker: reads and draws PDFs for the application and its
// commands, which start it and speak PdfProtocol over its standard input
// (one socket for both ways). It caps its own address space and processor
// time as told, gives up the network, then answers requests until its input
// closes; whatever a hostile file does to it ends here, not in the
// application.
//
//   tagsmith-pdf-worker --memory-bytes N --cpu-seconds N [--parent PID] [--warm-up]
//
// It lives no longer than the program it answers: one whose starter is
// already gone (--parent no longer its parent) ends at once, and once the
// other end of its socket closes (the starter ended, whatever the signal)
// it ends even in the middle of a drawing. SIGINT, SIGTERM or SIGHUP sent to
// its starter's process group end it too, and its private runtime folder
// goes first.
//
// A request that runs out of memory under the cap ends the worker with
// PdfProtocol::outOfMemoryExit and no answer, whether the libraries threw
// (an exception reaches the request's end) or gave up at once (one that
// aborts when an allocation fails); its starter reads that as a page too
// complex to read, and takes the next request to a fresh worker.
//
// With --warm-up (a worker started ahead of need) it runs a made-up label
// through a scan and a check once it has waited half a second for a
// request, so the first real file finds it warm. A request that comes
// sooner is answered at once, and a worker ended sooner (a window closed
// right away, a test) never spends the processor on it.
#include "Core/Allocator.h"
#include "PdfWorker/PdfWorker.h"
#include "PdfWorker/PdfWorkerServer.h"
#include "PdfWorker/Sandbox.h"

#include <QGuiApplication>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <sys/resource.h>
#include <poll.h>
#include <unistd.h>

using namespace VodudAde;

namespace {

// The sanitizers reserve terabytes of shadow address space: a cap on it
// would stop them before the first request.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define WORKER_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define WORKER_SANITIZED 1
#endif
#endif
#if defined(WORKER_SANITIZED)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// Whether an allocation failed since the request began; read by the
// handler of the signals a library's end by itself raises.
std::atomic<bool> allocationFailed = false;
static_assert(std::atomic<bool>::is_always_lock_free);

} // namespace

// Every allocation of the process comes here first (the program's own
// definitions stand before the C library's for every library loaded), to
// learn when one fails. Not under the sanitizers, whose own allocator this
// would bypass.
#if !defined(WORKER_SANITIZED)
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);

void* malloc(std::size_t size)
{
    void* memory = __libc_malloc(size);
    if (!memory && size > 0)
        allocationFailed.store(true, std::memory_order_relaxed);
    return memory;
}

void* calloc(std::size_t count, std::size_t size)
{
    void* memory = __libc_calloc(count, size);
    if (!memory && count > 0 && size > 0)
        allocationFailed.store(true, std::memory_order_relaxed);
    return memory;
}

void* realloc(void* memory, std::size_t size)
{
    void* moved = __libc_realloc(memory, size);
    if (!moved && size > 0)
        allocationFailed.store(true, std::memory_order_relaxed);
    return moved;
}
}
#endif

namespace {

// A library that meets a failed allocation may end the process itself
// (abort, or a null it didn't expect): after a failed allocation that is the
// request running out of memory, and the worker ends as it does then.
// Otherwise the signal does what it would have.
void endForMemoryOrAsBefore(int signal)
{
    if (allocationFailed.load(std::memory_order_relaxed))
        ::_exit(PdfProtocol::outOfMemoryExit);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void endForMemoryOnCrash()
{
    if (sanitized)
        return; // the sanitizers report crashes themselves
    for (const int signal : {SIGABRT, SIGSEGV, SIGBUS}) {
        struct sigaction action {};
        action.sa_handler = endForMemoryOrAsBefore;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        ::sigaction(signal, &action, nullptr);
    }
}

bool readAll(int fd, char* into, std::size_t count)
{
    while (count > 0) {
        const ssize_t n = ::read(fd, into, count);
        if (n == 0)
            return false;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        into += n;
        count -= std::size_t(n);
    }
    return true;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* from = bytes.constData();
    std::size_t count = std::size_t(bytes.size());
    while (count > 0) {
        const ssize_t n = ::write(fd, from, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        from += n;
        count -= std::size_t(n);
    }
    return true;
}

bool flag(int argc, char** argv, std::string_view name)
{
    for (int i = 1; i < argc; ++i) {
        if (name == argv[i])
            return true;
    }
    return false;
}

long long argument(int argc, char** argv, std::string_view name, long long fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (name == argv[i]) {
            char* end = nullptr;
            const long long value = std::strtoll(argv[i + 1], &end, 10);
            return end && *end == 0 && value > 0 ? value : fallback;
        }
    }
    return fallback;
}

// Ends the process as soon as the other end of `socket` closes. The kernel
// closes it whatever ended the starter, SIGKILL included; its parent-death
// signal would not do here, as it follows the thread that started the
// worker, and the application starts workers on pool threads that come and
// go while the worker is still wanted.
// Its empty private runtime folder goes with it: a starter that was killed
// can't remove it.
void endWithTheConnection(int socket)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::thread([socket, runtime = std::string(runtime ? runtime : "")] {
        // Only a hang-up (or an error) wakes this: a request waiting to be
        // read is the main loop's.
        pollfd watched{socket, POLLRDHUP, 0};
        while (::poll(&watched, 1, -1) < 0 && errno == EINTR) {
        }
        if (!runtime.empty())
            ::rmdir(runtime.c_str());
        ::_exit(0);
    }).detach();
}

// The private runtime folder, for the handler below.
char runtimeFolder[PATH_MAX];

// Only what is safe in a signal handler: rmdir, raise.
void removeRuntimeAndEnd(int signal)
{
    if (runtimeFolder[0] != 0)
        ::rmdir(runtimeFolder);
    // The handler was reset on entry: the signal now ends the worker as it
    // would have without one.
    ::raise(signal);
}

// A signal sent to the starter's whole process group (a terminal closed, a
// `timeout`, a service stopped) reaches the worker too, and ends it before
// its starter could remove the folder: the worker removes it first. A
// signal the starter left ignored (nohup) stays ignored.
void removeRuntimeOnSignals()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || std::strlen(runtime) >= sizeof runtimeFolder)
        return;
    std::strcpy(runtimeFolder, runtime);
    PdfWorker::catchEndingSignals(removeRuntimeAndEnd);
}

void cap(int resource, rlim_t soft, rlim_t hard)
{
    const rlimit limit{soft, hard};
    ::setrlimit(resource, &limit);
}

} // namespace

int main(int argc, char** argv)
{
    removeRuntimeOnSignals();
    endForMemoryOnCrash();
    const long long memory = argument(argc, argv, "--memory-bytes", 2LL << 30);
    const long long cpu = argument(argc, argv, "--cpu-seconds", 600);
    if (!sanitized)
        cap(RLIMIT_AS, rlim_t(memory), rlim_t(memory));
    // Past the soft limit the process gets SIGXCPU (the client reads it as
    // "too slow"); the hard one kills it should that be caught.
    cap(RLIMIT_CPU, rlim_t(cpu), rlim_t(cpu + 5));
    cap(RLIMIT_CORE, 0, 0);
    // A file has no business reaching the network: nothing here opens a
    // socket beyond the one it answers on.
    if (!Sandbox::denyNetwork())
        std::fprintf(stderr, "tagsmith-pdf-worker: the network could not be taken away: %s\n", std::strerror(errno));
    // The watch starts under the filter, as every thread after it does; the
    // starter may have ended before it began.
    endWithTheConnection(STDIN_FILENO);
    const long long parent = argument(argc, argv, "--parent", 0);
    if (parent > 0 && ::getppid() != pid_t(parent))
        return 0;

    // The protocol keeps standard input and a copy of standard output; what
    // the libraries print goes to standard error instead of into a frame.
    const int in = STDIN_FILENO;
    const int out = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);

    qputenv("QT_QPA_PLATFORM", "offscreen");
    Allocator::tuneForPageStreams();
    QGuiApplication app(argc, argv);
    PdfWorkerServer server;
    if (flag(argc, argv, "--warm-up")) {
        pollfd waiting{in, POLLIN, 0};
        if (::poll(&waiting, 1, 500) == 0)
            server.warmUp();
    }
    for (;;) {
        char header[PdfProtocol::headerBytes];
        if (!readAll(in, header, sizeof header))
            return 0;
        const auto length = PdfProtocol::frameLength(header, PdfProtocol::maxRequestBytes);
        if (!length)
            return 3;
        QByteArray body(qsizetype(*length), Qt::Uninitialized);
        if (!readAll(in, body.data(), *length))
            return 0;
        allocationFailed = false;
        const QCborMap answer = server.answer(body);
        if (server.ranOutOfMemory())
            ::_exit(PdfProtocol::outOfMemoryExit);
        if (!writeAll(out, PdfProtocol::frame(answer)))
            return 0;
        // A picture follows its answer as the bitmap's own bytes.
        const QImage picture = server.takePicture();
        if (!picture.isNull() &&
            !writeAll(out, QByteArray::fromRawData(reinterpret_cast<const char*>(picture.constBits()),
                                                   qsizetype(picture.sizeInBytes()))))
            return 0;
    }
}
