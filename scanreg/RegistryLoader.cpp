#include "scanreg/RegistryLoader.h"

#include <array>
#include <memory>

#include <QImage>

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
constexpr int16_t kFaultOther = 51;

// An unexpected fault: it goes to the crash report, not to a message of its own.
struct LoadFault {
    int16_t number;
    std::string description;
};

// A fatal condition with its own message, after which the program ends.
struct LoadStop {
    std::string_view text;
    std::string_view title;
};

constexpr std::array<std::string_view, 7> kRetiredScans = {
    "ICQ Temporary File", "ICQ Received File", "Text File", "Documentation File", "Compressed File",
    "Scour Exchange Incomplete Download", "Napster Incomplete Download"};

class RegistryFileReader {
public:
    RegistryFileReader(const std::string& path)
    {
        std::string error;
        file_ = platform::StreamFile::Open(path, platform::StreamFile::Mode::Read, &error);
        if (!file_) throw LoadFault{kFaultFileNotFound, path + ": " + error};
        auto size = file_->Size();
        left_ = size ? *size : 0;
    }

    // Up to `count` bytes; fewer only at the end of the file.
    std::string Read(size_t count)
    {
        count = static_cast<size_t>(std::min<uint64_t>(count, left_));
        std::string bytes(count, '\0');
        size_t done = 0;
        while (done < count) {
            long long got = file_->Read(bytes.data() + done, count - done);
            if (got < 0) throw LoadFault{kFaultFileAccess, file_->LastError()};
            if (got == 0) break;
            done += static_cast<size_t>(got);
        }
        bytes.resize(done);
        left_ -= done;
        return bytes;
    }

    std::string ReadExactly(size_t count)
    {
        std::string bytes = Read(count);
        if (bytes.size() != count) throw LoadFault{kFaultPastEnd, "Input past end of file"};
        return bytes;
    }

    uint64_t Left() const { return left_; }

private:
    std::unique_ptr<platform::StreamFile> file_;
    uint64_t left_ = 0;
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
T& MergeTarget(RegistryTable<T>& table, const RecordHeader& header)
{
    if (!header.AddAsNew)
        for (int i = 1; i <= table.Count(); ++i)
            if (table[i].Name == header.Name) return table[i];
    T entry;
    entry.Name = header.Name;
    entry.AddAsNew = header.AddAsNew;
    return table[table.Append(std::move(entry))];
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
        throw LoadFault{kFaultInvalidPicture, "Invalid picture: icon \"" + icon.Name + "\""};
    icon.Picture = std::move(picture);
}

void MergeRecord(ScanRegistry& registry, const RecordHeader& header, std::string_view body)
{
    switch (header.Type) {
    case RecordIcon: {
        IconEntry& icon = MergeTarget(registry.Icons, header);
        icon.Data = std::string(body);
        LoadIconPicture(icon);
        break;
    }
    case RecordScan: {
        // A retired scan's body is still parsed, into the working entry, so the next record reads right.
        ScanDef& target = IsRetiredScanName(header.Name) ? registry.Scans[0] : MergeTarget(registry.Scans, header);
        ParseScanBody(body, registry.OverrideSlots, target);
        break;
    }
    case RecordCategory:
        ParseCategoryBody(body, MergeTarget(registry.Categories, header));
        break;
    case RecordSafetyCheck:
        ParseSafetyCheckBody(body, MergeTarget(registry.SafetyChecks, header));
        break;
    default:
        break;
    }
}

// Reads the records of one file up to its end record (or its last byte).
void ReadRecords(RegistryFileReader& file, ScanRegistry& registry, const RegistryLoadHooks& hooks,
                 ErrorRecord& progress)
{
    for (;;) {
        progress.line = 4;
        if (hooks.doEvents) hooks.doEvents();
        std::string headerBytes = file.Read(kRecordHeaderLength);
        if (headerBytes.empty()) return;
        if (headerBytes.size() < kRecordHeaderLength) throw LoadFault{kFaultPastEnd, "Input past end of file"};
        if (std::string_view(headerBytes).substr(0, 4) != kRecordMarker) throw LoadStop{kCorruptHeader, {}};
        RecordHeader header;
        try {
            header = ParseRecordHeaderFields(headerBytes);
        } catch (const RegistryFieldError& e) {
            throw LoadFault{kFaultTypeMismatch, e.what()};
        }
        if (header.Type == RecordEnd) return;
        if (header.Type < RecordIcon || header.Type > RecordSafetyCheck) throw LoadStop{kUnrecognized, kUnrecognizedTitle};
        // Checked before reading, so a damaged length never makes us allocate for bytes that are not there.
        if (static_cast<uint64_t>(header.BodyLength) > file.Left()) throw LoadStop{kCritical, {}};
        std::string body = file.ReadExactly(static_cast<size_t>(header.BodyLength));
        try {
            MergeRecord(registry, header, body);
        } catch (const RegistryFieldError&) {
            throw LoadStop{kCritical, {}};
        } catch (const std::out_of_range&) {
            throw LoadStop{kCritical, {}};
        }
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
    registry.Clear();
    registry.OverrideSlots = 0;
    ErrorRecord progress;
    progress.location = "LoadRegistry";
    int fileNumber = 1;
    try {
        const std::string folder = WithTrailingBackslash(folders.AppFolder);
        RegistryFileReader file1(folder + "vlpro.dat");
        fileNumber = 2;
        RegistryFileReader file2(folder + "vlreg.dat");

        progress.line = 1;
        fileNumber = 1;
        std::optional<std::string> refused = CheckFileHeader(file1.ReadExactly(kFileHeaderLength));
        if (!refused) {
            fileNumber = 2;
            refused = CheckFileHeader(file2.ReadExactly(kFileHeaderLength));
        }
        if (refused) {
            hooks.messages.ShowMessage(*refused);
            if (hooks.endOnHeaderFault) {
                if (hooks.shutDown) hooks.shutDown();
                return RegistryLoadResult::Ended;
            }
            return InitOrder(registry, folders, hooks.crashReporter) ? RegistryLoadResult::Rejected
                                                                     : RegistryLoadResult::Crashed;
        }
        progress.line = 3;
        auto slotCount = ParseRegistryNumber(file2.ReadExactly(kOverrideSlotsLength), 0, INT16_MAX);
        if (!slotCount) throw LoadStop{kCorruptSlots, {}};
        registry.OverrideSlots = static_cast<int16_t>(*slotCount);

        progress.line = 2;
        fileNumber = 1;
        ReadRecords(file1, registry, hooks, progress);
        progress.line = 2;
        fileNumber = 2;
        ReadRecords(file2, registry, hooks, progress);
    } catch (const LoadStop& stop) {
        hooks.messages.ShowMessage(stop.text, stop.title);
        if (hooks.shutDown) hooks.shutDown();
        return RegistryLoadResult::Ended;
    } catch (const LoadFault& fault) {
        progress.number = fault.number;
        progress.description = fault.description;
        progress.value1 = std::to_string(fileNumber);
        hooks.crashReporter.ReportCrash(progress);
        return RegistryLoadResult::Crashed;
    } catch (const std::exception& e) {
        progress.number = kFaultOther;
        progress.description = e.what();
        progress.value1 = std::to_string(fileNumber);
        hooks.crashReporter.ReportCrash(progress);
        return RegistryLoadResult::Crashed;
    }
    return InitOrder(registry, folders, hooks.crashReporter) ? RegistryLoadResult::Loaded
                                                             : RegistryLoadResult::Crashed;
}

} // namespace vl
