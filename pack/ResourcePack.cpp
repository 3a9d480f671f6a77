/*
 * Finds one named resource in a resource pack, reading through a PackSource that is either a pack
 * file or bytes in memory. OpenPack checks the signature and version. Each lookup then walks the
 * entries in order with a bounds-checked PackCursor, skipping data until a name matches
 * case-insensitively. Stored entries are read straight into memory. Compressed ones are inflated
 * into a temporary file through a zlib library loaded on first use, with the output capped at
 * kMaxInflatedEntry. Pictures are loaded from that temporary file. Every failure shows a message
 * and calls the shutdown callback after the temporary file has been deleted.
 */
#include "pack/ResourcePack.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <QString>

#include "kernel/Helpers.h"
#include "platform/Drives.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/StreamFile.h"
#include "platform/Text.h"
#include "platform/ZlibLoader.h"

namespace vl {

// Where the pack's bytes come from: the file of a running program, or memory.
class PackSource {
public:
    virtual ~PackSource() = default;
    // PackCursor checks every read and skip against this total.
    virtual uint64_t Size() const = 0;
    // Exactly `count` bytes from the current position, or false.
    virtual bool Read(void* buffer, size_t count) = 0;
    // The offset counts from the start of the pack.
    virtual bool Seek(uint64_t offset) = 0;
};

namespace {

class FilePackSource : public PackSource {
public:
    // The size is taken once. A file whose size cannot be read counts as empty, so any read
    // through a cursor faults.
    explicit FilePackSource(platform::StreamFile& file) : file_(file), size_(file.Size().value_or(0)) {}
    uint64_t Size() const override { return size_; }
    bool Read(void* buffer, size_t count) override
    {
        // A short read counts as a failure, since callers rely on getting exactly count bytes.
        return file_.Read(buffer, count) == static_cast<long long>(count);
    }
    bool Seek(uint64_t offset) override { return file_.Seek(offset); }

private:
    platform::StreamFile& file_;
    uint64_t size_;
};

class MemoryPackSource : public PackSource {
public:
    // The view does not own the bytes, so the caller's buffer must outlive the source.
    explicit MemoryPackSource(std::string_view bytes) : bytes_(bytes) {}
    uint64_t Size() const override { return bytes_.size(); }
    bool Read(void* buffer, size_t count) override
    {
        // The test is written as a subtraction so that position plus count cannot overflow. Seek
        // keeps position_ at or below the size, so the subtraction never wraps. With size 20 and
        // position 18, a read of 4 is refused.
        if (count > bytes_.size() - position_) return false;
        std::memcpy(buffer, bytes_.data() + position_, count);
        position_ += count;
        return true;
    }
    bool Seek(uint64_t offset) override
    {
        if (offset > bytes_.size()) return false;
        position_ = static_cast<size_t>(offset);
        return true;
    }

private:
    std::string_view bytes_;
    size_t position_ = 0;
};

constexpr std::string_view kTwoBreaks = "\r\n\r\n";
// Compressed input is read in 16 KiB pieces, and inflated output is written in 64 KiB pieces.
constexpr size_t kInputBufferSize = 16 * 1024;
constexpr size_t kOutputBufferSize = 64 * 1024;

// A fault while walking the pack: it ends in the "There were problems reading" message.
struct PackFault {};

// The temporary file of one call, deleted on every way out.
class TempFile {
public:
    explicit TempFile(std::string path) : path_(std::move(path)) {}
    // Deleting in the destructor removes the file on every return and on every PackFault thrown
    // through the scope.
    ~TempFile() { platform::DeleteFile(path_); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

class PackCursor {
public:
    // The cursor keeps its own position, so bounds are checked before the source is touched.
    explicit PackCursor(PackSource& source) : source_(source), size_(source.Size()) {}

    std::string Read(size_t count)
    {
        // The length is checked before allocating, so a huge length in a damaged entry faults
        // instead of allocating.
        if (count > size_ - position_) throw PackFault{};
        std::string bytes(count, '\0');
        if (!source_.Read(bytes.data(), count)) throw PackFault{};
        position_ += count;
        return bytes;
    }
    uint32_t ReadUnsigned(size_t width)
    {
        std::string bytes = Read(width);
        uint32_t value = 0;
        // Bytes are combined from last to first, giving little-endian order: the bytes 0x34 0x12
        // read as 0x1234.
        for (size_t i = width; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
        return value;
    }
    // A value of 2^31 or more turns negative, and ReadEntryHeader refuses negative sizes.
    int32_t ReadInt32() { return static_cast<int32_t>(ReadUnsigned(4)); }
    void Skip(uint64_t count)
    {
        // The skip is checked against the size, then the source seeks to the absolute position.
        if (count > size_ - position_ || !source_.Seek(position_ + count)) throw PackFault{};
        position_ += count;
    }
    uint64_t Left() const { return size_ - position_; }

private:
    PackSource& source_;
    uint64_t size_;
    uint64_t position_ = 0;
};

struct EntryHeader {
    std::string name;
    int32_t size = 0;
    uint8_t flags = 0;
    bool isPicture = false;
};

EntryHeader ReadEntryHeader(PackCursor& cursor)
{
    EntryHeader entry;
    // Field order follows the layout in PackFormat.h. The name's length is 16-bit, so at most
    // 65535 bytes.
    entry.name = cursor.Read(cursor.ReadUnsigned(2));
    entry.size = cursor.ReadInt32();
    cursor.ReadUnsigned(4);   // not examined
    entry.flags = static_cast<uint8_t>(cursor.ReadUnsigned(1));
    entry.isPicture = cursor.ReadUnsigned(1) != 0;
    // The size is checked only after the whole header is read, and a negative size means a damaged
    // pack.
    if (entry.size < 0) throw PackFault{};
    return entry;
}

bool WriteAll(platform::StreamFile& file, const char* data, size_t count)
{
    return file.Write(data, count) == count;
}

} // namespace

ResourcePack::ResourcePack(const Folders& folders, Messages& messages, std::function<void()> shutDown,
                           std::string programTitle)
    : folders_(folders), messages_(messages), shutDown_(std::move(shutDown)), programTitle_(std::move(programTitle))
{
}

ResourcePack::~ResourcePack() = default;

void ResourcePack::Fail(std::string_view text, std::string_view title)
{
    // The shutdown callback is optional. Without one, only the message is shown.
    messages_.ShowMessage(text, title);
    if (shutDown_) shutDown_();
}

std::string ResourcePack::ProblemsText() const
{
    return "There were problems reading the resource file for " + programTitle_ + ".  Please reinstall " +
           programTitle_ + " and if problems persist, contact the Orlunde for assistance.";
}

bool ResourcePack::CheckHeader(std::string_view head, std::string_view path)
{
    const std::string tail = std::string(kTwoBreaks) + std::string(path) + std::string(kTwoBreaks) +
                             "Please reinstall " + programTitle_ + ".";
    // Fewer than 11 bytes, or a wrong signature, counts as damaged. A head of exactly 11 good
    // bytes fails the version test as incompatible.
    if (head.size() < kPackSignature.size() || head.substr(0, kPackSignature.size()) != kPackSignature) {
        Fail("The following resource file is damaged:" + tail);
        return false;
    }
    if (head.size() < 12 || static_cast<uint8_t>(head[11]) != kPackVersion) {
        Fail("The following resource file is incompatible." + tail);
        return false;
    }
    return true;
}

bool ResourcePack::OpenPack(std::string_view path)
{
    std::string head;
    // A file that cannot be opened leaves head empty, which is reported as damaged. path_ is set
    // only after the header passes.
    if (auto file = platform::StreamFile::Open(path, platform::StreamFile::Mode::Read)) {
        head.resize(kPackHeaderLength);
        long long got = file->Read(head.data(), head.size());
        head.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    if (!CheckHeader(head, path)) return false;
    path_ = std::string(path);
    return true;
}

std::optional<Resource> ResourcePack::GetResource(std::string_view requested)
{
    // The pack is reopened on each call and closed on return, so no handle stays open between
    // lookups.
    auto file = platform::StreamFile::Open(path_, platform::StreamFile::Mode::Read);
    if (!file) {
        Fail(ProblemsText());
        return std::nullopt;
    }
    FilePackSource source(*file);
    return ReadResource(source, requested);
}

std::optional<Resource> ResourcePack::GetResourceFromBytes(std::string_view packBytes, std::string_view requested)
{
    // The first 13 bytes are checked, and path_ serves only to name the pack in the message.
    if (!CheckHeader(packBytes.substr(0, std::min(packBytes.size(), kPackHeaderLength)), path_)) return std::nullopt;
    MemoryPackSource source(packBytes);
    return ReadResource(source, requested);
}

std::optional<Resource> ResourcePack::ReadResource(PackSource& pack, std::string_view requested)
{
    // The temporary file comes from the temp folder with the "VLL" prefix. Without one, nothing
    // can be inflated, so the lookup fails.
    auto tempPath = platform::GetTempFileName(folders_.TempFolder, "VLL");
    if (!tempPath) {
        Fail(ProblemsText());
        return std::nullopt;
    }
    std::string failure;
    std::optional<Resource> resource;
    {
        TempFile temp(*tempPath);
        // The requested name is lowercased here, and each entry name is lowercased in ReadThrough,
        // so matching ignores case.
        resource = ReadThrough(pack, ToLower(requested), temp.Path(), failure);
    }
    // The program's shutdown ends the process where it stands, so the temporary file is gone
    // before the message and the shutdown; a start that fails each time leaves none behind.
    if (!resource) Fail(failure);
    return resource;
}

std::optional<Resource> ResourcePack::ReadThrough(PackSource& pack, const std::string& name,
                                                  const std::string& tempPath, std::string& failure)
{
    Resource resource;
    bool viaTempFile = false;
    try {
        PackCursor cursor(pack);
        // The cursor skips the header bytes, because OpenPack or GetResourceFromBytes already
        // checked them.
        cursor.Skip(kPackHeaderLength);
        const int32_t count = cursor.ReadInt32();
        std::optional<EntryHeader> found;
        // A count of zero or less finds nothing. The loop stops at the first match, so a later
        // entry with the same name is never seen.
        for (int32_t i = 1; i <= count && !found; ++i) {
            EntryHeader entry = ReadEntryHeader(cursor);
            if (ToLower(entry.name) == name) found = std::move(entry);
            else cursor.Skip(static_cast<uint64_t>(entry.size));
        }
        if (!found) {
            failure = "Unable to locate required resource within program file.  Reinstall " + programTitle_ +
                      " and if problems persist, contact Orlunde for assistance." + std::string(kTwoBreaks) +
                      "Resource Name:\r\n" + name;
            return std::nullopt;
        }
        resource.isPicture = found->isPicture;
        if (found->flags & kPackCompressed) {
            // The compressed size must fit in what is left of the pack before inflation starts.
            // The source is then positioned at the entry's data, since cursor and source move
            // together.
            if (static_cast<uint64_t>(found->size) > cursor.Left()) throw PackFault{};
            Inflation result = InflateInto(pack, found->size, tempPath);
            // RoutineFault means zlib could not be loaded or started. It adds its own message
            // before the PackFault that produces the general one.
            if (result == Inflation::RoutineFault)
                messages_.ShowMessage("An error occured, which should be corrected by a reinstall of this software." +
                                          std::string(kTwoBreaks) + "If further problems persist, contact technical support.",
                                      programTitle_ + " error");
            if (result != Inflation::Done) throw PackFault{};
            viaTempFile = true;
        } else {
            resource.text = cursor.Read(static_cast<size_t>(found->size));
        }
    } catch (const PackFault&) {
        failure = ProblemsText();
        return std::nullopt;
    }

    if (resource.isPicture) {
        // Pictures are decoded from the file, as the desktop's decoders take their input.
        bool written = viaTempFile || platform::WriteWholeFile(tempPath, resource.text);
        auto host = platform::Drives::Get().ToHost(tempPath);
        if (!written || !host || !resource.picture.load(QString::fromStdString(*host))) {
            failure = "Unable to read image resource within program file.  Reinstall " + programTitle_ +
                      " and if problems persist, contact Orlunde for technical assistance.";
            return std::nullopt;
        }
        resource.text.clear();
    } else if (viaTempFile) {
        // Inflated text is read back whole from the temporary file.
        auto bytes = platform::ReadWholeFile(tempPath);
        if (!bytes) {
            failure = ProblemsText();
            return std::nullopt;
        }
        resource.text = std::move(*bytes);
    }
    return resource;
}

ResourcePack::Inflation ResourcePack::InflateInto(PackSource& pack, int32_t size, const std::string& tempPath)
{
    auto out = platform::StreamFile::Open(tempPath, platform::StreamFile::Mode::Create);
    if (!out) return Inflation::Failed;
    // The zlib library is loaded once per ResourcePack and kept for later calls.
    if (!zlib_) {
        auto host = platform::Drives::Get().ToHost(WithTrailingBackslash(folders_.AppFolder) +
                                                   platform::HostProgramName("zlibvl.dll"));
        if (host) zlib_ = platform::ZlibLibrary::Load(*host);
        if (!zlib_) return Inflation::RoutineFault;
    }
    z_stream stream{};
    if (zlib_->InflateInit(stream) != Z_OK) return Inflation::RoutineFault;

    std::vector<unsigned char> input(kInputBufferSize), output(kOutputBufferSize);
    uint64_t remaining = static_cast<uint64_t>(size);
    uint64_t inflated = 0;
    int answer = Z_OK;
    bool stopped = false;
    // Each call inflates into an empty output buffer. The running total is checked before anything
    // is written, so at most 32 MiB ever reaches the file.
    auto produce = [&](int flush) {
        stream.next_out = output.data();
        stream.avail_out = static_cast<uInt>(output.size());
        answer = zlib_->Inflate(stream, flush);
        size_t produced = output.size() - stream.avail_out;
        inflated += produced;
        // Past the bound the stream is damaged, whatever zlib thinks of it.
        if (inflated > kMaxInflatedEntry) stopped = true;
        else if (produced && !WriteAll(*out, reinterpret_cast<const char*>(output.data()), produced)) stopped = true;
        return produced;
    };
    for (;;) {
        // Input is refilled only after zlib has used all of it. The loop ends when no compressed
        // bytes remain, on a failed read, on an over-limit or write failure, or on any answer
        // other than Z_OK, including Z_STREAM_END.
        if (stream.avail_in == 0) {
            if (remaining == 0) break;
            size_t chunk = static_cast<size_t>(std::min<uint64_t>(input.size(), remaining));
            if (!pack.Read(input.data(), chunk)) {
                answer = Z_ERRNO;
                break;
            }
            remaining -= chunk;
            stream.next_in = input.data();
            stream.avail_in = static_cast<uInt>(chunk);
        }
        produce(Z_NO_FLUSH);
        if (stopped || answer != Z_OK) break;
    }
    // The loop drains output with Z_FINISH while more is produced. It does not run when the stream
    // already ended.
    while (!stopped && answer == Z_OK && produce(Z_FINISH) > 0) {
    }
    zlib_->InflateEnd(stream);
    // Closing the file here flushes it before ReadThrough reads it back or loads it as a picture.
    out.reset();
    // Only a stream that reached its end is whole; a truncated one stops at Z_OK or Z_BUF_ERROR.
    return (!stopped && answer == Z_STREAM_END) ? Inflation::Done : Inflation::Failed;
}

} // namespace vl
