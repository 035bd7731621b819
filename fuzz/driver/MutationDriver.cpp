// A small mutation driver for compilers without libFuzzer (g++): it runs a
// target's LLVMFuzzerTestOneInput on every seed, then on random mutations of
// the seeds until the time or run budget is spent. It has no coverage
// feedback, so the corpus never grows; the sanitizers do the finding.
//
//   fuzz_pdf_findings [-max_total_time=S] [-runs=N] [-seed=N] [-max_len=B]
//                     [-timeout=S] [-rss_limit_mb=M] [-dict=FILE] SEEDS...
//
// SEEDS are files or folders. A sanitizer report, a crash, an input that
// runs longer than -timeout or a process that grows past -rss_limit_mb
// writes the input at fault to crash-N, timeout-N or oom-N in the current
// folder and ends the run with exit status 1.
#include <sanitizer/common_interface_defs.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

// Keeps the input being run in globals, so that whatever ends the process can still save it. main
// loads the seeds into a corpus, installs the handlers and starts a memory watchdog; its run
// lambda then publishes each input, arms an alarm and calls the target. The Mutator alters a copy
// of a randomly picked seed, borrowing runs from the others. The sanitizers' death callback, the
// alarm, a trap or abort and the watchdog all save the input through writeInput.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

using Bytes = std::vector<std::uint8_t>;

// What the signal handlers write out: the input being run.
const std::uint8_t* currentData = nullptr;
std::size_t currentSize = 0;
// True while the target is working on an input. onDeath looks at it so that a sanitizer report
// outside a run, such as one at exit, writes no file.
std::atomic<bool> running{false};

// Async-signal-safe: open, write, close and _exit only.
void writeInput(const char* prefix)
{
    char name[64];
    // The number in the file's name is the process id, so runs side by side in one folder keep
    // their files apart.
    const unsigned long long stamp = static_cast<unsigned long long>(getpid());
    std::snprintf(name, sizeof name, "%s-%llu", prefix, stamp);
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        std::size_t done = 0;
        // write may take only part of the bytes, so the loop goes on from where it stopped. An
        // error leaves a shorter file.
        while (done < currentSize) {
            const ssize_t n = ::write(fd, currentData + done, currentSize - done);
            if (n <= 0)
                break;
            done += std::size_t(n);
        }
        ::close(fd);
        static const char said[] = "\nThe input at fault is written to ";
        (void)!::write(2, said, sizeof said - 1);
        (void)!::write(2, name, std::strlen(name));
        (void)!::write(2, "\n", 1);
    }
}

// The sanitizer runtime calls this while it is already ending the process, so it only saves the
// input and returns.
void onDeath()
{
    if (running.load())
        writeInput("crash");
}

void onTimeout(int)
{
    static const char said[] = "\nAn input ran longer than the timeout.";
    (void)!::write(2, said, sizeof said - 1);
    writeInput("timeout");
    // _exit skips destructors and exit handlers, which can't be relied on with the target stopped
    // halfway.
    _exit(1);
}

void onCrash(int signal)
{
    writeInput("crash");
    // With the default action restored, raising the signal again ends the process by that same
    // signal, so its parent sees the real cause.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The second field of statm is the resident size in pages. With 4096-byte pages, 51,200 of them
// give 51,200 * 4 / 1024 = 200 MB. If the file can't be read the result is 0, which never passes
// the limit.
long residentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

struct Options {
    double maxTotalTime = 0;   // seconds; 0: until -runs
    long long runs = -1;       // -1: until the time is spent
    unsigned seed = 0;
    std::size_t maxLength = 0; // 0: the largest seed, at least 4096
    // In seconds. run raises anything below 1 to 1, since alarm(0) would arm nothing.
    int timeout = 60;
    // In megabytes; 0 or less turns the watchdog's check off.
    long rssLimit = 2048;
    std::string dictionary;
    std::vector<std::string> seeds;
};

// An empty file is a good read and gives an empty input.
bool readFile(const std::filesystem::path& path, Bytes& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

// libFuzzer's dictionary format: one "quoted token" a line, # comments.
std::vector<Bytes> readDictionary(const std::string& path)
{
    std::vector<Bytes> tokens;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // The token lies between the first and the last quote of the line, so a name in front, as
        // in name="token", is passed over. A lone quote gives close == open and the line is
        // skipped.
        const auto open = line.find('"');
        const auto close = line.rfind('"');
        if (line.starts_with('#') || open == std::string::npos || close <= open)
            continue;
        Bytes token;
        for (std::size_t i = open + 1; i < close; ++i) {
            if (line[i] == '\\' && i + 1 < close) {
                const char next = line[++i];
                if (next == 'x' && i + 2 < close) {
                    token.push_back(std::uint8_t(std::stoi(line.substr(i + 1, 2), nullptr, 16)));
                    i += 2;
                } else {
                    token.push_back(std::uint8_t(next));
                }
            } else {
                token.push_back(std::uint8_t(line[i]));
            }
        }
        if (!token.empty())
            tokens.push_back(std::move(token));
    }
    return tokens;
}

// A single generator makes all the random choices, including main's pick of a seed, so the same
// seed number, options and files give the same sequence of inputs.
class Mutator {
public:
    Mutator(unsigned seed, std::vector<Bytes> tokens, std::size_t maxLength)
        : random(seed), tokens(std::move(tokens)), maxLength(maxLength)
    {
    }

    void mutate(Bytes& data, const std::vector<Bytes>& corpus)
    {
        // One to eight changes are stacked. The length is cut only after the last, so the data may
        // pass maxLength in between.
        const int steps = 1 + int(below(8));
        for (int i = 0; i < steps; ++i)
            step(data, corpus);
        if (data.size() > maxLength)
            data.resize(maxLength);
    }

    // Gives 0 to n - 1. For n == 0 it gives 0, as n - 1 would wrap round to the largest size_t; a
    // caller that uses the result as an index must rule out an empty container itself.
    std::size_t below(std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random); }

private:
    void step(Bytes& data, const std::vector<Bytes>& corpus)
    {
        // May equal data.size(), which is a valid place to insert but not to read or erase.
        const std::size_t at = below(data.size() + 1);
        // Without a dictionary the draw is 0 to 8, so the default case never indexes an empty
        // token list.
        switch (below(tokens.empty() ? 9 : 10)) {
        case 0: // flip a bit
            if (!data.empty())
                data[below(data.size())] ^= std::uint8_t(1u << below(8));
            break;
        case 1: // a random byte
            if (!data.empty())
                data[below(data.size())] = std::uint8_t(below(256));
            break;
        case 2: { // an interesting byte: digits, delimiters and limits
            static constexpr std::uint8_t interesting[] = {0, 1, 0x7f, 0x80, 0xff, '0', '9', '-', '.', ' ',
                                                           '\n', '\r', '(', ')', '<', '>', '[', ']', '/', '%'};
            if (!data.empty())
                data[below(data.size())] = interesting[below(std::size(interesting))];
            break;
        }
        case 3: // erase a run
            if (!data.empty()) {
                // Erases 1 to 64 bytes and never past the end. With 10 bytes and at == 10, from is
                // clamped to 9, one byte remains and the length is 1; with at == 4 the length is 1
                // to 6.
                const std::size_t length = 1 + below(std::min<std::size_t>(data.size() - std::min(at, data.size() - 1), 64));
                const std::size_t from = std::min(at, data.size() - 1);
                data.erase(data.begin() + long(from), data.begin() + long(std::min(data.size(), from + length)));
            }
            break;
        case 4: { // insert random bytes
            const std::size_t length = 1 + below(16);
            Bytes bytes(length);
            for (auto& byte : bytes)
                byte = std::uint8_t(below(256));
            data.insert(data.begin() + long(at), bytes.begin(), bytes.end());
            break;
        }
        case 5: // copy a run of the input elsewhere in it
            if (!data.empty()) {
                const std::size_t from = below(data.size());
                const std::size_t length = 1 + below(std::min<std::size_t>(data.size() - from, 256));
                // The run is copied first because a vector can't insert a range of its own
                // elements: the insertion may move the storage under the iterators.
                const Bytes run(data.begin() + long(from), data.begin() + long(from + length));
                data.insert(data.begin() + long(at), run.begin(), run.end());
            }
            break;
        case 6: { // splice in a run of another seed
            // main makes sure the corpus has at least one entry. data is a copy of a seed, never
            // the seed itself, so inserting straight from other is allowed.
            const Bytes& other = corpus[below(corpus.size())];
            if (!other.empty()) {
                const std::size_t from = below(other.size());
                const std::size_t length = 1 + below(std::min<std::size_t>(other.size() - from, 1024));
                data.insert(data.begin() + long(at), other.begin() + long(from), other.begin() + long(from + length));
            }
            break;
        }
        case 7: { // change a decimal number in place
            // The search starts at a random place and may land inside a number, whose tail alone
            // is then replaced: in "120", starting at the 2 and drawing "-1" gives "1-1". With no
            // digit from there to the end, nothing changes.
            std::size_t i = below(data.size() + 1);
            while (i < data.size() && !(data[i] >= '0' && data[i] <= '9'))
                ++i;
            if (i >= data.size())
                break;
            std::size_t end = i;
            while (end < data.size() && data[end] >= '0' && data[end] <= '9')
                ++end;
            static constexpr std::string_view numbers[] = {"0", "1", "-1", "2147483647", "4294967296",
                                                           "99999999999999999999", "1e308", "65535", "3"};
            const std::string_view number = numbers[below(std::size(numbers))];
            data.erase(data.begin() + long(i), data.begin() + long(end));
            data.insert(data.begin() + long(i), number.begin(), number.end());
            break;
        }
        case 8: // cut the tail
            // The new length runs from 0 to the present one, so this step may empty the input or
            // leave it as it is.
            data.resize(below(data.size() + 1));
            break;
        default: { // a dictionary token
            const Bytes& token = tokens[below(tokens.size())];
            data.insert(data.begin() + long(at), token.begin(), token.end());
            break;
        }
        }
    }

    std::mt19937_64 random;
    std::vector<Bytes> tokens;
    std::size_t maxLength;
};

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Returns the text after the flag, or null if the argument doesn't start with it. It
        // points into argv, so it ends in the null byte that atof and the others need.
        const auto value = [&](std::string_view flag) -> const char* {
            return argument.starts_with(flag) ? argv[i] + flag.size() : nullptr;
        };
        if (const char* v = value("-max_total_time="))
            options.maxTotalTime = std::atof(v);
        else if (const char* v = value("-runs="))
            options.runs = std::atoll(v);
        else if (const char* v = value("-seed="))
            options.seed = unsigned(std::strtoul(v, nullptr, 10));
        else if (const char* v = value("-max_len="))
            options.maxLength = std::size_t(std::atoll(v));
        else if (const char* v = value("-timeout="))
            options.timeout = std::atoi(v);
        else if (const char* v = value("-rss_limit_mb="))
            options.rssLimit = std::atol(v);
        else if (const char* v = value("-dict="))
            options.dictionary = v;
        else if (argument.starts_with('-')) {
            std::fprintf(stderr, "Unknown option %s\n", argv[i]);
            return false;
        } else
            options.seeds.emplace_back(argument);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "Usage: %s [-max_total_time=S] [-runs=N] [-seed=N] [-max_len=B] [-timeout=S] "
                     "[-rss_limit_mb=M] [-dict=FILE] SEEDS...\n",
                     argv[0]);
        return 2;
    }
    // A weak function that the target doesn't define has a null address.
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);

    std::vector<Bytes> corpus;
    for (const std::string& seed : options.seeds) {
        std::error_code error;
        // Folders are read one level deep. Their order is unspecified, so the files are sorted to
        // keep a run repeatable. An unreadable file in a folder is passed over, while a seed named
        // on the command line that can't be read ends the run with status 2.
        if (std::filesystem::is_directory(seed, error)) {
            std::vector<std::filesystem::path> files;
            for (const auto& entry : std::filesystem::directory_iterator(seed, error))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (const auto& file : files)
                if (Bytes bytes; readFile(file, bytes))
                    corpus.push_back(std::move(bytes));
        } else if (Bytes bytes; readFile(seed, bytes)) {
            corpus.push_back(std::move(bytes));
        } else {
            std::fprintf(stderr, "Can't read the seed %s\n", seed.c_str());
            return 2;
        }
    }
    // One empty input stands in for missing seeds, since the mutator picks from the corpus without
    // checking that it has any.
    if (corpus.empty())
        corpus.emplace_back();
    std::size_t largest = 4096;
    for (const Bytes& seed : corpus)
        largest = std::max(largest, seed.size());
    if (options.maxLength == 0)
        options.maxLength = largest;
    // Zero asks for a random seed. The one chosen is printed after the seeds have run, so that it
    // can be given again with -seed.
    if (options.seed == 0)
        options.seed = unsigned(std::random_device{}());

    __sanitizer_set_death_callback(onDeath);
    std::signal(SIGALRM, onTimeout);
    // The sanitizers report memory faults themselves and then call onDeath;
    // traps and aborts of the target's own checks are caught here.
    for (int signal : {SIGILL, SIGABRT})
        std::signal(signal, onCrash);

    // Looks once a second, so a shorter peak can go unseen. The thread loops until the process
    // ends and is therefore detached, with its own copy of the limit.
    std::thread([limit = options.rssLimit] {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            if (limit > 0 && residentMegabytes() > limit) {
                std::fprintf(stderr, "\nThe process grew past %ld MB.", limit);
                writeInput("oom");
                _exit(1);
            }
        }
    }).detach();

    // The input must outlive the call, as the handlers read it through currentData and not from
    // the target's copy. It is published before the alarm is armed, and the alarm is cleared
    // before the input can go away.
    const auto run = [&](const Bytes& input) {
        currentData = input.data();
        currentSize = input.size();
        running = true;
        alarm(unsigned(std::max(1, options.timeout)));
        // A copy of exactly the input's size, so reads past its end are caught.
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[std::max<std::size_t>(input.size(), 1)]);
        // An empty vector's data() may be null, which memcpy must not be given. The target still
        // gets a real pointer, to a block of one byte.
        if (!input.empty())
            std::memcpy(copy.get(), input.data(), input.size());
        LLVMFuzzerTestOneInput(copy.get(), input.size());
        alarm(0);
        running = false;
    };

    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    long long done = 0;
    for (const Bytes& seed : corpus) {
        run(seed);
        ++done;
    }
    std::fprintf(stderr, "Ran %zu seeds in %.1f s; mutating with seed %u.\n", corpus.size(), elapsed(), options.seed);

    Mutator mutator(options.seed, options.dictionary.empty() ? std::vector<Bytes>{} : readDictionary(options.dictionary),
                    options.maxLength);
    double lastReport = 0;
    // Whichever budget is spent first ends the loop. The seeds count as runs: with 10 seeds,
    // -runs=100 leaves 90 mutations, and -runs=0 runs the seeds alone.
    while ((options.runs < 0 || done < options.runs) && (options.maxTotalTime <= 0 || elapsed() < options.maxTotalTime)) {
        // With neither budget set the loop would have no end, so only the seeds are run.
        if (options.runs < 0 && options.maxTotalTime <= 0)
            break;
        Bytes input = corpus[mutator.below(corpus.size())];
        mutator.mutate(input, corpus);
        run(input);
        ++done;
        if (elapsed() - lastReport >= 30) {
            lastReport = elapsed();
            std::fprintf(stderr, "#%lld  %.0f s  %.1f runs/s  rss %ld MB\n", done, lastReport, done / lastReport,
                         residentMegabytes());
        }
    }
    // Reached only when no input was at fault, since each kind of finding ends the process on the
    // spot.
    std::fprintf(stderr, "Done: %lld runs in %.1f s, nothing found.\n", done, elapsed());
    return 0;
}
