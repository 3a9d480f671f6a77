/*
 * Reads and writes the updater's little-endian byte formats. ByteReader keeps a sticky failure
 * flag, so a parser can read a run of fields and test it once; ByteWriter appends fields and later
 * patches length and check placeholders. In a task file, three magic bytes, a format byte and one
 * more byte come before a four-byte check over everything from byte 9; after it come a
 * length-prefixed header, an optional version list and length-prefixed entries, whose lengths let
 * a reader skip bytes it does not know. Packages, variables files and version.dat use the same
 * helpers.
 */
#include <cctype>
#include "updater/TaskFile.h"

#include <cstring>

#include "platform/FileSystem.h"

namespace vl::updater {
namespace {

// Little-endian reading with bounds: a field that runs past the end fails the whole read.
class ByteReader {
public:
    explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}

    size_t Position() const { return pos_; }
    // Moving to the very end is allowed; moving past it fails, and the reader stays failed.
    bool Seek(size_t pos)
    {
        if (pos > bytes_.size()) return Fail();
        pos_ = pos;
        return ok_;
    }
    bool Ok() const { return ok_; }
    bool AtEnd() const { return pos_ >= bytes_.size(); }

    uint32_t Number(size_t size)
    {
        // Once the reader has failed, every read returns 0 or an empty text. With size 2, the
        // bytes 0x34 0x12 give 0x1234.
        if (!Has(size)) return Fail(), 0;
        uint32_t value = 0;
        for (size_t i = 0; i < size; ++i) value |= uint32_t(uint8_t(bytes_[pos_ + i])) << (8 * i);
        pos_ += size;
        return value;
    }
    std::string Text(size_t lengthSize)
    {
        const uint32_t length = Number(lengthSize);
        // The length prefix is lengthSize bytes; a length larger than what remains fails the
        // reader instead of reading past the end.
        if (!ok_ || !Has(length)) return Fail(), std::string();
        std::string text(bytes_.substr(pos_, length));
        pos_ += length;
        return text;
    }

private:
    // pos_ never exceeds the size, so the subtraction cannot wrap.
    bool Has(size_t n) const { return ok_ && n <= bytes_.size() - pos_; }
    bool Fail()
    {
        ok_ = false;
        return false;
    }

    std::string_view bytes_;
    size_t pos_ = 0;
    bool ok_ = true;
};

class ByteWriter {
public:
    void Number(uint32_t value, size_t size)
    {
        for (size_t i = 0; i < size; ++i) out += char((value >> (8 * i)) & 0xFF);
    }
    bool Text(std::string_view text, size_t lengthSize)
    {
        // A one-byte prefix holds at most 255, so a 256-byte text is refused and nothing is
        // appended; a four-byte prefix refuses only sizes beyond 32 bits.
        if (lengthSize < 4 && text.size() >= (size_t(1) << (8 * lengthSize))) return false;
        if (text.size() > 0xFFFFFFFFu) return false;
        Number(uint32_t(text.size()), lengthSize);
        out += text;
        return true;
    }
    // Overwrites bytes already appended, so at + size must lie within out.
    void PatchNumber(size_t at, uint32_t value, size_t size)
    {
        for (size_t i = 0; i < size; ++i) out[at + i] = char((value >> (8 * i)) & 0xFF);
    }
    std::string out;
};

// 3 magic bytes, the format byte, one more byte and the 4-byte check make 9.
constexpr size_t kChecked = 9;   // the check value covers everything from here on

} // namespace

const std::array<uint32_t, 256>& Crc32Table()
{
    // Built once, by the static initialiser, on first use.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t {};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

uint32_t UpdateCrc32(uint32_t crc, const void* bytes, size_t count)
{
    const auto& table = Crc32Table();
    const auto* p = static_cast<const uint8_t*>(bytes);
    // The low byte of crc, mixed with each input byte, selects the table entry.
    for (size_t i = 0; i < count; ++i) crc = (crc >> 8) ^ table[(crc ^ p[i]) & 0xFF];
    return crc;
}

uint32_t StandardCrc32(std::string_view bytes)
{
    return ~UpdateCrc32(0xFFFFFFFFu, bytes.data(), bytes.size());
}

std::optional<TaskFile> ParseTaskFile(std::string_view bytes, std::string* error)
{
    auto fail = [&](std::string_view message) -> std::optional<TaskFile> {
        if (error) *error = std::string(message);
        return std::nullopt;
    };
    if (bytes.size() < 3 || bytes.substr(0, 3) != "QNL") return fail(kInvalidFormat);
    // Only format 2 is accepted; byte 4 is never read.
    if (bytes.size() < 4 || uint8_t(bytes[3]) != 2) return fail(kUnsupportedVersion);
    // Too short to hold a header block at all: nothing can be trusted.
    if (bytes.size() < 10) return fail(kCorruptData);
    ByteReader r(bytes);
    r.Seek(5);
    // The stored check is the raw register left by UpdateCrc32, without the final inversion of a
    // package's StandardCrc32; the writer stores it the same way.
    const uint32_t stored = r.Number(4);
    if (UpdateCrc32(0xFFFFFFFFu, bytes.data() + kChecked, bytes.size() - kChecked) != stored)
        return fail(kCorruptData);

    // Past the check the bytes are the maker's; a structure that still does not fit them is
    // reported the same way rather than read past its end.
    TaskFile task;
    TaskHeader& h = task.header;
    // The header length counts from byte 9 and includes this four-byte field, matching what the
    // writer patches in.
    const uint32_t headerLength = r.Number(4);
    h.flags = uint16_t(r.Number(2));
    h.caption = r.Text(1);
    if (h.flags & kServerRequest) {
        // Read unsigned and then reinterpreted, so 65535 becomes -1.
        h.port = int16_t(uint16_t(r.Number(2)));
        h.requestUrl = r.Text(1);
        if ((h.flags & kPostBody) && (h.flags & kVariablesFile)) h.variablesFile = r.Text(4);
        if (h.flags & kPostBody) h.bodyTemplate = r.Text(4);
    }
    if (h.flags & kRunAfter) h.runAfter = r.Text(1);
    if (h.flags & kRunOnAbandon) h.runOnAbandon = r.Text(1);
    if (h.flags & kBaseAddress) h.baseAddress = r.Text(1);
    // The fields read must end within the declared header, and the reader then jumps to its end,
    // skipping unknown bytes. Example: flags 0 and caption "Hi" take 4 + 2 + 1 + 2 = 9 bytes, so
    // what follows starts at byte 18.
    if (!r.Ok() || r.Position() > kChecked + size_t(headerLength) || !r.Seek(kChecked + size_t(headerLength)))
        return fail(kCorruptData);

    if (h.flags & kVersionList) {
        const uint32_t count = r.Number(2);
        for (uint32_t i = 0; i < count && r.Ok(); ++i) {
            const size_t start = r.Position();
            const uint32_t length = r.Number(2);
            VersionStep step;
            step.major = uint8_t(r.Number(1));
            step.minor = uint8_t(r.Number(1));
            // A step's length includes its own two bytes; the writer always writes 4.
            if (!r.Ok() || r.Position() > start + length || !r.Seek(start + length)) return fail(kCorruptData);
            task.steps.push_back(step);
        }
    }

    // Read as signed, so a count with its top bit set is refused; a count larger than the entries
    // present fails at the first missing one.
    const int32_t count = int32_t(r.Number(4));
    if (!r.Ok() || count < 0) return fail(kCorruptData);
    for (int32_t i = 0; i < count; ++i) {
        const size_t start = r.Position();
        const uint32_t length = r.Number(2);
        TaskEntry e;
        e.flags = uint16_t(r.Number(2));
        if (h.flags & kVersionList) e.step = uint16_t(r.Number(2));
        e.reserved = r.Number(4);
        if (e.flags & kVersionGate) {
            e.requiredMajor = uint8_t(r.Number(1));
            e.requiredMinor = uint8_t(r.Number(1));
            e.requiredRevision = uint16_t(r.Number(2));
        }
        e.url = r.Text(1);
        e.target = r.Text(1);
        if (e.flags & kHasDescription) e.description = r.Text(1);
        // As with steps, the entry length includes its prefix, and any fields past the known ones
        // are skipped.
        if (!r.Ok() || r.Position() > start + length || !r.Seek(start + length)) return fail(kCorruptData);
        // The reverse of the writer, which stores a target equal to its URL as empty.
        if (e.target.empty()) e.target = e.url;
        // Run-time bits are never taken from the file.
        e.flags &= uint16_t(~kSelected);
        task.entries.push_back(std::move(e));
    }
    task.header.flags &= uint16_t(~kSimpleMode);
    return task;
}

// Read and parse errors are shown through messages; `into` changes only on success.
bool ReadTaskFile(std::string_view path, TaskFile& into, Messages& messages)
{
    std::string reason;
    const auto bytes = platform::ReadWholeFile(path, &reason);
    if (!bytes) {
        messages.ShowMessage("Unable to read the task file:\r\n\r\n" + std::string(path) + "\r\n\r\n" + reason);
        return false;
    }
    std::string error;
    auto task = ParseTaskFile(*bytes, &error);
    if (!task) {
        messages.ShowMessage(error);
        return false;
    }
    into = std::move(*task);
    return true;
}

std::optional<std::string> WriteTaskFile(const TaskFile& task, std::string* error)
{
    const TaskHeader& h = task.header;
    ByteWriter w;
    bool ok = true;
    // Only the first failure's reason is kept, but writing goes on; the whole result is then
    // dropped at the end.
    auto text = [&](std::string_view value, size_t lengthSize, const char* what) {
        if (!w.Text(value, lengthSize)) {
            if (ok && error) *error = std::string(what) + " is too long for its field";
            ok = false;
        }
    };
    w.out = "QNL";
    w.Number(2, 1);
    w.Number(0, 1);
    w.Number(0, 4);   // check value, filled in below
    const size_t headerStart = w.out.size();
    w.Number(0, 4);
    // kSimpleMode is dropped before writing, and these same flags choose which fields follow, so
    // the layout matches what the reader derives from the stored flags.
    const uint16_t flags = uint16_t(h.flags & ~kSimpleMode);
    w.Number(flags, 2);
    text(h.caption, 1, "the caption");
    if (flags & kServerRequest) {
        w.Number(uint16_t(h.port), 2);
        text(h.requestUrl, 1, "the request URL");
        if ((flags & kPostBody) && (flags & kVariablesFile)) text(h.variablesFile, 4, "the variables file name");
        if (flags & kPostBody) text(h.bodyTemplate, 4, "the body template");
    }
    if (flags & kRunAfter) text(h.runAfter, 1, "the program to run afterwards");
    if (flags & kRunOnAbandon) text(h.runOnAbandon, 1, "the program to run on abandonment");
    if (flags & kBaseAddress) text(h.baseAddress, 1, "the base address");
    // The header length runs from byte 9 to here, with its own four bytes included.
    w.PatchNumber(headerStart, uint32_t(w.out.size() - headerStart), 4);

    if (flags & kVersionList) {
        // A step count that does not fit in two bytes makes the write fail.
        if (task.steps.size() > 0xFFFF) ok = false;
        w.Number(uint32_t(task.steps.size()), 2);
        for (const VersionStep& s : task.steps) {
            // Each step's length is its two length bytes plus major and minor.
            w.Number(4, 2);
            w.Number(s.major, 1);
            w.Number(s.minor, 1);
        }
    }
    w.Number(uint32_t(task.entries.size()), 4);
    for (const TaskEntry& e : task.entries) {
        const size_t start = w.out.size();
        // A placeholder for the entry length, patched below; the length includes these two bytes.
        w.Number(0, 2);
        const uint16_t eflags = uint16_t(e.flags & ~kSelected);
        w.Number(eflags, 2);
        if (flags & kVersionList) w.Number(e.step, 2);
        w.Number(e.reserved, 4);
        if (eflags & kVersionGate) {
            w.Number(e.requiredMajor, 1);
            w.Number(e.requiredMinor, 1);
            w.Number(e.requiredRevision, 2);
        }
        text(e.url, 1, "an entry's URL");
        // A target equal to the URL is stored empty: the reader copies the URL back.
        text(e.target == e.url ? std::string_view() : std::string_view(e.target), 1, "an entry's target name");
        if (eflags & kHasDescription) text(e.description, 1, "an entry's description");
        // The two-byte length field cannot hold an entry over 65535 bytes.
        if (w.out.size() - start > 0xFFFF) {
            if (ok && error) *error = "an entry is too long";
            ok = false;
        }
        w.PatchNumber(start, uint32_t(w.out.size() - start), 2);
    }
    if (!ok) return std::nullopt;
    // Patched last because the check covers every byte from 9 onwards, including the patched
    // lengths.
    w.PatchNumber(5, UpdateCrc32(0xFFFFFFFFu, w.out.data() + kChecked, w.out.size() - kChecked), 4);
    return std::move(w.out);
}

// The layout is "QNF", then the total length (11 plus the body), then the standard CRC-32 of the
// body; a 5-byte body gives a length of 16.
std::string BuildPackage(std::string_view body)
{
    ByteWriter w;
    w.out = "QNF";
    w.Number(uint32_t(kPackageHeaderSize + body.size()), 4);
    w.Number(StandardCrc32(body), 4);
    w.out += body;
    return std::move(w.out);
}

bool CheckPackage(std::string_view bytes, uint32_t* crc)
{
    if (bytes.size() < kPackageHeaderSize || bytes.substr(0, 3) != "QNF") return false;
    ByteReader r(bytes);
    r.Seek(3);
    // The stored length must equal the bytes present, so a truncated or padded package fails here.
    if (r.Number(4) != bytes.size()) return false;
    const uint32_t stored = r.Number(4);
    // The stored value is reported even when the CRC check below fails.
    if (crc) *crc = stored;
    return StandardCrc32(bytes.substr(kPackageHeaderSize)) == stored;
}

// Each pair is a name with a one-byte length and a value with a four-byte length, read up to the
// end; empty input gives an empty list, and a truncated pair fails the whole file.
std::optional<Variables> ParseVariables(std::string_view bytes)
{
    Variables out;
    ByteReader r(bytes);
    while (!r.AtEnd()) {
        std::string name = r.Text(1);
        std::string value = r.Text(4);
        if (!r.Ok()) return std::nullopt;
        out.emplace_back(std::move(name), std::move(value));
    }
    return out;
}

std::string WriteVariables(const Variables& variables)
{
    ByteWriter w;
    for (const auto& [name, value] : variables) {
        // Names are cut to 255 bytes so that the one-byte length can hold them.
        w.Text(name.substr(0, 255), 1);
        w.Text(value, 4);
    }
    return std::move(w.out);
}

std::string FormEncode(std::string_view value)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '*') {
            out += char(c);
        } else if (c == ' ') {
            // Example: "a&b c" becomes "a%26b+c".
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string SubstituteVariables(std::string_view body, const Variables& variables, bool formEncode)
{
    // Pieces of the body and whether a replacement put them there: a value that happens to
    // hold another variable's name (a user's message quoting "%id%") stays as typed.
    std::vector<std::pair<std::string, bool>> pieces {{std::string(body), false}};
    for (const auto& [name, value] : variables) {
        // An empty name would match at every position without moving forward.
        if (name.empty()) continue;
        std::vector<std::pair<std::string, bool>> next;
        // Inserted pieces are kept whole and never searched, and each untouched piece is split
        // around every match. Example: "id=%id%&m=%msg%" with ("%id%", "7") and then ("%msg%",
        // "%id%") gives "id=7&m=%id%".
        for (auto& [text, inserted] : pieces) {
            if (inserted) {
                next.emplace_back(std::move(text), true);
                continue;
            }
            size_t from = 0;
            for (size_t at; (at = text.find(name, from)) != std::string::npos; from = at + name.size()) {
                if (at > from) next.emplace_back(text.substr(from, at - from), false);
                next.emplace_back(formEncode ? FormEncode(value) : value, true);
            }
            if (from < text.size()) next.emplace_back(text.substr(from), false);
        }
        pieces = std::move(next);
    }
    std::string out;
    for (const auto& piece : pieces) out += piece.first;
    return out;
}

std::optional<VersionDat> ParseVersionDat(std::string_view bytes)
{
    ByteReader r(bytes);
    VersionDat dat;
    dat.major = uint8_t(r.Number(1));
    dat.minor = uint8_t(r.Number(1));
    dat.releaseDate = r.Text(1);
    dat.taskFile = r.Text(4);
    // Bytes after the task file name are not examined.
    if (!r.Ok()) return std::nullopt;
    return dat;
}

std::optional<std::string> WriteVersionDat(const VersionDat& dat)
{
    ByteWriter w;
    w.Number(dat.major, 1);
    w.Number(dat.minor, 1);
    // A release date longer than 255 bytes is refused.
    if (!w.Text(dat.releaseDate, 1) || !w.Text(dat.taskFile, 4)) return std::nullopt;
    return std::move(w.out);
}

} // namespace vl::updater
