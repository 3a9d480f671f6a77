#pragma once
// The resource pack "vlpro.pak": pictures and task files in one file, each entry stored as it
// is or as a zlib stream. The pack is checked once by OpenPack and read anew by every
// GetResource, which finds the entry by name (ASCII case ignored) and passes it through a
// "VLL" temporary file. Every failure shows its message and calls the program's shutdown;
// callers never see a missing entry in a running program.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QImage>

#include "kernel/Folders.h"
#include "kernel/Messages.h"

namespace vl {

namespace platform {
class ZlibLibrary;
class StreamFile;
}

inline constexpr std::string_view kPackSignature = "ORLUNDE_PAK";
inline constexpr uint8_t kPackVersion = 3;
inline constexpr uint8_t kPackCompressed = 1;   // bit 0 of an entry's Flags

struct Resource {
    bool isPicture = false;
    QImage picture;     // when isPicture
    std::string text;   // otherwise: the stored bytes as they are
};

class ResourcePack {
public:
    // shutDown is the program's ShutDown(false); it does not return in a program. In tests it
    // does, and the call that failed then returns false or no value.
    ResourcePack(const Folders& folders, Messages& messages, std::function<void()> shutDown,
                 std::string programTitle = std::string(kProgramTitle));
    ~ResourcePack();
    ResourcePack(const ResourcePack&) = delete;
    ResourcePack& operator=(const ResourcePack&) = delete;

    // Checks signature and version and remembers the path (Windows-style).
    bool OpenPack(std::string_view path);
    std::optional<Resource> GetResource(std::string_view name);

    const std::string& Path() const { return path_; }

private:
    enum class Inflation { Done, Failed, RoutineFault };
    Inflation InflateInto(platform::StreamFile& pack, int32_t size, const std::string& tempPath);
    void Fail(std::string_view text, std::string_view title = {});
    std::string ProblemsText() const;

    const Folders& folders_;
    Messages& messages_;
    std::function<void()> shutDown_;
    std::string programTitle_;
    std::string path_;
    std::unique_ptr<platform::ZlibLibrary> zlib_;
};

} // namespace vl
