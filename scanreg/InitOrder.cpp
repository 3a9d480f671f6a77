#include "scanreg/InitOrder.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>

#include "kernel/Helpers.h"
#include "platform/Drives.h"
#include "platform/Text.h"
#include "scanreg/MatchPatterns.h"

namespace vl {
namespace {

constexpr std::string_view kLocalDrives = "%localdrives%";
constexpr int16_t kFaultSubscript = 9;
constexpr int16_t kFaultOverflow = 6;
constexpr int16_t kFaultOther = 51;

int16_t Count16(size_t value)
{
    if (value > static_cast<size_t>(std::numeric_limits<int16_t>::max()))
        throw std::overflow_error("more than 32767 entries or characters in a list");
    return static_cast<int16_t>(value);
}

// The list's parts at 1 to n with the whole text kept in entry 0, and their lengths.
void SplitInto(std::string_view text, std::vector<std::string>& parts, int16_t& count, std::vector<int16_t>* lengths)
{
    parts.assign(1, std::string(text));
    for (std::string& part : SplitList(text)) parts.push_back(std::move(part));
    count = Count16(parts.size() - 1);
    if (lengths) {
        lengths->assign(1, 0);
        for (size_t i = 1; i < parts.size(); ++i) lengths->push_back(Count16(parts[i].size()));
    }
}

// Positions 1..n in the order the keys ask for: weight first, then the longer location text,
// then the more specific of two locations that tie (`specific`, higher first; may be empty).
std::vector<int> SortedPositions(const std::vector<int>& weight, const std::vector<std::string>& text,
                                 const std::vector<int>& specific = {})
{
    std::vector<int> order(weight.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin() + 1, order.end(), [&](int a, int b) {
        if (weight[a] != weight[b]) return weight[a] > weight[b];
        if (text[a].size() != text[b].size()) return text[a].size() > text[b].size();
        return !specific.empty() && specific[a] > specific[b];
    });
    return order;
}

// Scans of the user's folders all have an empty location text, so they tie; one may name a
// folder inside another's (VS Code's GPU cache inside every GPU cache of the home folder), and
// the scan that names its folder exactly must be tried first: a location without wildcards
// before one with them, then the longer literal sub-path.
int Specificity(const ScanDef& scan)
{
    const std::string_view sub = scan.FolderSubPath;
    int literal = 0;
    for (char c : sub) literal += c != '*';
    return (HasWildcard(scan.LocationList) || HasWildcard(sub) ? 0 : 1 << 16) + literal;
}

// Moves the entries so that place p receives the entry that stood at order[p], walking each
// cycle of the permutation through entry 0 as the free slot.
template <class Copy>
void Reorder(const std::vector<int>& order, Copy copy, int& counter)
{
    const int n = static_cast<int>(order.size()) - 1;
    std::vector<bool> done(order.size(), false);
    for (int start = 1; start <= n; ++start) {
        counter = start;
        if (done[start] || order[start] == start) continue;
        copy(0, start);
        int place = start;
        while (order[place] != start) {
            copy(place, order[place]);
            done[place] = true;
            place = order[place];
        }
        copy(place, 0);
        done[place] = true;
    }
}

} // namespace

int ScanWeight(const ScanDef& scan)
{
    using M = ScanMatch;
    int weight = 0;
    if (scan.Has(M::MatchLocation) || scan.Has(M::MatchUserFolder)) weight += 4;
    if (scan.Has(M::MatchName) || scan.Has(M::MatchExtension) || scan.Has(M::MatchNamePrefix) ||
        scan.Has(M::MatchNameContains))
        weight += 2;
    if (scan.Has(M::MatchSizeEqual) || scan.Has(M::MatchSizeAbove) || scan.Has(M::MatchSizeBelow)) weight += 1;
    if (scan.Has(M::MatchContent)) weight += 1;
    return weight;
}

int CheckWeight(const SafetyCheck& check)
{
    using M = CheckMatch;
    int weight = 0;
    if (check.Has(M::MatchLocation)) weight += check.IncludeSubfolders ? 4 : 8;
    if (check.Has(M::MatchLocationContains)) weight += 3;
    if (check.Has(M::MatchName)) weight += 2;
    if (check.Has(M::MatchExtension)) weight += 2;
    if (check.Has(M::MatchContent)) weight += 1;
    return weight;
}

std::string ExpandFolderVariables(std::string_view text, const Folders& folders)
{
    std::string out = ReplaceText(text, "%windir%", folders.WindowsFolder);
    out = ReplaceText(out, "%bootdrive%", std::string_view(folders.WindowsFolder).substr(0, 3));
    out = ReplaceText(out, "%winsysdir%", folders.SystemFolder);
    return ReplaceText(out, "%wintempdir%", folders.TempFolder);
}

namespace {

// What an expanded location list may grow to: each "%localdrives%" copies the rest of its
// location once per drive, so variables within that rest multiply the copies; a list of a few
// hundred bytes could otherwise grow past any memory.
size_t ExpandedLimit(size_t length)
{
    return 4096 + 32 * length;
}

[[noreturn]] void TooLong(size_t limit)
{
    throw std::overflow_error("a location list grows past " + std::to_string(limit) +
                              " characters when its drives are filled in");
}

void AppendBounded(std::string& out, std::string_view text, size_t limit)
{
    if (text.size() > limit - std::min(limit, out.size())) TooLong(limit);
    out += text;
}

// One location (no "|"): the text before its first variable, then one copy of the rest per
// drive, each copy expanded the same way. The rest is the same for every drive, so it is
// expanded once, from the last variable back to the first.
void ExpandLocation(std::string_view location, const std::vector<char>& drives, size_t limit, std::string& out)
{
    size_t at = location.find(kLocalDrives);
    if (at == std::string_view::npos) return AppendBounded(out, location, limit);
    AppendBounded(out, location.substr(0, at), limit);
    if (drives.empty()) return;   // no drive: the variable takes its pattern with it
    if (drives.size() == 1) {
        // One copy of everything: each variable simply becomes the drive's root.
        const std::string root = std::string(1, drives[0]) + ":\\";
        for (size_t from = at + kLocalDrives.size();; from = at + kLocalDrives.size()) {
            AppendBounded(out, root, limit);
            at = location.find(kLocalDrives, from);
            AppendBounded(out, location.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from),
                          limit);
            if (at == std::string_view::npos) return;
        }
    }

    std::vector<std::string_view> pieces;   // the texts between the variables
    for (size_t from = at + kLocalDrives.size();; from = at + kLocalDrives.size()) {
        at = location.find(kLocalDrives, from);
        pieces.push_back(location.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) break;
    }
    // Each step below makes the rest at least twice as long, so the bound ends it within a few.
    std::string rest(pieces.back());
    for (size_t i = pieces.size() - 1; i-- > 0;) {
        // Checked before the copies are made, so the work never runs ahead of the bound.
        if (out.size() + drives.size() * (rest.size() + 4) > limit) TooLong(limit);
        std::string copies(pieces[i]);
        for (size_t d = 0; d < drives.size(); ++d) {
            if (d > 0) copies += '|';
            copies += drives[d];
            copies += ":\\";
            copies += rest;
        }
        rest = std::move(copies);
    }
    for (size_t d = 0; d < drives.size(); ++d) {
        if (d > 0) AppendBounded(out, "|", limit);
        AppendBounded(out, std::string(1, drives[d]) + ":\\", limit);
        AppendBounded(out, rest, limit);
    }
}

} // namespace

std::string ExpandLocalDrives(std::string_view text, const std::vector<char>& fixedDrives)
{
    // Locations expand one by one: a variable's pattern ends at the next "|", and what a
    // location expands to never reaches into the next one.
    const size_t limit = ExpandedLimit(text.size());
    std::string out;
    for (size_t start = 0;;) {
        const size_t bar = text.find('|', start);
        ExpandLocation(text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start),
                       fixedDrives, limit, out);
        if (bar == std::string_view::npos) return out;
        AppendBounded(out, "|", limit);
        start = bar + 1;
    }
}

std::vector<char> FixedDriveLetters()
{
    std::vector<char> letters;
    for (const platform::Drive& drive : platform::Drives::Get().List())
        if (drive.type == platform::DRIVE_FIXED) letters.push_back(drive.letter);
    return letters;
}

std::vector<std::string> SplitList(std::string_view text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t bar = text.find('|'); bar != std::string_view::npos; bar = text.find('|', start)) {
        parts.emplace_back(text.substr(start, bar - start));
        start = bar + 1;
    }
    parts.emplace_back(text.substr(start));
    return parts;
}

bool InitOrder(ScanRegistry& registry, const Folders& folders, CrashReporter& crashReporter)
{
    ErrorRecord progress;
    progress.location = "InitOrder";
    int index = 0, counter = 0;
    try {
        progress.line = 0;
        const int scanCount = registry.Scans.Count();
        const std::vector<char> fixedDrives = FixedDriveLetters();
        std::vector<int> weight(scanCount + 1, 0);
        std::vector<std::string> expanded(scanCount + 1);
        std::vector<int> specific(scanCount + 1, 0);
        for (index = 1; index <= scanCount; ++index) {
            ScanDef& scan = registry.Scans[index];
            progress.line = 1;
            std::string e = ExpandFolderVariables(scan.LocationList, folders);
            e = ExpandLocalDrives(e, fixedDrives);
            progress.line = 2;
            // "%windir%\Temp" and "C:\" + "\Cache" both leave a doubled backslash behind.
            e = ReplaceText(e, "\\\\", "\\");
            scan.LocationList = e;
            expanded[index] = std::move(e);
            weight[index] = ScanWeight(scan);
            specific[index] = Specificity(scan);
        }

        progress.line = 3;
        index = 0;
        const std::vector<int> scanOrder = SortedPositions(weight, expanded, specific);
        progress.line = 4;
        Reorder(
            scanOrder,
            [&](int to, int from) {
                progress.line = 5;
                registry.CopyScan(to, from);
            },
            index);

        progress.line = 6;
        for (index = 1; index <= scanCount; ++index) {
            ScanDef& scan = registry.Scans[index];
            SplitInto(scan.LocationList, scan.Locations, scan.LocationCount, &scan.LocationLengths);
            SplitInto(ToUpper(scan.NameList), scan.Names, scan.NameCount, &scan.NameLengths);
        }

        const int checkCount = registry.SafetyChecks.Count();
        std::vector<int> checkWeight(checkCount + 1, 0);
        std::vector<std::string> checkText(checkCount + 1);
        progress.line = 7;
        for (index = 1; index <= checkCount; ++index) {
            SafetyCheck& check = registry.SafetyChecks[index];
            std::string f = ReplaceText(ExpandFolderVariables(check.LocationList, folders), "\\\\", "\\");
            check.LocationList = f;
            checkText[index] = std::move(f);
            checkWeight[index] = CheckWeight(check);
        }

        progress.line = 8;
        index = 0;
        const std::vector<int> checkOrder = SortedPositions(checkWeight, checkText);
        progress.line = 9;
        std::vector<bool> ignoredZero(scanCount + 1, false);
        for (counter = 1; counter <= scanCount; ++counter) ignoredZero[counter] = registry.Scans[counter].IgnoredChecks[0];
        Reorder(
            checkOrder, [&](int to, int from) { registry.CopySafetyCheck(to, from); }, index);
        for (counter = 1; counter <= scanCount; ++counter)
            registry.Scans[counter].IgnoredChecks.Set(0, ignoredZero[counter]);

        progress.line = 10;
        counter = 0;
        for (index = 1; index <= checkCount; ++index) {
            SafetyCheck& check = registry.SafetyChecks[index];
            SplitInto(ToUpper(check.LocationList), check.Locations, check.LocationCount, nullptr);
            for (int k = 1; k <= check.LocationCount; ++k) check.Locations[k] = WithTrailingBackslash(check.Locations[k]);
            SplitInto(ToUpper(check.FileNameList), check.FileNames, check.FileNameCount, nullptr);
            SplitInto(check.ContentList, check.ContentStrings, check.ContentCount, nullptr);
        }
    } catch (const std::exception& e) {
        progress.number = dynamic_cast<const std::out_of_range*>(&e)    ? kFaultSubscript
                          : dynamic_cast<const std::overflow_error*>(&e) ? kFaultOverflow
                                                                         : kFaultOther;
        progress.description = e.what();
        progress.value1 = std::to_string(index);
        progress.value2 = std::to_string(counter);
        crashReporter.ReportCrash(progress);
        return false;
    }
    return true;
}

} // namespace vl
