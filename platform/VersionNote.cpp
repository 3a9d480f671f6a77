/*
 * Reads a version triple either from an ELF note inside a 64-bit ELF file or from the trailing
 * numbers of a loaded shared library's file name. ReadVersionNote walks the section headers, loads
 * each note section of at most 1 MiB and hands its bytes to FindInNotes, which returns the first
 * note with the suite's name, note type and a 12-byte descriptor. OwnVersion applies this once to
 * the running program. LoadedLibraryVersion walks the objects loaded into the process and parses
 * each resolved file name with LibraryFileVersion.
 */
#include "platform/VersionNote.h"

#include <cstring>
#include <elf.h>
#include <filesystem>
#include <link.h>
#include <fstream>
#include <vector>

#include "platform/Process.h"

namespace vl::platform {
namespace {

// Type of the suite's version note; notes of any other type are stepped over.
constexpr uint32_t kNoteType = 1;

template <typename T>
bool ReadAt(std::ifstream& in, uint64_t offset, T& out)
{
    in.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(in.read(reinterpret_cast<char*>(&out), sizeof out));
}

// Walks the notes of one SHT_NOTE section for ours.
std::optional<FileVersion> FindInNotes(const std::vector<char>& data)
{
    size_t pos = 0;
    // Name and descriptor are each padded to a multiple of 4 bytes: 5 becomes 8, and 8 stays 8.
    auto align4 = [](size_t n) { return (n + 3) & ~size_t(3); };
    while (pos + 12 <= data.size()) {
        uint32_t nameSize, descSize, type;
        std::memcpy(&nameSize, &data[pos], 4);
        std::memcpy(&descSize, &data[pos + 4], 4);
        std::memcpy(&type, &data[pos + 8], 4);
        size_t name = pos + 12;
        size_t desc = name + align4(nameSize);
        // A descriptor running past the end of the section ends the walk with no value. The second
        // test catches a name size so large that the sum wrapped around.
        if (desc + descSize > data.size() || desc < name) return std::nullopt;
        // The name size counts the terminating zero, so the letters and the zero are compared
        // together. The descriptor must be exactly three 32-bit numbers.
        if (type == kNoteType && nameSize == 8 && std::memcmp(&data[name], "Velmora", 8) == 0 && descSize == 12) {
            FileVersion v;
            std::memcpy(&v.major, &data[desc], 4);
            std::memcpy(&v.minor, &data[desc + 4], 4);
            std::memcpy(&v.revision, &data[desc + 8], 4);
            return v;
        }
        // Moves to the next note header, past the padded descriptor.
        pos = desc + align4(descSize);
    }
    return std::nullopt;
}

} // namespace

std::optional<FileVersion> ReadVersionNote(const std::string& hostPath)
{
    std::ifstream in(hostPath, std::ios::binary);
    Elf64_Ehdr header {};
    if (!in || !ReadAt(in, 0, header)) return std::nullopt;
    // Only 64-bit ELF files with standard-size section headers are read, so a 32-bit file gives no
    // value.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
        header.e_shentsize != sizeof(Elf64_Shdr))
        return std::nullopt;
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section {};
        if (!ReadAt(in, header.e_shoff + uint64_t(i) * sizeof section, section)) return std::nullopt;
        // Note sections larger than 1 MiB are skipped rather than loaded.
        if (section.sh_type != SHT_NOTE || section.sh_size > (1u << 20)) continue;
        std::vector<char> data(section.sh_size);
        in.seekg(static_cast<std::streamoff>(section.sh_offset));
        // A short read of one section ends the whole search with no value; later sections are not
        // tried.
        if (!in.read(data.data(), static_cast<std::streamsize>(data.size()))) return std::nullopt;
        if (auto v = FindInNotes(data)) return v;
    }
    return std::nullopt;
}

FileVersion OwnVersion()
{
    // Read once, on the first call. A program without the note reports 0.0.0 from then on.
    static const FileVersion own = ReadVersionNote("/proc/self/exe").value_or(FileVersion{});
    return own;
}

std::optional<FileVersion> LibraryFileVersion(const std::string& fileName, const std::string& soName)
{
    const std::string prefix = soName + ".";
    // The name must have something after "<soName>.", so the bare soName or another library's name
    // gives no value.
    if (fileName.size() <= prefix.size() || fileName.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    unsigned parts[3] = {0, 0, 0};
    size_t at = prefix.size();
    for (int i = 0; i < 3; ++i) {
        const size_t start = at;
        // Each part takes at most 9 digits, so its value stays below 10^9 and cannot overflow. A
        // tenth digit is not a ".", so parsing stops there.
        while (at < fileName.size() && fileName[at] >= '0' && fileName[at] <= '9' && at - start < 9)
            parts[i] = parts[i] * 10 + unsigned(fileName[at++] - '0');
        // A part with no digits ends parsing, and only a missing first part is a failure:
        // "libz.so.1" and "libz.so.1." give 1.0.0, while "libz.so.1.2.13" gives 1.2.13.
        if (at == start) {
            if (i == 0) return std::nullopt;
            break;
        }
        if (at >= fileName.size() || fileName[at] != '.') break;
        ++at;
    }
    return FileVersion{parts[0], parts[1], parts[2]};
}

std::optional<FileVersion> LoadedLibraryVersion(const std::string& soName)
{
    struct Search {
        const std::string& soName;
        std::optional<FileVersion> found;
    } search{soName, std::nullopt};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto& s = *static_cast<Search*>(data);
            // The main program has an empty name here and is skipped.
            if (!info->dlpi_name || !*info->dlpi_name) return 0;
            std::error_code error;
            // The loader names the library by its short name; the file it resolves to carries the
            // full version.
            const auto file = std::filesystem::canonical(info->dlpi_name, error);
            if (error) return 0;
            s.found = LibraryFileVersion(file.filename().string(), s.soName);
            // A nonzero return stops the iteration, so the first loaded object whose file name
            // parses is the one reported.
            return s.found ? 1 : 0;
        },
        &search);
    return search.found;
}

} // namespace vl::platform
