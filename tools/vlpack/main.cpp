// vlpack: builds the resource pack "vlpro.pak" and lists or extracts one.
//
//   vlpack --out PACK [--folder DIR] [--manifest FILE] [--picture NAME=PATH] [--text NAME=PATH]...
//   vlpack --list PACK
//   vlpack --extract PACK FOLDER [NAME...]
//
// A folder gives one entry per file: pictures (.png .bmp .jpg .gif) under their name without
// extension, anything else as text under its full name. A manifest has one entry a line,
// "NAME PATH picture|text", paths relative to the manifest; "#" starts a comment. Entries are
// stored zlib-compressed when that makes them smaller. An entry may hold at most what the
// suite's reader inflates (kMaxInflatedEntry), a pack at most kMaxInflatedPack in all; --list
// and --extract stop inflating at those bounds, so a hostile pack costs them no more.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "pack/PackFormat.h"
#include "platform/Text.h"

namespace fs = std::filesystem;
using vl::kMaxInflatedEntry;
using vl::kMaxInflatedPack;

namespace {

// The pack head is these signature bytes, then the version byte and a zero byte. ReadPack expects
// this head to be 13 bytes, with the version at index 11.
const std::string kSignature(vl::kPackSignature);
constexpr unsigned char kVersion = vl::kPackVersion;

// One input file to be packed, held uncompressed, before Build decides whether to store it
// deflated.
struct Entry {
    std::string name;
    std::string data;   // original bytes
    bool isPicture = false;
};

// One entry as read back from a pack. size is the stored length, and bit 1 of flags marks stored
// as a zlib stream.
struct StoredEntry {
    std::string name;
    int32_t size = 0;
    unsigned char flags = 0;
    bool isPicture = false;
    std::string stored;
};

int Usage()
{
    std::cerr << "usage: vlpack --out PACK [--folder DIR] [--manifest FILE] [--picture NAME=PATH] [--text NAME=PATH]...\n"
                 "       vlpack --list PACK\n"
                 "       vlpack --extract PACK FOLDER [NAME...]\n";
    return 2;
}

std::optional<std::string> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool IsPictureFile(const fs::path& path)
{
    // The extension is lowered before lookup, so "LOGO.PNG" counts as a picture. ".jpeg" is
    // accepted too.
    static const std::set<std::string> kinds = {".png", ".bmp", ".jpg", ".jpeg", ".gif"};
    return kinds.count(vl::ToLower(path.extension().string())) != 0;
}

// Writes value little-endian in width bytes, lowest byte first. For example, Little(0x0102, 2)
// gives the bytes 02 01. Higher bytes beyond width are dropped.
std::string Little(uint32_t value, int width)
{
    std::string out;
    for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

std::optional<std::string> Deflate(const std::string& bytes)
{
    // The buffer starts at zlib's worst-case bound, and compress2 lowers size to the real stream
    // length.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION) != Z_OK)
        return std::nullopt;
    out.resize(size);
    return out;
}

// The inflated bytes, or the reason there are none. Inflation stops once the output passes
// `limit`.
struct Inflated {
    std::optional<std::string> bytes;
    std::string problem;
};

Inflated Inflate(const std::string& stored, uint64_t limit)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return {std::nullopt, "zlib cannot start"};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.data()));
    stream.avail_in = static_cast<uInt>(stored.size());
    std::string out;
    // Output is produced in 64 KiB chunks. The limit is checked only between chunks, so out may
    // pass limit by less than one chunk before the loop stops and the result is rejected.
    char buffer[65536];
    int answer;
    do {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        answer = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    } while (answer == Z_OK && out.size() <= limit);
    inflateEnd(&stream);
    if (out.size() > limit) return {std::nullopt, "inflates past " + std::to_string(limit) + " bytes"};
    if (answer != Z_STREAM_END) return {std::nullopt, "damaged zlib stream"};
    return {std::move(out), {}};
}

bool AddEntry(std::vector<Entry>& entries, std::string name, const fs::path& path, bool isPicture)
{
    // The length must fit the two-byte name field of the entry header.
    if (name.empty() || name.size() > 0xFFFF) {
        std::cerr << "vlpack: bad entry name \"" << name << "\"\n";
        return false;
    }
    // Each new name is compared case-insensitively with every earlier one, so "Logo" and "logo"
    // clash.
    for (const Entry& e : entries)
        if (vl::ToLower(e.name) == vl::ToLower(name)) {
            std::cerr << "vlpack: entry \"" << name << "\" given twice (names ignore case)\n";
            return false;
        }
    auto data = ReadFile(path);
    if (!data) {
        std::cerr << "vlpack: cannot read " << path << "\n";
        return false;
    }
    if (data->size() > kMaxInflatedEntry) {
        std::cerr << "vlpack: " << path << " is too large for a pack entry (at most " << kMaxInflatedEntry
                  << " bytes)\n";
        return false;
    }
    // The running total counts the new file plus all entries accepted so far. A pack is therefore
    // refused as soon as one more file would push it past kMaxInflatedPack.
    uint64_t total = data->size();
    for (const Entry& e : entries) total += e.data.size();
    if (total > kMaxInflatedPack) {
        std::cerr << "vlpack: the entries hold more than a pack may (" << kMaxInflatedPack << " bytes in all)\n";
        return false;
    }
    entries.push_back(Entry{std::move(name), std::move(*data), isPicture});
    return true;
}

bool AddFolder(std::vector<Entry>& entries, const fs::path& folder)
{
    std::error_code ec;
    std::vector<fs::path> files;
    // Only regular files directly in the folder are taken; subfolders are not walked. A folder
    // that cannot be opened sets ec and yields no files.
    for (const auto& item : fs::directory_iterator(folder, ec))
        if (item.is_regular_file()) files.push_back(item.path());
    if (ec) {
        std::cerr << "vlpack: cannot list " << folder << ": " << ec.message() << "\n";
        return false;
    }
    // Sorting makes the entry order, and so the pack bytes, the same on every run whatever order
    // the directory lists in.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        bool picture = IsPictureFile(file);
        // Pictures lose their extension, so "logo.png" becomes "logo". A "logo.bmp" beside it
        // would also become "logo" and be refused as a duplicate.
        if (!AddEntry(entries, picture ? file.stem().string() : file.filename().string(), file, picture)) return false;
    }
    return true;
}

bool AddManifest(std::vector<Entry>& entries, const fs::path& manifest)
{
    std::ifstream in(manifest);
    if (!in) {
        std::cerr << "vlpack: cannot read " << manifest << "\n";
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // A "#" anywhere cuts the rest of the line, and a line left blank is skipped. Words split
        // on whitespace, so names and paths cannot contain spaces.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string name, path, kind, extra;
        if (!(words >> name)) continue;
        if (!(words >> path >> kind) || (words >> extra) || (kind != "picture" && kind != "text")) {
            std::cerr << "vlpack: " << manifest.string() << ":" << number << ": expected NAME PATH picture|text\n";
            return false;
        }
        // Paths are resolved against the manifest's own folder, not the working folder.
        if (!AddEntry(entries, name, manifest.parent_path() / path, kind == "picture")) return false;
    }
    return true;
}

int Build(const fs::path& out, const std::vector<Entry>& entries)
{
    // The layout is signature, version byte, zero byte, and a four-byte entry count. Each entry
    // then has a two-byte name length, the name, a four-byte stored size, a four-byte original
    // size, a zlib flag byte, a picture flag byte and the stored bytes. All numbers are
    // little-endian.
    std::string pack = kSignature;
    pack += static_cast<char>(kVersion);
    pack += '\0';
    pack += Little(static_cast<uint32_t>(entries.size()), 4);
    for (const Entry& e : entries) {
        std::optional<std::string> compressed = Deflate(e.data);
        // The deflated form is kept only when strictly smaller. If compression fails or does not
        // help, the raw bytes are stored with flag 0.
        const bool useCompressed = compressed && compressed->size() < e.data.size();
        const std::string& stored = useCompressed ? *compressed : e.data;
        pack += Little(static_cast<uint32_t>(e.name.size()), 2) + e.name;
        pack += Little(static_cast<uint32_t>(stored.size()), 4);
        pack += Little(static_cast<uint32_t>(e.data.size()), 4);   // the original size, for --list
        pack += static_cast<char>(useCompressed ? 1 : 0);
        pack += static_cast<char>(e.isPicture ? 1 : 0);
        pack += stored;
    }
    // The pack is written beside OUT under a ".part" name and then renamed into place. A failed
    // write therefore leaves any earlier pack at OUT as it was.
    const fs::path temporary = out.string() + ".part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(pack.data(), static_cast<std::streamsize>(pack.size()));
        if (!file.flush()) {
            std::cerr << "vlpack: cannot write " << temporary << "\n";
            return 1;
        }
    }
    std::error_code ec;
    fs::rename(temporary, out, ec);
    if (ec) {
        std::cerr << "vlpack: cannot write " << out << ": " << ec.message() << "\n";
        return 1;
    }
    return 0;
}

std::optional<std::vector<StoredEntry>> ReadPack(const fs::path& path)
{
    auto bytes = ReadFile(path);
    if (!bytes) {
        std::cerr << "vlpack: cannot read " << path << "\n";
        return std::nullopt;
    }
    const std::string& b = *bytes;
    size_t at = 0;
    // The test count > b.size() - at cannot wrap around, because at never passes b.size(). A
    // request past the end yields nullopt instead of a short string.
    auto take = [&](size_t count) -> std::optional<std::string> {
        if (count > b.size() - at) return std::nullopt;
        std::string out = b.substr(at, count);
        at += count;
        return out;
    };
    auto number = [&](int width) -> std::optional<uint32_t> {
        auto raw = take(static_cast<size_t>(width));
        if (!raw) return std::nullopt;
        uint32_t value = 0;
        // Builds the value from the highest byte down, which reads the little-endian fields that
        // Little wrote.
        for (int i = width; i-- > 0;) value = (value << 8) | static_cast<unsigned char>((*raw)[static_cast<size_t>(i)]);
        return value;
    };
    // The 13 bytes are the 11 signature bytes, the version and the zero byte. The zero byte is not
    // checked.
    auto head = take(13);
    if (!head || head->compare(0, 11, kSignature) != 0) {
        std::cerr << "vlpack: " << path << " is not a resource pack\n";
        return std::nullopt;
    }
    if (static_cast<unsigned char>((*head)[11]) != kVersion) {
        std::cerr << "vlpack: " << path << " has pack version " << int(static_cast<unsigned char>((*head)[11]))
                  << ", not 3\n";
        return std::nullopt;
    }
    auto count = number(4);
    std::vector<StoredEntry> entries;
    for (int32_t i = 0; count && i < static_cast<int32_t>(*count); ++i) {
        StoredEntry e;
        auto nameLength = number(2);
        auto name = nameLength ? take(*nameLength) : std::nullopt;
        auto size = number(4);
        // This is the original size that Build writes. It is read only to step past it.
        auto unused = number(4);
        auto flags = number(1);
        auto picture = number(1);
        // A stored size that would be negative as int32_t counts as damage, which caps entries
        // below 2 GiB.
        auto stored = (size && static_cast<int32_t>(*size) >= 0) ? take(*size) : std::nullopt;
        if (!name || !unused || !flags || !picture || !stored) {
            std::cerr << "vlpack: " << path << " is damaged at entry " << i + 1 << "\n";
            return std::nullopt;
        }
        e.name = *name;
        e.size = static_cast<int32_t>(*size);
        e.flags = static_cast<unsigned char>(*flags);
        e.isPicture = *picture != 0;
        e.stored = std::move(*stored);
        entries.push_back(std::move(e));
    }
    // A missing count makes the loop run zero times, so the damage is reported here, after the
    // loop.
    if (!count) {
        std::cerr << "vlpack: " << path << " is damaged\n";
        return std::nullopt;
    }
    return entries;
}

// The content of an entry, inflated within what is left of the pack's budget.
Inflated Content(const StoredEntry& e, uint64_t& budget)
{
    Inflated content;
    // Bit 1 clear means the bytes are used as stored. Otherwise inflation is capped by the smaller
    // of the per-entry limit and what remains of the pack budget.
    if (!(e.flags & 1)) content.bytes = e.stored;
    else content = Inflate(e.stored, std::min(kMaxInflatedEntry, budget));
    // The budget drops by each entry's content size, clamped at zero so it cannot wrap. Later
    // entries then get less room.
    if (content.bytes) budget -= std::min<uint64_t>(budget, content.bytes->size());
    return content;
}

int List(const fs::path& path)
{
    auto entries = ReadPack(path);
    if (!entries) return 1;
    int status = 0;
    uint64_t budget = kMaxInflatedPack;
    for (const StoredEntry& e : *entries) {
        // Every entry is listed, even one that fails, whose problem replaces the size. Any failure
        // makes the exit status 1.
        const Inflated content = Content(e, budget);
        std::cout << e.name << "\t" << (e.isPicture ? "picture" : "text") << "\t" << ((e.flags & 1) ? "zlib" : "stored")
                  << "\t" << e.size << " bytes stored\t";
        if (content.bytes) std::cout << content.bytes->size() << " bytes\n";
        else {
            std::cout << content.problem << "\n";
            status = 1;
        }
    }
    return status;
}

// An entry name becomes a file name only when it cannot reach outside the folder.
bool SafeFileName(const std::string& name)
{
    // Rejects empty names, "." and "..", any slash or backslash, and embedded NUL. An accepted
    // name is always one plain file directly inside the folder.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

int Extract(const fs::path& path, const fs::path& folder, const std::vector<std::string>& names)
{
    auto entries = ReadPack(path);
    if (!entries) return 1;
    std::error_code ec;
    // Failure to create the folder is not reported here; it shows later as a failed write for each
    // entry.
    fs::create_directories(folder, ec);
    std::set<std::string> wanted, missing;
    // Wanted names are lowered, so selection ignores case, and names still missing are reported in
    // lowercase.
    for (const std::string& n : names) wanted.insert(vl::ToLower(n));
    missing = wanted;
    int status = 0;
    uint64_t budget = kMaxInflatedPack;
    for (const StoredEntry& e : *entries) {
        if (!wanted.empty() && !wanted.count(vl::ToLower(e.name))) continue;
        // An entry with an unsafe name still counts as found, so it gets only the "skipped"
        // message and not also "no entry".
        missing.erase(vl::ToLower(e.name));
        if (!SafeFileName(e.name)) {
            std::cerr << "vlpack: entry name \"" << e.name << "\" is no plain file name; skipped\n";
            status = 1;
            continue;
        }
        // The budget is spent only by entries actually extracted, so a selected subset gets the
        // whole pack budget.
        const Inflated content = Content(e, budget);
        if (!content.bytes) {
            std::cerr << "vlpack: entry \"" << e.name << "\": " << content.problem << "\n";
            status = 1;
            continue;
        }
        // Two entries whose names differ only in case map to the same file on a case-insensitive
        // file system, and the later one overwrites the earlier.
        std::ofstream out(folder / e.name, std::ios::binary | std::ios::trunc);
        out.write(content.bytes->data(), static_cast<std::streamsize>(content.bytes->size()));
        if (!out.flush()) {
            std::cerr << "vlpack: cannot write " << (folder / e.name) << "\n";
            status = 1;
        }
    }
    for (const std::string& name : missing) {
        std::cerr << "vlpack: no entry \"" << name << "\"\n";
        status = 1;
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // --list and --extract are recognised only as the first argument. Everything else is read as
    // building options.
    if (args.size() == 2 && args[0] == "--list") return List(args[1]);
    if (args.size() >= 3 && args[0] == "--extract")
        return Extract(args[1], args[2], std::vector<std::string>(args.begin() + 3, args.end()));

    std::optional<fs::path> out;
    std::vector<Entry> entries;
    // Options come in pairs, so one without a value is misuse. --out may repeat and the last one
    // wins. Entries keep the order their options give.
    for (size_t i = 0; i < args.size(); ++i) {
        if (i + 1 >= args.size()) return Usage();
        const std::string& option = args[i];
        const std::string& value = args[++i];
        bool ok = true;
        if (option == "--out") out = value;
        else if (option == "--folder") ok = AddFolder(entries, value);
        else if (option == "--manifest") ok = AddManifest(entries, value);
        else if (option == "--picture" || option == "--text") {
            size_t eq = value.find('=');
            if (eq == std::string::npos) return Usage();
            // The name is taken before the first "=" and the path after it. An empty name is
            // refused by AddEntry.
            ok = AddEntry(entries, value.substr(0, eq), value.substr(eq + 1), option == "--picture");
        } else {
            return Usage();
        }
        if (!ok) return 1;
    }
    // Zero entries is allowed and builds a pack whose count is 0.
    if (!out) return Usage();
    return Build(*out, entries);
}
