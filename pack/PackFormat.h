#pragma once
// The byte layout of the resource pack, shared by the suite's reader and the vlpack tool:
// "ORLUNDE_PAK", the version byte 3, one byte not examined, a signed 32-bit entry count, then
// the entries (16-bit name length, name, signed 32-bit stored size, 32 bits not examined, flags,
// picture flag, data). Numbers are little-endian.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vl {

inline constexpr std::string_view kPackSignature = "ORLUNDE_PAK";
inline constexpr uint8_t kPackVersion = 3;
inline constexpr uint8_t kPackCompressed = 1;        // bit 0 of an entry's Flags
inline constexpr size_t kPackHeaderLength = 13;      // signature, version, the byte not examined
inline constexpr size_t kPackEntryFixedLength = 12;  // an entry's header without its name

// What one entry may inflate to. Pictures and task files are far smaller; a zlib stream can
// grow a thousandfold, so without this bound a few megabytes of pack could fill the disk.
inline constexpr uint64_t kMaxInflatedEntry = 32ull * 1024 * 1024;
// What all entries of a pack together may inflate to, for tools that read every entry.
inline constexpr uint64_t kMaxInflatedPack = 8 * kMaxInflatedEntry;

} // namespace vl
