#include "scanreg/InitOrder.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>

#include "kernel/CrashGuard.h"
#include "kernel/Helpers.h"
#include "platform/Drives.h"
#include "platform/Text.h"
#include "scanreg/MatchPatterns.h"

namespace vl {
namespace {

constexpr std::string_view kLocalDrives = "%localdrives%";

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

namespace {

// Where the ordering is, for the crash report: its step and its three loop positions.
struct OrderPosition {
    int16_t line = 0;
    int index = 0, counter = 0, part = 0;
};

void OrderRegistry(ScanRegistry& registry, const Folders& folders, OrderPosition& at)
{
    at.line = 0;
    const int scanCount = registry.Scans.Count();
    const std::vector<char> fixedDrives = FixedDriveLetters();
    std::vector<int> weight(scanCount + 1, 0);
    std::vector<std::string> expanded(scanCount + 1);
    std::vector<int> specific(scanCount + 1, 0);
    for (at.index = 1; at.index <= scanCount; ++at.index) {
        ScanDef& scan = registry.Scans[at.index];
        at.line = 1;
        std::string e = ExpandFolderVariables(scan.LocationList, folders);
        e = ExpandLocalDrives(e, fixedDrives);
        at.line = 2;
        // "%windir%\Temp" and "C:\" + "\Cache" both leave a doubled backslash behind.
        e = ReplaceText(e, "\\\\", "\\");
        scan.LocationList = e;
        expanded[at.index] = std::move(e);
        weight[at.index] = ScanWeight(scan);
        specific[at.index] = Specificity(scan);
    }

    at.line = 3;
    at.index = 0;
    const std::vector<int> scanOrder = SortedPositions(weight, expanded, specific);
    at.line = 4;
    Reorder(
        scanOrder,
        [&](int to, int from) {
            at.line = 5;
            registry.CopyScan(to, from);
        },
        at.index);

    at.line = 6;
    for (at.index = 1; at.index <= scanCount; ++at.index) {
        ScanDef& scan = registry.Scans[at.index];
        SplitInto(scan.LocationList, scan.Locations, scan.LocationCount, &scan.LocationLengths);
        SplitInto(ToUpper(scan.NameList), scan.Names, scan.NameCount, &scan.NameLengths);
    }

    const int checkCount = registry.SafetyChecks.Count();
    std::vector<int> checkWeight(checkCount + 1, 0);
    std::vector<std::string> checkText(checkCount + 1);
    at.line = 7;
    for (at.index = 1; at.index <= checkCount; ++at.index) {
        SafetyCheck& check = registry.SafetyChecks[at.index];
        std::string f = ReplaceText(ExpandFolderVariables(check.LocationList, folders), "\\\\", "\\");
        check.LocationList = f;
        checkText[at.index] = std::move(f);
        checkWeight[at.index] = CheckWeight(check);
    }

    at.line = 8;
    at.index = 0;
    const std::vector<int> checkOrder = SortedPositions(checkWeight, checkText);
    at.line = 9;
    std::vector<bool> ignoredZero(scanCount + 1, false);
    for (at.counter = 1; at.counter <= scanCount; ++at.counter)
        ignoredZero[at.counter] = registry.Scans[at.counter].IgnoredChecks[0];
    Reorder(
        checkOrder, [&](int to, int from) { registry.CopySafetyCheck(to, from); }, at.index);
    for (at.counter = 1; at.counter <= scanCount; ++at.counter)
        registry.Scans[at.counter].IgnoredChecks.Set(0, ignoredZero[at.counter]);

    at.line = 10;
    at.counter = 0;
    for (at.index = 1; at.index <= checkCount; ++at.index) {
        SafetyCheck& check = registry.SafetyChecks[at.index];
        SplitInto(ToUpper(check.LocationList), check.Locations, check.LocationCount, nullptr);
        for (at.part = 1; at.part <= check.LocationCount; ++at.part)
            check.Locations[at.part] = WithTrailingBackslash(check.Locations[at.part]);
        SplitInto(ToUpper(check.FileNameList), check.FileNames, check.FileNameCount, nullptr);
        SplitInto(check.ContentList, check.ContentStrings, check.ContentCount, nullptr);
    }
}

} // namespace

bool InitOrder(ScanRegistry& registry, const Folders& folders, CrashReporter& crashReporter)
{
    OrderPosition at;
    return Guard(crashReporter, "InitOrder", [&] { OrderRegistry(registry, folders, at); },
                 [&](ErrorRecord& r) {
                     r.line = at.line;
                     r.value1 = std::to_string(at.index);
                     r.value2 = std::to_string(at.counter);
                     r.value3 = std::to_string(at.part);
                 });
}

} // namespace vl
