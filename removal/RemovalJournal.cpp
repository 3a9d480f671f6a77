#include "removal/RemovalJournal.h"

#include <cerrno>
#include <ctime>
#include <set>

#include <fcntl.h>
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

std::optional<JournalEntry> Parse(std::string_view line)
{
    const std::vector<std::string_view> fields = Fields(line);
    // The eighth field, the change time, came later; a line without it is checked by inode alone.
    if ((fields.size() != 7 && fields.size() != 8) || fields[0].empty()) return std::nullopt;
    const auto device = Number(fields[2]), inode = Number(fields[3]);
    auto original = Unescaped(fields[4]), trash = Unescaped(fields[5]), name = Unescaped(fields[6]);
    if (!device || !inode || !original || !trash || !name) return std::nullopt;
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

void AppendLine(std::string& out, const std::string& removal, const std::string& time,
                const platform::TrashedFile& file)
{
    AppendEscaped(out, removal);
    (out += '\t') += time;
    AppendDecimal(out += '\t', file.id.device);
    AppendDecimal(out += '\t', file.id.inode);
    AppendEscaped(out += '\t', file.originalPath);
    AppendEscaped(out += '\t', file.trashFolder);
    AppendEscaped(out += '\t', file.trashName);
    AppendDecimal(out += '\t', file.changeTime);
    out += "\r\n";
}

// The journal's lines, each without its line end.
std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string LocalTime()
{
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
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
    case platform::RestoreState::NotInTrash: return "the Trash no longer holds it.";
    default: return platform::SystemErrorText(outcome.error) + "; it stays in the Trash.";
    }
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

bool RemovalJournal::Record(const std::string& removal, const std::vector<platform::TrashedFile>& files,
                            std::string& error) const
{
    if (files.empty()) return true;
    const std::string time = LocalTime();
    std::string bytes;
    for (const platform::TrashedFile& file : files) AppendLine(bytes, removal, time, file);
    if (!platform::CreateHostFolders(FolderOfHost(path_))) {
        error = platform::SystemErrorText(errno);
        return false;
    }
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = platform::SystemErrorText(errno);
        return false;
    }
    std::string_view rest = bytes;
    while (!rest.empty()) {
        const ssize_t n = write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = platform::SystemErrorText(n < 0 ? errno : ENOSPC);
            close(fd);
            return false;
        }
        rest.remove_prefix(size_t(n));
    }
    if (close(fd) != 0) {
        error = platform::SystemErrorText(errno);
        return false;
    }
    return true;
}

std::optional<std::vector<JournalEntry>> RemovalJournal::Read(std::string& error) const
{
    std::vector<JournalEntry> entries;
    if (access(path_.c_str(), F_OK) != 0 && errno == ENOENT) return entries;
    const std::optional<std::string> text = platform::ReadWholeHostFile(path_, &error);
    if (!text) return std::nullopt;
    for (std::string_view line : Lines(*text))
        if (auto entry = Parse(line)) entries.push_back(std::move(*entry));
    return entries;
}

std::string RemovalJournal::LastRemoval() const
{
    std::string error;
    const auto entries = Read(error);
    return entries && !entries->empty() ? entries->back().removal : std::string();
}

UndoSummary RemovalJournal::Undo(const std::string& removal) const
{
    UndoSummary summary;
    if (removal.empty()) return summary;
    const std::optional<std::string> text = access(path_.c_str(), F_OK) == 0
                                                ? platform::ReadWholeHostFile(path_, &summary.journalError)
                                                : std::optional<std::string>();
    if (!text) return summary;

    // Later files first: when a path was trashed twice in one removal, the older file ends up
    // waiting in the Trash rather than the newer.
    const std::vector<std::string_view> lines = Lines(*text);
    std::set<size_t> settled;
    for (size_t i = lines.size(); i-- > 0;) {
        const std::optional<JournalEntry> entry = Parse(lines[i]);
        if (!entry || entry->removal != removal) continue;
        summary.removal = removal;
        const platform::RestoreOutcome outcome = platform::RestoreFromTrash(entry->file);
        if (outcome.state == platform::RestoreState::Restored) ++summary.restored;
        else summary.notRestored.emplace_back(entry->file.originalPath, outcome);
        if (outcome.state == platform::RestoreState::Restored || outcome.state == platform::RestoreState::NotInTrash)
            settled.insert(i);
    }
    if (settled.empty()) return summary;
    std::string kept;
    for (size_t i = 0; i < lines.size(); ++i)
        if (!settled.count(i)) kept.append(lines[i]).append("\r\n");
    std::string error;
    if (!platform::WriteWholeHostFile(path_, kept, &error)) summary.journalError = error;
    return summary;
}

std::string UndoText(const UndoSummary& summary)
{
    if (summary.removal.empty()) {
        if (!summary.journalError.empty())
            return "The record of removals could not be read:\r\n\r\n" + summary.journalError;
        return "There is no removal to the Trash to undo.";
    }
    std::string text = "Velmora Professional has put back " + CountText(summary.restored, "file") + " where " +
                       (summary.restored == 1 ? "it was." : "they were.");
    for (const auto& [path, outcome] : summary.notRestored) text += "\r\n\r\n" + path + " was not put back: " + Reason(outcome);
    if (!summary.journalError.empty())
        text += "\r\n\r\nThe record of removals could not be updated: " + summary.journalError;
    return text;
}

} // namespace vl::removal
