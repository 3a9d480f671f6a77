/*
 * Keeps locked file paths lower-cased, both as an ordered list and as counts per path, and reads
 * and writes them as a text file with a header line. entries_ holds every occurrence; counts_
 * answers membership and drops a path whose count reaches zero. LoadHiddenList rebuilds both from
 * the file and records whether it was unreadable or kept although invalid; Write leaves the file
 * alone in either case.
 */
#include "report/LockList.h"

#include "kernel/Helpers.h"
#include "kernel/Messages.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "platform/TextEscape.h"

namespace vl::report {

void LockList::Count(const std::string& lowered, int delta)
{
    // operator[] creates a zero count, and any count at or below zero is erased, so counts_ holds
    // only positive counts.
    auto& n = counts_[lowered];
    n += delta;
    if (n <= 0) counts_.erase(lowered);
}

bool LockList::IsInLockList(std::string_view path) const
{
    // Paths are stored lower-cased, so the lookup ignores case.
    return counts_.count(ToLower(path)) != 0;
}

void LockList::Append(std::string_view path)
{
    entries_.push_back(ToLower(path));
    Count(entries_.back(), +1);
    changed_ = true;
}

bool LockList::RemoveFirst(std::string_view path)
{
    const std::string lowered = ToLower(path);
    // The count lookup avoids scanning entries_ for a path that is not there.
    if (!counts_.count(lowered)) return false;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i] != lowered) continue;
        Count(lowered, -1);
        // The last entry moves into the freed slot, so the order changes: removing "a" from [a, b,
        // c] leaves [c, b].
        if (i + 1 != entries_.size()) entries_[i] = std::move(entries_.back());
        entries_.pop_back();
        changed_ = true;
        return true;
    }
    return false;
}

void LockList::Replace(const std::vector<std::string>& entries)
{
    // Duplicates are kept, and each one is counted.
    Clear();
    for (const auto& e : entries) {
        entries_.push_back(ToLower(e));
        Count(entries_.back(), +1);
    }
    changed_ = true;
}

void LockList::Clear()
{
    entries_.clear();
    counts_.clear();
}

std::optional<std::vector<std::string>> LockList::ParseHiddenList(std::string_view bytes)
{
    std::string_view rest = bytes;
    auto nextLine = [&rest]() {
        // A line ends at CR LF, a lone CR or LF; a CR LF pair is consumed as one break, so it
        // makes no empty line.
        const size_t end = rest.find_first_of("\r\n");
        std::string_view line = rest.substr(0, end);
        if (end == std::string_view::npos) {
            rest = {};
        } else {
            rest.remove_prefix(end + ((rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n') ? 2 : 1));
        }
        return line;
    };
    // Empty input, or a first line that is not exactly kLockListHeader, is rejected.
    if (rest.empty() || nextLine() != kLockListHeader) return std::nullopt;
    std::vector<std::string> paths;
    while (!rest.empty()) {
        const std::string_view line = nextLine();
        // Blank lines are skipped.
        if (!line.empty()) paths.push_back(DecodeListLine(line));
    }
    return paths;
}

std::string LockList::HiddenListText(const std::vector<std::string>& paths)
{
    std::string text(kLockListHeader);
    // Every line, the last included, ends in CR LF.
    text += "\r\n";
    for (const auto& e : paths) {
        text += EncodeListLine(e);
        text += "\r\n";
    }
    return text;
}

std::string LockList::UnreadableText() const
{
    return "The file lock list could not be read:\r\n" + filePath_ + "\r\n" + readError_ +
           "\r\n\r\nUntil it can be read, every file counts as locked: none is given a Delete tag or removed.";
}

void LockList::LoadHiddenList(Messages& messages)
{
    Clear();
    // Resets the flags so a failure from an earlier load does not carry over.
    unreadable_ = false;
    readError_.clear();
    kept_ = false;
    // A missing file leaves an empty list that Write may create.
    if (!PathExists(filePath_)) return;
    // A read failure leaves what was read so far; read whole, that is nothing. A list that
    // protects nothing without a word would let its files be removed, so the user hears of it.
    const auto bytes = platform::ReadWholeFile(filePath_, &readError_);
    if (!bytes) {
        unreadable_ = true;
        messages.ShowMessage(UnreadableText(), "File Lock List", 0);
        return;
    }

    const std::optional<std::vector<std::string>> paths = ParseHiddenList(*bytes);
    if (!paths) {
        // Unattended runs ask nothing: an invalid file counts as unreadable, so it is reported and
        // never overwritten.
        if (unattended_) {
            unreadable_ = true;
            readError_ = "its first line is not \"" + std::string(kLockListHeader) + "\"";
            messages.ShowMessage(UnreadableText(), "File Lock List", 0);
            return;
        }
        if (messages.AskQuestion("Hidden File List file is not valid!\r\nDelete the file and create a new hidden list?",
                                 "Hidden File List", 0)) {
            // Attributes are cleared before the delete; the next Write creates a new file.
            platform::SetFileAttributes(filePath_, 0);
            platform::DeleteFile(filePath_);
        } else {
            // The invalid file stays, and Write will not replace it.
            kept_ = true;
        }
        return;
    }
    for (const std::string& path : *paths) {
        // Locks of files deleted since are dropped here and vanish from the file at its next write.
        if (PathExists(path)) {
            entries_.push_back(ToLower(path));
            Count(entries_.back(), +1);
        }
    }
}

bool LockList::Write() const
{
    // The locks of this run still hold in memory; the file keeps those of every earlier one.
    if (unreadable_ || kept_) return false;
    // Writes only the entries still in memory, so locks dropped at load are gone from the file.
    return platform::WriteWholeFile(filePath_, HiddenListText(entries_));
}

} // namespace vl::report
