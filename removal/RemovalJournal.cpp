#include "removal/RemovalJournal.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kernel/Helpers.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "platform/Xdg.h"

namespace vl::removal {

namespace {

// Fields are separated by tabs and lines end with CR LF; a path may hold any byte, so these
// and "%" are written as "%XX".
void AppendEscaped(std::string& out, std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (c == '%' || c == '\t' || c == '\r' || c == '\n') {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::string> Unescaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += char(high * 16 + low);
        i += 2;
    }
    return out;
}

std::vector<std::string_view> Fields(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

std::optional<uint64_t> Number(std::string_view text)
{
    if (text.empty() || text.size() > 20) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + uint64_t(c - '0');
    }
    return value;
}

// A line of this version: "2", the removal, the time, the device, inode and birth time of the
// file, its original path, the trash and its name there.
constexpr std::string_view kLineVersion = "2";
constexpr size_t kLineFields = 9;

std::optional<JournalEntry> ParseLine(const std::vector<std::string_view>& fields)
{
    const auto device = Number(fields[3]), inode = Number(fields[4]), birth = Number(fields[5]);
    auto removal = Unescaped(fields[1]), original = Unescaped(fields[6]), trash = Unescaped(fields[7]),
         name = Unescaped(fields[8]);
    if (!device || !inode || !birth || !removal || removal->empty() || !original || !trash || !name)
        return std::nullopt;
    JournalEntry entry;
    entry.removal = std::move(*removal);
    entry.time = fields[2];
    entry.file = {std::move(*original), std::move(*trash), std::move(*name), {*device, *inode}, *birth};
    return entry;
}

// Lines of earlier versions: the removal, the time, the device and inode, the three paths and,
// later, the change time after the move; a line without it is checked by inode alone.
std::optional<JournalEntry> ParseEarlierLine(const std::vector<std::string_view>& fields)
{
    const auto device = Number(fields[2]), inode = Number(fields[3]);
    auto original = Unescaped(fields[4]), trash = Unescaped(fields[5]), name = Unescaped(fields[6]);
    if (fields[0].empty() || !device || !inode || !original || !trash || !name) return std::nullopt;
    JournalEntry entry;
    entry.removal = fields[0];
    entry.time = fields[1];
    entry.file = {std::move(*original), std::move(*trash), std::move(*name), {*device, *inode}};
    if (fields.size() == 8) {
        const auto changeTime = Number(fields[7]);
        if (!changeTime) return std::nullopt;
        entry.file.changeTime = *changeTime;
    }
    return entry;
}

std::optional<JournalEntry> Parse(std::string_view line)
{
    const std::vector<std::string_view> fields = Fields(line);
    if (fields.size() == kLineFields && fields[0] == kLineVersion) return ParseLine(fields);
    if (fields.size() == 7 || fields.size() == 8) return ParseEarlierLine(fields);
    return std::nullopt;
}

void AppendLine(std::string& out, const std::string& removal, const std::string& time,
                const platform::TrashedFile& file)
{
    out += kLineVersion;
    AppendEscaped(out += '\t', removal);
    (out += '\t') += time;
    AppendDecimal(out += '\t', file.id.device);
    AppendDecimal(out += '\t', file.id.inode);
    AppendDecimal(out += '\t', file.birthTime);
    AppendEscaped(out += '\t', file.originalPath);
    AppendEscaped(out += '\t', file.trashFolder);
    AppendEscaped(out += '\t', file.trashName);
    out += "\r\n";
}

// A line of the journal without its line end; one that has none was cut short.
struct Piece {
    std::string_view text;
    bool whole = true;
};

std::vector<Piece> Pieces(std::string_view text)
{
    std::vector<Piece> pieces;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool whole = end != std::string_view::npos;
        if (!whole) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (whole && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) pieces.push_back({line, whole});
        start = end + 1;
    }
    return pieces;
}

std::string FolderOfHost(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash);
}

std::string Reason(const platform::RestoreOutcome& outcome)
{
    switch (outcome.state) {
    case platform::RestoreState::Occupied: return "another file has taken its place since; it stays in the Trash.";
    case platform::RestoreState::LinkOnPath:
        return "a folder on its way has been replaced by a symbolic link since; it stays in the Trash.";
    case platform::RestoreState::Changed:
        return "it has changed in the Trash, so it cannot be told from another file that took its name there; it "
               "stays in the Trash.";
    case platform::RestoreState::NotInTrash: return "the Trash no longer holds it.";
    default: return platform::SystemErrorText(outcome.error) + "; it stays in the Trash.";
    }
}

// The lock file holds, while a batch is written, the journal's length before it, with a line end
// so that a mark cut short is no mark.
bool SetMark(int lock, uint64_t start)
{
    std::string mark;
    AppendDecimal(mark, start);
    mark += '\n';
    return pwrite(lock, mark.data(), mark.size(), 0) == ssize_t(mark.size()) && ftruncate(lock, off_t(mark.size())) == 0;
}

// A mark that cannot be cleared is settled again by the next holder, which finds nothing left to do.
bool ClearMark(int lock)
{
    struct stat st {};
    return fstat(lock, &st) == 0 && (st.st_size == 0 || ftruncate(lock, 0) == 0);
}

bool TruncateTo(int fd, uint64_t size)
{
    return ftruncate(fd, off_t(size)) == 0;
}

std::optional<uint64_t> Mark(int lock)
{
    char text[32];
    const ssize_t n = pread(lock, text, sizeof text, 0);
    if (n < 2 || text[n - 1] != '\n') return std::nullopt;
    return Number(std::string_view(text, size_t(n - 1)));
}

// The new files of rewrites that a killed run left ("." + name + "." + eight hex digits + "~").
void RemoveLeftoverRewrites(const std::string& path)
{
    const std::string folder = FolderOfHost(path);
    const std::string prefix = "." + path.substr(path.rfind('/') + 1) + ".";
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() == prefix.size() + 9 && name.substr(0, prefix.size()) == prefix && name.back() == '~')
            unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
}

// Bytes [from, to) of an open file.
std::optional<std::string> ReadRange(int fd, uint64_t from, uint64_t to)
{
    std::string bytes(size_t(to - from), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, off_t(from + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        done += size_t(n);
    }
    return bytes;
}

// The last batch of a killed run, from `start` to `size`: only lines of files that reached the
// Trash stay. False when it could not be settled.
bool SettleBatch(const std::string& path, int fd, uint64_t start, uint64_t size)
{
    const std::optional<std::string> tail = ReadRange(fd, start, size);
    if (!tail) return false;
    std::string kept;
    bool dropped = false;
    for (const Piece& piece : Pieces(*tail)) {
        const std::optional<JournalEntry> entry = piece.whole ? Parse(piece.text) : std::nullopt;
        if (!piece.whole || (entry && !platform::TrashHolds(entry->file))) {
            if (entry) platform::RemoveUnmovedInfo(entry->file, entry->time);
            dropped = true;
            continue;
        }
        kept.append(piece.text).append("\r\n");
    }
    if (!dropped) return true;
    const std::optional<std::string> head = ReadRange(fd, 0, start);
    return head && platform::WriteWholeHostFile(path, *head + kept);
}

// Makes right what a killed run left; every holder of the lock calls it before it works. It
// reads no more of the journal than the killed run's batch.
void Tidy(const std::string& path, int lock)
{
    RemoveLeftoverRewrites(path);
    const std::optional<uint64_t> start = Mark(lock);
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0 && st.st_size > 0) {
        const uint64_t size = uint64_t(st.st_size);
        char last = '\n', before = '\n';
        const bool cut = pread(fd, &last, 1, off_t(size - 1)) == 1 && last != '\n';
        const bool atLineStart = start && *start <= size &&
                                 (*start == 0 || (pread(fd, &before, 1, off_t(*start - 1)) == 1 && before == '\n'));
        const bool settled = atLineStart && SettleBatch(path, fd, *start, size);
        // A line cut short by a writer that kept no mark becomes a line of its own that reads as
        // none (a bare "%" is no escape), so that the next line is not glued to it.
        if (cut && !settled && pwrite(fd, "%\r\n", 3, off_t(size)) != 3) TruncateTo(fd, size);
    }
    if (fd >= 0) close(fd);
    ClearMark(lock);
}

// Opens and locks "<journal>.lock", waiting for its holder, then tidies. The open lock, or -1.
int TakeLock(const std::string& path, std::string& error)
{
    if (!platform::CreateHostFolders(FolderOfHost(path))) {
        error = platform::SystemErrorText(errno);
        return -1;
    }
    const int fd = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = platform::SystemErrorText(errno);
        return -1;
    }
    while (flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        error = platform::SystemErrorText(errno);
        close(fd);
        return -1;
    }
    Tidy(path, fd);
    return fd;
}

// An unreadable line as the user sees it: its fields apart.
std::string Shown(std::string_view line)
{
    std::string out;
    for (char c : line) {
        if (c == '\t') out += "  ";
        else out += c;
    }
    return out;
}

} // namespace

std::string JournalPath()
{
    return platform::XdgStateHome() + "/velmora/removals";
}

std::string RemovalJournal::NewRemovalName()
{
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    return std::to_string(now.tv_sec) + "." + std::to_string(now.tv_nsec) + "-" + std::to_string(getpid());
}

JournalBatch::JournalBatch(const RemovalJournal& journal, std::string removal) : removal_(std::move(removal))
{
    lock_ = TakeLock(journal.Path(), error_);
    if (lock_ < 0) return;
    journal_ = open(journal.Path().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    struct stat st {};
    if (journal_ < 0 || fstat(journal_, &st) != 0) {
        Fail(errno);
        return;
    }
    size_ = uint64_t(st.st_size);
}

JournalBatch::~JournalBatch()
{
    if (journal_ >= 0) close(journal_);
    if (lock_ < 0) return;
    // Every line left in the journal now names a file that moved.
    if (marked_) ClearMark(lock_);
    close(lock_);
}

void JournalBatch::Fail(int error)
{
    if (error_.empty()) error_ = platform::SystemErrorText(error);
}

void JournalBatch::Moving(const platform::TrashedFile& file, const std::string& deletionDate)
{
    lineWritten_ = false;
    if (!Usable()) return;
    if (!marked_) {
        if (!SetMark(lock_, size_)) {
            Fail(errno);
            return;
        }
        marked_ = true;
    }
    line_.clear();
    AppendLine(line_, removal_, deletionDate, file);
    lineStart_ = size_;
    std::string_view rest = line_;
    while (!rest.empty()) {
        const ssize_t n = write(journal_, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            // No part of a line stays: the file moves unrecorded, as when there is no journal.
            TruncateTo(journal_, lineStart_);
            Fail(error);
            return;
        }
        rest.remove_prefix(size_t(n));
    }
    size_ += line_.size();
    lineWritten_ = true;
    ++recorded_;
}

void JournalBatch::NotMoved(const platform::TrashedFile&)
{
    if (!lineWritten_) return;
    lineWritten_ = false;
    --recorded_;
    // The line is the journal's last, as nobody else appends while the lock is held. Should it
    // stay, it names a file that is still where it was, which an undo counts as back.
    if (TruncateTo(journal_, lineStart_)) size_ = lineStart_;
}

std::optional<std::vector<JournalEntry>> RemovalJournal::Read(std::string& error) const
{
    std::vector<JournalEntry> entries;
    if (access(path_.c_str(), F_OK) != 0 && errno == ENOENT) return entries;
    const std::optional<std::string> text = platform::ReadWholeHostFile(path_, &error);
    if (!text) return std::nullopt;
    for (const Piece& piece : Pieces(*text))
        if (auto entry = piece.whole ? Parse(piece.text) : std::nullopt) entries.push_back(std::move(*entry));
    return entries;
}

std::string RemovalJournal::LastRemoval() const
{
    std::string error;
    const auto entries = Read(error);
    return entries && !entries->empty() ? entries->back().removal : std::string();
}

UndoSummary RemovalJournal::UndoOf(const std::string* wanted) const
{
    UndoSummary summary;
    if (wanted && wanted->empty()) return summary;
    const int lock = TakeLock(path_, summary.journalError);
    if (lock < 0) return summary;
    struct Unlock {
        int fd;
        ~Unlock() { close(fd); }
    } unlock{lock};

    std::optional<std::string> text;
    if (access(path_.c_str(), F_OK) != 0 && errno == ENOENT) text.emplace();
    else text = platform::ReadWholeHostFile(path_, &summary.journalError);
    if (!text) return summary;

    const std::vector<Piece> pieces = Pieces(*text);
    std::vector<std::optional<JournalEntry>> entries(pieces.size());
    std::string removal = wanted ? *wanted : std::string();
    std::vector<bool> settled(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].whole) entries[i] = Parse(pieces[i].text);
        if (!entries[i]) {
            summary.unreadable.emplace_back(pieces[i].text);
            settled[i] = true;   // said now; kept, it would be said at every undo
        } else if (!wanted) {
            removal = entries[i]->removal;
        }
    }

    // Later files first: when a path was trashed twice in one removal, the older file ends up
    // waiting in the Trash rather than the newer.
    for (size_t i = pieces.size(); i-- > 0;) {
        if (!entries[i] || entries[i]->removal != removal) continue;
        summary.removal = removal;
        const platform::RestoreOutcome outcome = platform::RestoreFromTrash(entries[i]->file, entries[i]->time);
        if (outcome.state == platform::RestoreState::Restored) ++summary.restored;
        else summary.notRestored.emplace_back(entries[i]->file.originalPath, outcome);
        if (outcome.state == platform::RestoreState::Restored || outcome.state == platform::RestoreState::NotInTrash)
            settled[i] = true;
    }
    if (std::find(settled.begin(), settled.end(), true) == settled.end()) return summary;
    std::string kept;
    for (size_t i = 0; i < pieces.size(); ++i)
        if (!settled[i]) kept.append(pieces[i].text).append("\r\n");
    std::string error;
    if (!platform::WriteWholeHostFile(path_, kept, &error)) summary.journalError = error;
    return summary;
}

std::string UndoText(const UndoSummary& summary)
{
    if (summary.removal.empty() && summary.unreadable.empty() && !summary.journalError.empty())
        return "The record of removals could not be read:\r\n\r\n" + summary.journalError;
    std::string text;
    if (summary.removal.empty()) {
        text = "There is no removal to the Trash to undo.";
    } else {
        text = "Velmora Professional has put back " + CountText(summary.restored, "file") + " where " +
               (summary.restored == 1 ? "it was." : "they were.");
        for (const auto& [path, outcome] : summary.notRestored)
            text += "\r\n\r\n" + path + " was not put back: " + Reason(outcome);
    }
    for (const std::string& line : summary.unreadable)
        text += "\r\n\r\nThis line of the record of removals could not be read, so a file it names may have stayed "
                "in the Trash (where the desktop's Trash can restore it):\r\n" + Shown(line);
    if (!summary.journalError.empty())
        text += "\r\n\r\nThe record of removals could not be updated: " + summary.journalError;
    return text;
}

} // namespace vl::removal
