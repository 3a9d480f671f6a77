#pragma once
// The updater's byte formats: the task file ("QNL"), the download package ("QNF"), the
// variables file and version.dat. Readers never trust a length: every field is checked
// against the bytes that are really there.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kernel/Messages.h"

namespace vl::updater {

// Header flags.
enum HeaderFlag : uint16_t {
    kRunAfter = 1,           // a program to start after completion follows
    kRunOnAbandon = 2,       // a program to start when abandoned follows
    kBaseAddress = 4,        // a base address follows
    kServerRequest = 8,      // a server request (port, URL) follows
    kNoFileTasks = 16,       // entries are neither prepared, downloaded nor installed
    kVersionList = 32,       // a version list follows; entries carry a step number
    kPostBody = 64,          // the request is a POST with a body template
    kVariablesFile = 128,    // the body takes its values from a variables file
    kSimpleMode = 256,       // run time only: started with "/S"
};

// Entry flags.
enum EntryFlag : uint16_t {
    kHasDescription = 1,
    kRelativeUrl = 2,
    kVersionGate = 4,
    kZlibBody = 8,
    kInProgramFolder = 16,
    kInWindowsFolder = 32,
    kInSystemFolder = 64,
    kInTempFolder = 128,
    kSelected = 256,         // run time only
};

struct TaskHeader {
    uint16_t flags = 0;
    std::string caption;
    int16_t port = 0;
    std::string requestUrl;
    std::string variablesFile;
    std::string bodyTemplate;
    std::string runAfter;
    std::string runOnAbandon;
    std::string baseAddress;
};

struct VersionStep {
    uint8_t major = 0;
    uint8_t minor = 0;
};

struct TaskEntry {
    uint16_t flags = 0;
    uint16_t step = 0;
    uint32_t reserved = 0;
    uint8_t requiredMajor = 0;
    uint8_t requiredMinor = 0;
    uint16_t requiredRevision = 0;
    std::string url;
    std::string target;
    std::string description;
    // Run time.
    std::string tempFile;
    uint32_t packageCrc = 0;
};

struct TaskFile {
    TaskHeader header;
    std::vector<VersionStep> steps;
    std::vector<TaskEntry> entries;
};

// The standard reflected table of polynomial 0xEDB88320.
const std::array<uint32_t, 256>& Crc32Table();
// One register update per byte; no inversion inside.
uint32_t UpdateCrc32(uint32_t crc, const void* bytes, size_t count);
// The standard CRC-32 (started at all ones, inverted at the end).
uint32_t StandardCrc32(std::string_view bytes);

// Reader messages.
inline constexpr std::string_view kInvalidFormat = "Invalid file format";
inline constexpr std::string_view kUnsupportedVersion = "Unsupported version";
inline constexpr std::string_view kCorruptData = "Corrupt Quenlo Data";

// Parses task-file bytes; on failure the message to show is in `error`.
std::optional<TaskFile> ParseTaskFile(std::string_view bytes, std::string* error);
// ReadTaskFile: reads and checks a task file; on failure shows its message and returns false.
bool ReadTaskFile(std::string_view path, TaskFile& into, Messages& messages);
// The bytes of a task file (check value filled in). Texts longer than their length field
// allows are refused (no value, reason in `error`).
std::optional<std::string> WriteTaskFile(const TaskFile& task, std::string* error = nullptr);

// Download packages.
inline constexpr size_t kPackageHeaderSize = 11;
std::string BuildPackage(std::string_view body);
// True when the bytes are a whole package: magic, length and CRC; the stored CRC goes to `crc`.
bool CheckPackage(std::string_view bytes, uint32_t* crc = nullptr);

// Variables file: (name, value) pairs in file order.
using Variables = std::vector<std::pair<std::string, std::string>>;
std::optional<Variables> ParseVariables(std::string_view bytes);
std::string WriteVariables(const Variables& variables);
// Replaces every name in file order, left to right; inserted text is not searched again.
// With formEncode each value is encoded as a form field (the request body is sent as
// application/x-www-form-urlencoded), so a value holding "&" or "=" cannot add or change
// fields the server sees.
std::string SubstituteVariables(std::string_view body, const Variables& variables, bool formEncode = false);
// A value encoded as a form field: letters, digits and "-._~*" as they are, a blank as "+",
// every other byte as "%XX".
std::string FormEncode(std::string_view value);

// version.dat.
struct VersionDat {
    uint8_t major = 0;
    uint8_t minor = 0;
    std::string releaseDate;
    std::string taskFile;
};
std::optional<VersionDat> ParseVersionDat(std::string_view bytes);
std::optional<std::string> WriteVersionDat(const VersionDat& dat);

} // namespace vl::updater
