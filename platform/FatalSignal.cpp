/*
 * Records a fatal signal as a short key=value file and reads it back at the next start.
 * InstallFatalSignalRecord must run first: it copies the record path, its folder and the
 * program/version prefix into static buffers, and sets an alternate stack and a one-shot handler
 * for the four signals. SwapFaultLocation publishes the routine now running, and the handler adds
 * that name to the record. OnFatalSignal writes the record and re-raises the signal. On the next
 * start, TakeFatalSignalRecord reads and deletes the file, and ParseFatalSignalRecord turns its
 * text into a FatalSignalRecord.
 */
#include "platform/FatalSignal.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "platform/Xdg.h"

namespace vl::platform {
namespace {

// The same four signals are installed here and named by SignalName.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT};

// Everything the handler touches is prepared here before any signal can arrive.
char recordPath[PATH_MAX];
// The handler creates only this last level again before opening the record, in case the folder was
// removed after installation.
char recordFolder[PATH_MAX];
// Install returns false when the prefix and its terminator do not fit.
char recordPrefix[512]; // "program=...\nversion=...\n"
// Zero after a failed preparation, so the record then has no program line and
// ParseFatalSignalRecord rejects it.
size_t recordPrefixLength = 0;
// Set by SwapFaultLocation and read by the handler; null gives an empty location line.
std::atomic<const char*> faultLocation{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free, "the handler reads the location without a lock");

// The handler's own stack, so that a stack overflow can still be recorded.
alignas(16) char handlerStack[64 * 1024];

// Appends text to a fixed buffer, cut at its end; async-signal-safe.
void Append(char* buffer, size_t capacity, size_t& used, const char* text)
{
    // Stops at the terminator, at capacity or on a null text.
    for (; text && *text && used < capacity; ++text) buffer[used++] = *text;
}

void AppendNumber(char* buffer, size_t capacity, size_t& used, long long value)
{
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also works for the most negative value, whose magnitude does
    // not fit in a long long.
    unsigned long long v =
        negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    // Digits come out least significant first (407 gives 7, 0, 4) and are copied back in reverse.
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0 && n < 23);
    if (negative && used < capacity) buffer[used++] = '-';
    while (n > 0 && used < capacity) buffer[used++] = digits[--n];
}

// Builds the whole record in a 1024-byte local buffer on the alternate stack: the prefix, then the
// lines signal=, location= and time=, each ended by a line break.
void OnFatalSignal(int signal)
{
    // The calls below may change errno, and the interrupted code gets its value back.
    const int savedErrno = errno;
    char text[1024];
    size_t used = 0;
    for (size_t i = 0; i < recordPrefixLength && used < sizeof text; ++i) text[used++] = recordPrefix[i];
    Append(text, sizeof text, used, "signal=");
    AppendNumber(text, sizeof text, used, signal);
    Append(text, sizeof text, used, "\nlocation=");
    Append(text, sizeof text, used, faultLocation.load(std::memory_order_relaxed));
    Append(text, sizeof text, used, "\ntime=");
    AppendNumber(text, sizeof text, used, static_cast<long long>(time(nullptr)));
    Append(text, sizeof text, used, "\n");

    // A failed mkdir (usually EEXIST) is ignored. O_TRUNC means only the latest crash is kept.
    mkdir(recordFolder, 0700);
    const int fd = open(recordPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        // Partial writes are continued; an error or a zero-byte write ends the loop, so the
        // handler cannot spin.
        for (size_t done = 0; done < used;) {
            const ssize_t n = write(fd, text + done, used - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        close(fd);
    }
    errno = savedErrno;
    // The handler was installed to run once: the signal now takes its default action (core
    // dump, exit status), as it would have without us.
    raise(signal);
}

// The capacity includes the terminator: a 4096-byte buffer takes at most 4095 characters. On
// refusal the target is left unchanged.
bool CopyInto(char* target, size_t capacity, std::string_view text)
{
    if (text.size() >= capacity) return false;
    std::memcpy(target, text.data(), text.size());
    target[text.size()] = '\0';
    return true;
}

} // namespace

std::string StateFolder()
{
    return XdgStateHome() + "/velmora";
}

std::string FatalSignalRecordPath(std::string_view program)
{
    // For program "scan" this gives "<state folder>/scan.crash".
    return StateFolder() + "/" + std::string(program) + ".crash";
}

bool InstallFatalSignalRecord(const std::string& recordHostPath, std::string_view program, std::string_view version)
{
    const size_t slash = recordHostPath.rfind('/');
    // A path without a folder, or one directly under "/", is refused.
    if (slash == std::string::npos || slash == 0) return false;
    const std::string folder = recordHostPath.substr(0, slash);
    const std::string prefix = "program=" + std::string(program) + "\nversion=" + std::string(version) + "\n";
    // A line break inside a value would make another key.
    if (program.find('\n') != std::string_view::npos || version.find('\n') != std::string_view::npos) return false;
    // The result is ignored; the handler creates the last level again itself.
    CreateHostFolders(folder);

    // No signal may see half-prepared texts.
    sigset_t all, previous;
    sigfillset(&all);
    // With every signal blocked, a fault between the three copies cannot record a mix of old and
    // new texts.
    sigprocmask(SIG_BLOCK, &all, &previous);
    const bool prepared = CopyInto(recordPath, sizeof recordPath, recordHostPath) &&
                          CopyInto(recordFolder, sizeof recordFolder, folder) &&
                          CopyInto(recordPrefix, sizeof recordPrefix, prefix);
    recordPrefixLength = prepared ? prefix.size() : 0;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (!prepared) return false;

    stack_t stack{};
    stack.ss_sp = handlerStack;
    stack.ss_size = sizeof handlerStack;
    // SA_ONSTACK below uses this stack, so the handler still has room after the main stack
    // overflowed.
    sigaltstack(&stack, nullptr);

    struct sigaction action {
    };
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    bool ok = true;
    // sigaction runs for every signal even after one fails; the result is false if any failed.
    for (int s : kSignals) ok = sigaction(s, &action, nullptr) == 0 && ok;
    return ok;
}

const char* SwapFaultLocation(const char* location) noexcept
{
    return faultLocation.exchange(location, std::memory_order_relaxed);
}

// Lines without "=" and unknown keys are skipped, and a repeated key keeps its last value. The
// value is everything after the first "=". signal and time must be whole decimal numbers, signal
// must lie in 1..64, and program and signal are required.
std::optional<FatalSignalRecord> ParseFatalSignalRecord(std::string_view text)
{
    FatalSignalRecord record;
    bool haveProgram = false, haveSignal = false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without a line break is handled as well.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, equals);
        const std::string value(line.substr(equals + 1));
        if (key == "program") {
            record.program = value;
            haveProgram = true;
        } else if (key == "version") {
            record.version = value;
        } else if (key == "location") {
            record.location = value;
        } else if (key == "signal" || key == "time") {
            char* stop = nullptr;
            const long long number = std::strtoll(value.c_str(), &stop, 10);
            // An empty value is checked explicitly because strtoll leaves stop at the terminator
            // for "" too.
            if (value.empty() || *stop != '\0') return std::nullopt;
            if (key == "signal") {
                if (number <= 0 || number > 64) return std::nullopt;
                record.signal = int(number);
                haveSignal = true;
            } else {
                record.time = number;
            }
        }
    }
    if (!haveProgram || !haveSignal) return std::nullopt;
    return record;
}

std::optional<FatalSignalRecord> TakeFatalSignalRecord(const std::string& recordHostPath)
{
    const auto text = ReadWholeHostFile(recordHostPath);
    if (!text) return std::nullopt;
    // Deleted before parsing, so a record that does not parse is not offered again; a file that
    // cannot be read stays.
    unlink(recordHostPath.c_str());
    return ParseFatalSignalRecord(*text);
}

std::string SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal " + std::to_string(signal);
    }
}

} // namespace vl::platform
