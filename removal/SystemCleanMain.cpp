// velmora-system-clean: deletes the system's waste files that the suite found, as root, started
// through pkexec (or sudo) by the suite. It reads the request from its standard input only
// (SystemCleanProtocol.h) and trusts none of it: the allow-list and its root are compiled in,
// and every file is checked again before it goes (SystemClean.h).
//
//   velmora-system-clean          the request on standard input, a result line per file out
//   velmora-system-clean --root   prints the root of its allow-list, removes nothing
//
// Exit status: 0 all done, 1 something was kept, 2 bad usage or input (nothing done), 3 the
// root cannot be opened.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

#include "removal/SystemClean.h"

#ifndef VL_SYSTEM_ROOT
#error "VL_SYSTEM_ROOT names the root of the allow-list"
#endif

namespace {

constexpr size_t kInputLimit = 256u << 20;

bool WriteAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(size_t(n));
    }
    return true;
}

// The whole of standard input; false when it is larger than any request can be.
bool ReadInput(std::string& input)
{
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (input.size() + size_t(n) > kInputLimit) return false;
        input.append(chunk, size_t(n));
    }
}

int Fail(std::string_view message, int status)
{
    WriteAll(STDERR_FILENO, "velmora-system-clean: " + std::string(message) + "\n");
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--root") == 0) {
        WriteAll(STDOUT_FILENO, VL_SYSTEM_ROOT "\n");
        return 0;
    }
    if (argc != 1)
        return Fail("takes its request on standard input (or --root to print the root of its allow-list)", 2);
    umask(077);
    std::string input;
    if (!ReadInput(input)) return Fail("the request could not be read whole; nothing was removed", 2);

    vl::removal::SystemCleanSetup setup;
    setup.root = VL_SYSTEM_ROOT;
    std::string error;
    const int status = vl::removal::RunSystemClean(input, setup, [](std::string_view line) {
        WriteAll(STDOUT_FILENO, line);
    }, error);
    if (!error.empty()) return Fail(error, status);
    return status;
}
