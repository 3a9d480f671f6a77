#pragma once
// The resource pack "vlpro.pak": pictures and task files in one file, each entry stored as it
// is or as a zlib stream. The pack is checked once by OpenPack and read anew by every
// GetResource, which finds the entry by name (ASCII case ignored) and passes it through a
// "VLL" temporary file. Every failure shows its message and calls the program's shutdown;
// callers never see a missing entry in a running program. An entry that would inflate past
// kMaxInflatedEntry is damaged.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QImage>

#include "kernel/Folders.h"
#include "kernel/Messages.h"
#include "pack/PackFormat.h"

namespace vl {

namespace platform {
class ZlibLibrary;
}

class PackSource;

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
    // The same checks and reading for a pack held in memory (its header is checked as
    // OpenPack does; messages name the remembered path).
    std::optional<Resource> GetResourceFromBytes(std::string_view packBytes, std::string_view name);

    const std::string& Path() const { return path_; }

private:
    enum class Inflation { Done, Failed, RoutineFault };
    bool CheckHeader(std::string_view head, std::string_view path);
    std::optional<Resource> ReadResource(PackSource& pack, std::string_view name);
    // The entry `name` (lower case) through the temporary file; on failure no value and the
    // message to show in `failure`.
    std::optional<Resource> ReadThrough(PackSource& pack, const std::string& name, const std::string& tempPath,
                                        std::string& failure);
    Inflation InflateInto(PackSource& pack, int32_t size, const std::string& tempPath);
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
