#include "platform/Sound.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Drives.h"
#include "platform/Process.h"

namespace vl::platform {

namespace {

std::string FindInPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const size_t colon = rest.find(':');
        std::string folder(rest.substr(0, colon));
        if (folder.empty()) folder = ".";
        const std::string candidate = folder + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) return {};
        rest.remove_prefix(colon + 1);
    }
}

} // namespace

void PlaySoundAsync(std::string_view path)
{
    if (path.empty()) return;
    const auto host = Drives::Get().ToHost(path);
    if (!host) return;
    struct stat st {};
    if (stat(host->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    // PipeWire first, then the PulseAudio client, then bare ALSA (which plays WAV only, but
    // trying costs nothing when it is all there is).
    for (const char* player : {"pw-play", "paplay", "aplay"}) {
        const std::string program = FindInPath(player);
        if (program.empty()) continue;
        StartHelper(program, {*host});
        return;
    }
}

} // namespace vl::platform
