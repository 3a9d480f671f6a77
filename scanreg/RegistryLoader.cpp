#include "scanreg/RegistryLoader.h"

#include <array>
#include <memory>
#include <unordered_map>

#include <QImage>

#include "kernel/CrashGuard.h"
#include "kernel/Helpers.h"
#include "platform/StreamFile.h"
#include "scanreg/InitOrder.h"
#include "scanreg/RegistryFile.h"

namespace vl {
namespace {

constexpr std::string_view kNotRegistry =
    "The scan registry being loaded is invalid.  It is not a Scan Registry file.";
constexpr std::string_view kTooOld = "The Scan Registry being loaded is too old to support.  Update Velmora "
                                     "Professional Edition as this Scan Registry is not valid.";
constexpr std::string_view kCorruptSlots = "Corrupt Velmora Professional Scan Registry!";
constexpr std::string_view kCorruptHeader = "Corrupt scan registry header!";
constexpr std::string_view kUnrecognized =
    "The scan registry being loaded includes unrecognized data.  It is most likely that you are using an old "
    "version of Velmora Professional on a newer scan registry.  The loading of this scan registry has been "
    "cancelled.  Please update your version of Velmora Professional Edition.";
constexpr std::string_view kUnrecognizedTitle = "Unrecognized Data";
constexpr std::string_view kCritical =
    "There was a critical problem reading the scan registry file.  This problem has caused the data in the scan "
    "registry to be unstable.  Ensure you are using the latest version of Velmora Professional Edition.";

// Fault numbers of the crash report, as the suite has always numbered them.
constexpr int16_t kFaultFileNotFound = 53;
constexpr int16_t kFaultPastEnd = 62;
constexpr int16_t kFaultTypeMismatch = 13;
constexpr int16_t kFaultFileAccess = 75;
constexpr int16_t kFaultInvalidPicture = 481;

// A fatal condition with its own message, after which the program ends.
struct LoadStop {
    std::string_view text;
    std::string_view title;
};

constexpr std::array<std::string_view, 7> kRetiredScans = {
    "ICQ Temporary File", "ICQ Received File", "Text File", "Documentation File", "Compressed File",
    "Scour Exchange Incomplete Download", "Napster Incomplete Download"};

// The whole of one registry file: a file that cannot be opened is "not found", one that
// cannot be read to its end a file-access fault.
std::string ReadRegistryFile(const std::string& path)
{
    std::string error;
    auto file = platform::StreamFile::Open(path, platform::StreamFile::Mode::Read, &error);
    if (!file) throw RuntimeFault{kFaultFileNotFound, path + ": " + error};
    std::string bytes;
    bytes.reserve(static_cast<size_t>(file->Size().value_or(0)));
    char block[65536];
    for (;;) {
        const long long got = file->Read(block, sizeof block);
        if (got < 0) throw RuntimeFault{kFaultFileAccess, file->LastError()};
        if (got == 0) return bytes;
        bytes.append(block, static_cast<size_t>(got));
    }
}

// Takes a registry file's bytes from the front.
class RegistryBytes {
public:
    explicit RegistryBytes(std::string_view bytes) : rest_(bytes) {}

    // Up to `count` bytes; fewer only at the end of the file.
    std::string_view Read(size_t count)
    {
        std::string_view bytes = rest_.substr(0, std::min(count, rest_.size()));
        rest_.remove_prefix(bytes.size());
        return bytes;
    }

    std::string_view ReadExactly(size_t count)
    {
        std::string_view bytes = Read(count);
        if (bytes.size() != count) throw RuntimeFault{kFaultPastEnd, "Input past end of file"};
        return bytes;
    }

    uint64_t Left() const { return rest_.size(); }

private:
    std::string_view rest_;
};

// The first entry of each name in each table, so a record finds the entry it replaces at
// once however many records came before it.
struct MergeIndex {
    std::unordered_map<std::string, int> icons, scans, categories, checks;
};

// The message for a refused file header, or none when it is acceptable.
std::optional<std::string> CheckFileHeader(std::string_view header)
{
    if (header.substr(4, 5) != kRegistrySignature) return std::string(kNotRegistry);
    std::string_view version = header.substr(9, 2);
    if (version < "20") return std::string(kTooOld);
    if (version > "29")
        return "The Scan Registry being loaded is not supported by this version of " + std::string(kProgramTitle) + "!";
    return std::nullopt;
}

template <class T>
T& MergeTarget(RegistryTable<T>& table, std::unordered_map<std::string, int>& firstOfName, const RecordHeader& header)
{
    if (!header.AddAsNew)
        if (auto found = firstOfName.find(header.Name); found != firstOfName.end()) return table[found->second];
    T entry;
    entry.Name = header.Name;
    entry.AddAsNew = header.AddAsNew;
    const int index = table.Append(std::move(entry));
    firstOfName.emplace(header.Name, index);
    return table[index];
}

// The icon is decoded from its bytes in memory: a file of a fixed name in the shared temporary
// folder could be a link planted by another user, and would be left there as waste.
void LoadIconPicture(IconEntry& icon)
{
    const auto* data = reinterpret_cast<const uchar*>(icon.Data.data());
    const int size = static_cast<int>(icon.Data.size());
    QImage picture;
    // By its content when it is no .ico after all, as a file of that name would have been read.
    if (!picture.loadFromData(data, size, "ICO") && !picture.loadFromData(data, size))
        throw RuntimeFault{kFaultInvalidPicture, "Invalid picture: icon \"" + icon.Name + "\""};
    icon.Picture = std::move(picture);
}

void MergeRecord(ScanRegistry& registry, MergeIndex& index, const RecordHeader& header, std::string_view body)
{
    switch (header.Type) {
    case RecordIcon: {
        IconEntry& icon = MergeTarget(registry.Icons, index.icons, header);
        icon.Data = std::string(body);
        LoadIconPicture(icon);
        break;
    }
    case RecordScan: {
        // A retired scan's body is still parsed, into the working entry, so the next record reads right.
        ScanDef& target =
            IsRetiredScanName(header.Name) ? registry.Scans[0] : MergeTarget(registry.Scans, index.scans, header);
        ParseScanBody(body, registry.OverrideSlots, target);
        break;
    }
    case RecordCategory:
        ParseCategoryBody(body, MergeTarget(registry.Categories, index.categories, header));
        break;
    case RecordSafetyCheck:
        ParseSafetyCheckBody(body, MergeTarget(registry.SafetyChecks, index.checks, header));
        break;
    default:
        break;
    }
}

// Where the loader is, for the crash report.
struct LoadPosition {
    int16_t line = 0;
    int records = 0; // records begun so far, over both files
};

// Reads the records of one file up to its end record (or its last byte).
void ReadRecords(RegistryBytes& file, ScanRegistry& registry, MergeIndex& index, const RegistryLoadHooks& hooks,
                 LoadPosition& at)
{
    for (;;) {
        at.line = 4;
        if (hooks.doEvents) hooks.doEvents();
        std::string_view headerBytes = file.Read(kRecordHeaderLength);
        if (headerBytes.empty()) return;
        ++at.records;
        if (headerBytes.size() < kRecordHeaderLength) throw RuntimeFault{kFaultPastEnd, "Input past end of file"};
        if (headerBytes.substr(0, 4) != kRecordMarker) throw LoadStop{kCorruptHeader, {}};
        RecordHeader header;
        try {
            header = ParseRecordHeaderFields(headerBytes);
        } catch (const RegistryFieldError& e) {
            throw RuntimeFault{kFaultTypeMismatch, e.what()};
        }
        if (header.Type == RecordEnd) return;
        if (header.Type < RecordIcon || header.Type > RecordSafetyCheck) throw LoadStop{kUnrecognized, kUnrecognizedTitle};
        if (static_cast<uint64_t>(header.BodyLength) > file.Left()) throw LoadStop{kCritical, {}};
        std::string_view body = file.ReadExactly(static_cast<size_t>(header.BodyLength));
        try {
            MergeRecord(registry, index, header, body);
        } catch (const RegistryFieldError&) {
            throw LoadStop{kCritical, {}};
        } catch (const std::out_of_range&) {
            throw LoadStop{kCritical, {}};
        }
    }
}

// Values that the rest of the suite indexes with or counts on, checked once both files are in:
// a scan's category is looked up by its index and its percentage is averaged into every file's
// safety; InitOrder moves an Overrides column per scan and an IgnoredChecks column per check.
void CheckRanges(const ScanRegistry& registry)
{
    if (registry.Scans.Count() > registry.OverrideSlots) throw LoadStop{kCritical, {}};
    if (registry.SafetyChecks.Count() > IgnoredAdjustment::kLast) throw LoadStop{kCritical, {}};
    for (int s = 1; s <= registry.Scans.Count(); ++s) {
        const ScanDef& scan = registry.Scans[s];
        if (scan.CategoryIndex < 1 || scan.CategoryIndex > registry.Categories.Count()) throw LoadStop{kCritical, {}};
        if (scan.SafetyPercent < 0 || scan.SafetyPercent > 100) throw LoadStop{kCritical, {}};
    }
}

} // namespace

bool IsRetiredScanName(std::string_view name)
{
    for (std::string_view retired : kRetiredScans)
        if (retired == name) return true;
    return false;
}

RegistryLoadResult LoadRegistry(ScanRegistry& registry, const Folders& folders, const RegistryLoadHooks& hooks)
{
    std::string base, update;
    const bool read = Guard(
        hooks.crashReporter, "LoadRegistry",
        [&] {
            const std::string folder = WithTrailingBackslash(folders.AppFolder);
            base = ReadRegistryFile(folder + "vlpro.dat");
            update = ReadRegistryFile(folder + "vlreg.dat");
        },
        [](ErrorRecord& r) { r.value1 = "0"; }); // no record begun yet
    if (!read) {
        registry.Clear();
        registry.OverrideSlots = 0;
        return RegistryLoadResult::Crashed;
    }
    return LoadRegistryFromBytes(registry, base, update, folders, hooks);
}

RegistryLoadResult LoadRegistryFromBytes(ScanRegistry& registry, std::string_view base, std::string_view update,
                                         const Folders& folders, const RegistryLoadHooks& hooks)
{
    registry.Clear();
    registry.OverrideSlots = 0;
    LoadPosition at;
    std::optional<RegistryLoadResult> ended;
    const bool read = Guard(
        hooks.crashReporter, "LoadRegistry",
        [&] {
            try {
                RegistryBytes file1(base);
                RegistryBytes file2(update);

                at.line = 1;
                std::optional<std::string> refused = CheckFileHeader(file1.ReadExactly(kFileHeaderLength));
                if (!refused) refused = CheckFileHeader(file2.ReadExactly(kFileHeaderLength));
                if (refused) {
                    hooks.messages.ShowMessage(*refused);
                    if (hooks.endOnHeaderFault) {
                        if (hooks.shutDown) hooks.shutDown();
                        ended = RegistryLoadResult::Ended;
                        return;
                    }
                    ended = InitOrder(registry, folders, hooks.crashReporter) ? RegistryLoadResult::Rejected
                                                                              : RegistryLoadResult::Crashed;
                    return;
                }
                at.line = 3;
                auto slotCount = ParseRegistryNumber(file2.ReadExactly(kOverrideSlotsLength), 0, INT16_MAX);
                if (!slotCount) throw LoadStop{kCorruptSlots, {}};
                registry.OverrideSlots = static_cast<int16_t>(*slotCount);

                MergeIndex index;
                at.line = 2;
                ReadRecords(file1, registry, index, hooks, at);
                at.line = 2;
                ReadRecords(file2, registry, index, hooks, at);
                CheckRanges(registry);
            } catch (const LoadStop& stop) {
                hooks.messages.ShowMessage(stop.text, stop.title);
                if (hooks.shutDown) hooks.shutDown();
                ended = RegistryLoadResult::Ended;
            }
        },
        [&](ErrorRecord& r) {
            r.line = at.line;
            r.value1 = std::to_string(at.records);
        });
    if (!read) return RegistryLoadResult::Crashed;
    if (ended) return *ended;
    return InitOrder(registry, folders, hooks.crashReporter) ? RegistryLoadResult::Loaded
                                                             : RegistryLoadResult::Crashed;
}

} // namespace vl
