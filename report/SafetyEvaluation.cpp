/*
 * Rates how far a file may be removed as a percentage from 0 to 100 and, when asked to show, fills
 * a two-branch tree with the scans that matched and the checks that applied. Evaluate tests every
 * registry scan against the file by location, name, size and content, and drops findings that
 * another matched scan overrides. It sums their percentages, and then attribute reductions and
 * registry safety checks lower or raise that sum. Built-in checks, and any reduction of 0, void
 * the result to 0. BeginBatch and EndBatch bracket a run of evaluations, so that locations,
 * work-tree markers, build-output roots, git states and the open-file snapshot are worked out once
 * and shared; outside a batch they are read afresh. FileFacts reads bytes lazily, from a head its
 * scan kept when the wanted range lies inside it.
 */
#include "report/SafetyEvaluation.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <sys/stat.h>

#include "kernel/Helpers.h"
#include "kernel/KernelSettings.h"
#include "platform/Drives.h"
#include "platform/FileHead.h"
#include "platform/Walk.h"
#include "platform/FileSystem.h"
#include "platform/Text.h"
#include "platform/Trash.h"
#include "report/ReportTree.h"
#include "scanreg/MatchPatterns.h"
#include "scanreg/ScanRegistry.h"

namespace vl::report {

namespace {

// A temporary file changed within this many 100-ns units (24 hours) may still be in use.
constexpr platform::FileTime kRecentTemporary = 24ull * 3600 * 10'000'000;

// Entries 1..count of a derived list; entry 0 is working space, and a list that is shorter
// than its count (a scan that never ran has no ScanLocations) ends where it ends.
template <class Match>
bool AnyOf(const std::vector<std::string>& list, int count, Match&& match)
{
    // For example, count 5 with a list of three items (slot 0 plus two) tests j = 1..2. An empty
    // list gives last = -1, and nothing is tested.
    const int last = std::min<int>(count, int(list.size()) - 1);
    for (int j = 1; j <= last; ++j)
        if (match(list[size_t(j)])) return true;
    return false;
}

// The file facts one evaluation needs, each read at most once.
class FileFacts {
public:
    FileFacts(std::string_view path, const platform::FileEntry& info, const SafetyEvaluator::KnownFile* known)
        : path_(path), info_(info), known_(known)
    {
    }

    uint64_t Size() const { return info_.size; }
    uint32_t Attributes() const { return info_.attributes; }

    // The bytes at the 1-based `offset`; none when the file is too short or unreadable.
    bool HasBytesAt(int32_t offset, std::string_view bytes) const
    {
        // Offsets are 1-based, so 0 or less never matches. An empty signature matches at any valid
        // offset without a read.
        if (offset < 1) return false;
        if (bytes.empty()) return true;
        const auto read = Read(uint64_t(offset - 1), bytes.size());
        return read && *read == bytes;
    }

    bool HeadContains(const std::vector<std::string>& strings, int count)
    {
        // The head is read at most once per evaluation, even when several checks test content; a
        // failed read is remembered as well.
        if (!headRead_) {
            headRead_ = true;
            head_ = Read(0, SafetyEvaluator::kContentBytes);
        }
        if (!head_) return false;   // a file that cannot be opened fails the content test
        return AnyOf(strings, count, [&](const std::string& s) { return head_->find(s) != std::string::npos; });
    }

private:
    std::optional<std::string> Read(uint64_t offset, size_t count) const
    {
        // A found file was a regular file when its scan claimed it, or it has no bytes to test.
        if (known_) {
            if (!(info_.attributes & platform::FILE_ATTRIBUTE_ARCHIVE)) return std::nullopt;
            if (const auto* head = known_->head) {
                // What a read of the file would give, taken from its head when it lies there.
                const uint64_t wanted = offset >= info_.size ? 0 : std::min<uint64_t>(count, info_.size - offset);
                // The head is used only when the whole range lies within both the file and the
                // kContentBytes a head can hold; otherwise the file itself is read.
                if (offset + wanted <= std::min<uint64_t>(info_.size, SafetyEvaluator::kContentBytes)) {
                    // An empty head slot means the scan could not read the file, so this read
                    // fails the same way.
                    if (!*head) return std::nullopt;
                    // from is clamped to the head's length, so substr never throws when the head
                    // is shorter than expected.
                    const size_t from = std::min<size_t>(size_t(offset), (*head)->size());
                    return (*head)->substr(from, size_t(wanted));
                }
            }
            // Beyond the head, the read goes through the known folder and name, with the size
            // taken at scan time.
            return platform::ReadBytesAt(known_->folder, known_->name, info_.size, offset, count);
        }
        // A file no scan found is read through its path.
        return platform::ReadFileBytes(path_, offset, count);
    }

    std::string path_;
    const platform::FileEntry& info_;
    const SafetyEvaluator::KnownFile* known_;
    bool headRead_ = false;
    std::optional<std::string> head_;
};

struct FileNameParts {
    std::string folder;     // up to and including the last "\", upper-cased
    std::string name;       // after the last "\", upper-cased
    std::string extension;  // after the last "." of the name
};

// A scan's location test on a folder: 1 passed, 0 failed (a user folder counts only while its
// scan is active), -1 when the scan has none.
int8_t ScanLocationVerdict(const ScanDef& scan, const std::string& upperFolder)
{
    if (scan.Has(ScanMatch::MatchLocation) || (scan.Has(ScanMatch::MatchUserFolder) && scan.Active))
        return AnyOf(scan.ScanLocations, scan.LocationCount, [&](const std::string& location) {
            return LocationMatches(upperFolder, location, scan.IncludeSubfolders);
        });
    // An inactive user-folder scan lands here with 0, so it matches no file.
    return scan.Has(ScanMatch::MatchUserFolder) ? 0 : -1;
}

// A check's location test on a folder, in the same terms.
int8_t CheckLocationVerdict(const SafetyCheck& check, const std::string& upperFolder)
{
    if (!check.Has(CheckMatch::MatchLocation) && !check.Has(CheckMatch::MatchLocationContains)) return -1;
    // MatchLocation takes precedence; the substring test is used only when MatchLocation is unset.
    const bool contains = !check.Has(CheckMatch::MatchLocation);
    return AnyOf(check.Locations, check.LocationCount, [&](const std::string& l) {
        if (contains) return upperFolder.find(l) != std::string::npos;
        return LocationMatches(upperFolder, l, check.IncludeSubfolders);
    });
}

bool ScanMatches(const ScanDef& scan, int8_t location, const FileNameParts& file, FileFacts& facts)
{
    bool passedOne = false;

    // A verdict of 0 rejects at once. A verdict of -1 leaves the decision to the other tests, so a
    // scan with no location test still needs a name, size or content test to pass.
    if (location == 0) return false;
    if (location == 1) passedOne = true;

    // Name: the first name test that is set.
    std::optional<bool> nameHit;
    if (scan.Has(ScanMatch::MatchName))
        nameHit = AnyOf(scan.Names, scan.NameCount, [&](const std::string& n) { return NameMatches(file.name, n); });
    else if (scan.Has(ScanMatch::MatchExtension))
        nameHit = AnyOf(scan.Names, scan.NameCount, [&](const std::string& n) { return file.extension == n; });
    else if (scan.Has(ScanMatch::MatchNamePrefix))
        nameHit = AnyOf(scan.Names, scan.NameCount, [&](const std::string& n) { return file.name.starts_with(n); });
    else if (scan.Has(ScanMatch::MatchNameContains))
        nameHit = AnyOf(scan.Names, scan.NameCount,
                        [&](const std::string& n) { return file.name.find(n) != std::string::npos; });
    // Only the first name test that is set is applied; any other set alongside it is ignored.
    if (nameHit) {
        if (!*nameHit) return false;
        passedOne = true;
    }

    // Size: the first size test that is set, equality first.
    const int64_t size = int64_t(facts.Size());
    std::optional<bool> sizeHit;
    if (scan.Has(ScanMatch::MatchSizeEqual))
        sizeHit = size == scan.SizeValue;
    else if (scan.Has(ScanMatch::MatchSizeAbove))
        sizeHit = size > scan.SizeValue;
    else if (scan.Has(ScanMatch::MatchSizeBelow))
        sizeHit = size < scan.SizeValue;
    // As with names, only one size test is applied, chosen in the order equal, above, below.
    if (sizeHit) {
        if (!*sizeHit) return false;
        passedOne = true;
    }

    if (scan.Has(ScanMatch::MatchContent)) {
        if (!facts.HasBytesAt(scan.ContentOffset, scan.ContentSignature)) return false;
        passedOne = true;
    }
    // A scan with no test set at all matches nothing, because passedOne stays false.
    return passedOne;
}

bool Overrides(const ScanDef& scan, int other)
{
    // Scan numbers beyond the list are not overridden.
    return other >= scan.Overrides.First() && other <= scan.Overrides.Last() && scan.Overrides[other];
}

// Indexes outside the list's First..Last range count as not ignored.
bool Ignores(const ScanDef& scan, int index)
{
    return index >= scan.IgnoredChecks.First() && index <= scan.IgnoredChecks.Last() && scan.IgnoredChecks[index];
}

// The current time in 100-ns FileTime units, built from whole seconds plus the leftover
// nanoseconds so the sub-second part survives.
platform::FileTime FileTimeNow()
{
    using namespace std::chrono;
    const auto since = system_clock::now().time_since_epoch();
    const auto seconds = duration_cast<std::chrono::seconds>(since);
    return platform::FileTimeFromUnix(seconds.count(), duration_cast<nanoseconds>(since - seconds).count());
}

} // namespace

// Built-in checks carry negative tags so that DetailsOf can tell them from registry checks, which
// are numbered from 1; tags -9 to -4 belong to attribute entries.
const BuiltInCheck kWorkTreeCheck{
    -10, "safWorkTree", "Version-controlled work tree", "Private",
    "The file lies in a folder that a version control system (Git, Mercurial, Subversion or Bazaar) keeps, or below "
    "one. Files of a project are its own even when they are named like waste: a temporary or backup file there may be "
    "tracked or part of the work. Nothing in a work tree is removed unless a scan that names its build output was "
    "chosen and git tracks no file in the folder that scan names; the work trees of other version control systems "
    "keep everything."};
const BuiltInCheck kInUseCheck{
    -11, "safInUse", "File in use", "Caution",
    "A running program holds the file open. A temporary file in use is part of that program's work; removing it "
    "can make the program fail or lose its output."};
const BuiltInCheck kRecentTemporaryCheck{
    -12, "safRecentTemp", "Recently modified temporary file", "Caution",
    "The file lies in a shared temporary folder and was changed in the last 24 hours, so the program that made it may "
    "still be using it."};
const BuiltInCheck kRecentWorkCheck{
    -14, "safRecentWork", "Work in progress", "Caution",
    "The file was changed, or for build output the project it belongs to was changed, more recently than its scan "
    "allows, or a running program holds it open: a download that may still be resumed, or the output of a project "
    "that is being worked on."};
const BuiltInCheck kTrashGraceCheck{
    -13, "safTrashGrace", "Recently trashed file", "Trash",
    "The file went to the Trash more recently than the days set in the Options window (30 unless changed), or its "
    "record in the Trash does not say when, or the Trash is another user's. Until those days are over the file can "
    "still be restored from the Trash; after them it is deleted for good with its record."};

// Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -0.5 gives 0. Values off the tie
// round to the nearer whole number.
double RoundHalfEven(double value)
{
    const double lower = std::floor(value);
    const double fraction = value - lower;
    if (fraction > 0.5) return lower + 1;
    if (fraction < 0.5) return lower;
    return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

int16_t GetFileTagImage(int percent, const KernelSettings& settings)
{
    // The band limits come from the settings; the Safe band falls out of the switch to the last
    // return.
    switch (BandOf(percent, settings)) {
    case SafetyBand::Critical: return kPictureCritical;
    case SafetyBand::Caution: return kPictureCaution;
    case SafetyBand::Safe: break;
    }
    return kPictureSafe;
}

const SafetyTreeEntry* SafetyTree::Find(std::string_view key) const
{
    // A linear search; with duplicate keys the first added wins.
    for (const auto& e : entries_)
        if (e.key == key) return &e;
    return nullptr;
}

std::vector<const SafetyTreeEntry*> SafetyTree::ChildrenOf(std::string_view parentKey) const
{
    std::vector<const SafetyTreeEntry*> out;
    // Children come back in the order they were added.
    for (const auto& e : entries_)
        if (e.parentKey == parentKey) out.push_back(&e);
    return out;
}

SafetyEntryDetails DetailsOf(const SafetyTreeEntry& entry, const ScanRegistry& registry)
{
    SafetyEntryDetails d;
    // Entries without a tag, such as the two branch roots and the vanished-file entry, get the
    // placeholder text.
    if (!entry.tag) {
        d.details = std::string(kNoSafetyItemText);
        return d;
    }
    const int tag = *entry.tag;
    for (const BuiltInCheck* check : {&kWorkTreeCheck, &kInUseCheck, &kRecentTemporaryCheck, &kTrashGraceCheck, &kRecentWorkCheck}) {
        // A tag is read as a built-in check only under the Safety branch.
        if (entry.parentKey != "Safety" || tag != check->tag) continue;
        d.picture = SafetyEntryDetails::Picture::CheckIcon;
        d.iconName = check->iconName;
        d.title = check->text;
        d.details = check->infoText;
        return d;
    }
    // Tags -9 to -4 under Safety are attribute entries. keepsText is set, and no title or details
    // are filled.
    if (entry.parentKey == "Safety" && tag >= -9 && tag <= -4) {
        d.picture = SafetyEntryDetails::Picture::AttributeIcon;
        d.keepsText = true;
        return d;
    }
    if (entry.parentKey == "Safety") {
        // A tag outside the registry's checks leaves the details empty, with the default picture.
        if (tag < 1 || tag > registry.SafetyChecks.Count()) return d;
        const SafetyCheck& check = registry.SafetyChecks[tag];
        d.picture = SafetyEntryDetails::Picture::CheckIcon;
        d.iconName = check.IconName;
        d.title = DisplayName(check.Name, false);
        d.details = check.InfoText;
        return d;
    }
    // Any other parent is the Problem branch, where the tag is a scan number.
    if (tag < 1 || tag > registry.Scans.Count()) return d;
    const ScanDef& scan = registry.Scans[tag];
    d.picture = SafetyEntryDetails::Picture::ScanIcon;
    d.iconName = scan.IconName;
    d.title = DisplayName(scan.Name, false);
    // The problem and situation texts are separated by a blank line.
    d.details = scan.ProblemText + "\r\n\r\n" + scan.SituationText;
    return d;
}

int16_t SafetyEvaluator::EvaluateSafety(std::string_view filePath, bool show)
{
    // Hidden, system and read-only files exist like any other; a path without "\" names none.
    const auto info = FolderOf(filePath).empty() ? std::nullopt : platform::GetFileInfo(filePath);
    return Evaluate(filePath, info ? &*info : nullptr, nullptr, show);
}

int16_t SafetyEvaluator::EvaluateKnown(std::string_view filePath, const KnownFile& file, bool show)
{
    // A known file uses the entry its scan recorded; no fresh lookup is made.
    return Evaluate(filePath, &file.info, &file, show);
}

int16_t SafetyEvaluator::Evaluate(std::string_view filePath, const platform::FileEntry* info, const KnownFile* known,
                                  bool show)
{
    // Reductions start from the settings; a matched scan that ignores an attribute later sets its
    // reduction to -1, which skips it.
    int reduceR = settings_.AttrR, reduceS = settings_.AttrS, reduceH = settings_.AttrH;
    if (show) {
        // The tree is rebuilt only when shown. The two branches are keyed Problem and Safety, the
        // keys that later entries name as their parent.
        tree_.Clear();
        tree_.Add({"Problem", "Detected Category's", "", kPictureUnread, kPictureRoot, std::nullopt});
        tree_.Add({"Safety", "Safety Checks", "", kPictureUnread, kPictureRoot, std::nullopt});
    }

    FileNameParts file{ToUpper(FolderOf(filePath)), ToUpper(FileNameOf(filePath)), {}};
    if (!info) {
        if (show) tree_.Add({"nf", "No longer available", "Problem", kPictureRoot, 0, std::nullopt});
        return 0;
    }
    const size_t dot = file.name.rfind('.');
    // The extension comes after the last dot of the upper-cased name; with no dot it stays empty.
    if (dot != std::string::npos) file.extension = file.name.substr(dot + 1);
    FileFacts facts(filePath, *info, known);

    // Matching scans in registry order.
    const Locations& locations = LocationsOf(file.folder, FolderOf(filePath));
    std::vector<int> matched;
    for (int s = 1; s <= registry_.Scans.Count(); ++s)
        if (ScanMatches(registry_.Scans[s], locations.scans[size_t(s)], file, facts)) matched.push_back(s);

    // Overrides: drop an overridden finding by moving the last into its place, then start over.
    for (bool again = true; again;) {
        again = false;
        for (size_t j = 0; j < matched.size() && !again; ++j)
            for (size_t k = 0; k < matched.size() && !again; ++k) {
                if (k == j || !Overrides(registry_.Scans[matched[j]], matched[k])) continue;
                matched[k] = matched.back();
                matched.pop_back();
                again = true;
            }
    }

    // count is the number of findings averaged. -1 marks a voided result, and nothing later sets
    // it back.
    int count = int(matched.size());
    int64_t sum = 0;
    // One flag per ignorable adjustment from kFirst to kLast, set when any matched scan ignores
    // it.
    std::vector<bool> ignored(size_t(IgnoredAdjustment::kLast - IgnoredAdjustment::kFirst + 1), false);
    auto isIgnored = [&](int i) {
        return i >= IgnoredAdjustment::kFirst && i <= IgnoredAdjustment::kLast &&
               ignored[size_t(i - IgnoredAdjustment::kFirst)];
    };
    std::vector<int> lifting;
    for (int s : matched) {
        const ScanDef& scan = registry_.Scans[s];
        scan.IgnoredChecks.ForEachSet([&](int i) {
            if (i >= IgnoredAdjustment::kFirst && i <= IgnoredAdjustment::kLast)
                ignored[size_t(i - IgnoredAdjustment::kFirst)] = true;
        });
        // Build output inside a work tree is waste only for a scan that names it and was chosen.
        if (scan.Active && Ignores(scan, IgnoredAdjustment::WorkTree)) lifting.push_back(s);
        if (show)
            tree_.Add({"scn" + scan.Name, DisplayName(scan.Name, false), "Problem",
                       GetFileTagImage(scan.SafetyPercent, settings_), 0, int16_t(s)});
        // A single matched scan that ignores an attribute turns off that attribute's reduction for
        // the file.
        if (Ignores(scan, IgnoredAdjustment::ReadOnly)) reduceR = -1;
        if (Ignores(scan, IgnoredAdjustment::System)) reduceS = -1;
        if (Ignores(scan, IgnoredAdjustment::Hidden)) reduceH = -1;
        // For example, scans at 80 and 60 give sum 140 and count 2, an average of 70.
        sum += scan.SafetyPercent;
    }

    // Attributes, read-only then system then hidden; a reduction of 0 voids the result.
    struct Attribute {
        uint32_t bit;
        bool on;
        int reduce;
        const char* key;
        const char* text;
        int16_t tag;
    };
    const Attribute attributes[] = {
        {platform::FILE_ATTRIBUTE_READONLY, settings_.IsAttrR, reduceR, "safAttr_R", "Attribute Read Only", -9},
        {platform::FILE_ATTRIBUTE_SYSTEM, settings_.IsAttrS, reduceS, "safAttr_S", "Attribute System", -8},
        {platform::FILE_ATTRIBUTE_HIDDEN, settings_.IsAttrH, reduceH, "safAttr_H", "Attribute Hidden", -7},
    };
    for (const Attribute& a : attributes) {
        // The attribute is skipped when the file lacks its bit, its setting is off, or a scan
        // ignored it.
        if (!(facts.Attributes() & a.bit) || !a.on || a.reduce == -1) continue;
        // For example, sum 140 with reduce 10 gives 14, so sum becomes 126 and the average 63: the
        // average drops by the same percentage.
        if (a.reduce != 0)
            sum -= int64_t(RoundHalfEven(double(sum) / 100.0 * a.reduce));
        else
            count = -1;
        if (show) tree_.Add({a.key, a.text, "Safety", GetFileTagImage(a.reduce, settings_), 0, a.tag});
    }

    // The evaluation's own checks; each voids.
    auto voidBy = [&](const BuiltInCheck& check) {
        count = -1;
        if (show) tree_.Add({check.key, check.text, "Safety", GetFileTagImage(0, settings_), 0, check.tag});
    };
    // The void is lifted only when every lifting scan either names a folder that holds the work
    // tree's top, or finds git reporting neither Tracked nor NotGit for it.
    if (InWorkTree(FolderOf(filePath), known) && WorkTreeStands(lifting, file.folder, FolderOf(filePath)))
        voidBy(kWorkTreeCheck);
    bool recent = false;
    for (int s : matched) {
        const ScanDef& scan = registry_.Scans[s];
        // The first active scan with untouched days that finds recent work decides; later scans
        // are skipped once recent is true. A file in use counts only for scans that do not name
        // build output.
        if (!recent && scan.Active && scan.UntouchedDays() > 0)
            recent = RecentWork(scan, file.folder, FolderOf(filePath), *info) ||
                     (!scan::NamesBuildOutput(scan) && InUse(filePath, known));
    }
    if (recent) voidBy(kRecentWorkCheck);
    const std::vector<std::string>& temporary = TemporaryFolders();
    if (std::any_of(temporary.begin(), temporary.end(), [&](const std::string& t) { return file.folder.starts_with(t); })) {
        // Modified plus 24 hours later than now means the file changed within the last day.
        if (info->modified + kRecentTemporary > FileTimeNow()) voidBy(kRecentTemporaryCheck);
        if (InUse(filePath, known)) voidBy(kInUseCheck);
    }
    if (InTrashGrace(filePath)) voidBy(kTrashGraceCheck);

    // A file that meets no scan has no average; it counts as 0 like a vanished one.
    auto average = [&] { return count > 0 ? double(sum) / count : 0.0; };
    bool locationHit = false;
    // Registry checks run in order; one that any matched scan ignores is skipped entirely and adds
    // no entry.
    for (int k = 1; k <= registry_.SafetyChecks.Count(); ++k) {
        if (isIgnored(k)) continue;
        const SafetyCheck& check = registry_.SafetyChecks[k];
        bool passedOne = false;

        if (check.Has(CheckMatch::MatchName) || check.Has(CheckMatch::MatchExtension)) {
            const std::string& part = check.Has(CheckMatch::MatchName) ? file.name : file.extension;
            // Names and extensions must be exactly equal here, unlike the scans' name tests.
            if (!AnyOf(check.FileNames, check.FileNameCount, [&](const std::string& n) { return part == n; }))
                continue;
            passedOne = true;
        }
        // Only the first check whose location fits the folder is considered, even when that
        // check then fails its content test.
        if (const int8_t location = locations.checks[size_t(k)]; location != -1) {
            // A check without a location test (-1) passes this step untouched and does not use up
            // the single location match.
            if (locationHit || location == 0) continue;
            locationHit = true;
            passedOne = true;
        }
        if (check.Has(CheckMatch::MatchContent)) {
            if (!facts.HeadContains(check.ContentStrings, check.ContentCount)) continue;
            passedOne = true;
        }
        // A check with no test set never applies.
        if (!passedOne) continue;

        // A raise only while the average is below the raise, a lowering only while it exceeds it.
        if (count != -1 && check.Percent > 0) {
            // A raise moves the average toward 100 by Percent of the gap. For example, count 2,
            // sum 40 and Percent 50 give a gap of 160 and m 80; the average 20 is below 80, so sum
            // becomes 120 and the average 60.
            const double m = RoundHalfEven(double(int64_t(count) * 100 - sum) / 100.0 * check.Percent);
            if (average() < m) sum += int64_t(m);
        } else if (count != -1 && check.Percent < 0) {
            // For example, sum 160, count 2 and Percent -25 give m 40; the average 80 exceeds 40,
            // so sum becomes 120 and the average 60.
            const double m = RoundHalfEven(double(sum) / 100.0 * std::abs(int(check.Percent)));
            if (average() > m) sum -= int64_t(m);
        } else {
            // A Percent of 0, or a result already void, leaves count at -1, though the entry is
            // still shown.
            count = -1;
        }
        if (show)
            tree_.Add({"saf" + check.Name, DisplayName(check.Name, false), "Safety",
                       GetFileTagImage(check.Percent, settings_), 0, int16_t(k)});
    }

    // A voided result or no finding gives 0; otherwise the average is rounded half-even and held
    // within 0..100.
    if (count <= 0) return 0;
    return int16_t(std::clamp(RoundHalfEven(average()), 0.0, 100.0));
}

void SafetyEvaluator::BeginBatch()
{
    // Both ends of a batch empty every cache, so nothing carries from one batch to the next.
    inBatch_ = true;
    workTrees_.Clear();
    buildOutput_.Clear();
    git_.Clear();
    workTreeTops_.clear();
    openFiles_.reset();
    locations_.reset();
}

void SafetyEvaluator::EndBatch()
{
    inBatch_ = false;
    workTrees_.Clear();
    buildOutput_.Clear();
    git_.Clear();
    workTreeTops_.clear();
    openFiles_.reset();
    locations_.reset();
}

const SafetyEvaluator::Locations& SafetyEvaluator::LocationsOf(const std::string& upperFolder, std::string_view folder)
{
    // Scans and checks do not change while a batch runs; outside one they may between calls.
    if (inBatch_ && locations_ && locations_->folder == upperFolder) return *locations_;
    // Only the most recent folder is kept; evaluations that alternate between folders recompute
    // each time.
    Locations& l = locations_.emplace();
    l.folder = upperFolder;
    // Slot 0 is unused so that scan numbers index directly; -1 means no location test.
    l.scans.assign(size_t(registry_.Scans.Count()) + 1, -1);
    for (int s = 1; s <= registry_.Scans.Count(); ++s) {
        const ScanDef& scan = registry_.Scans[s];
        int8_t verdict = ScanLocationVerdict(scan, upperFolder);
        // A folder named like build output is it only when its project file confirms it.
        if (verdict == 1 && scan::NamesBuildOutput(scan) && !buildOutput_.RootOf(scan, upperFolder, HostFolder(folder)))
            verdict = 0;
        l.scans[size_t(s)] = verdict;
    }
    l.checks.assign(size_t(registry_.SafetyChecks.Count()) + 1, -1);
    for (int k = 1; k <= registry_.SafetyChecks.Count(); ++k)
        l.checks[size_t(k)] = CheckLocationVerdict(registry_.SafetyChecks[k], upperFolder);
    return l;
}

bool SafetyEvaluator::InWorkTree(std::string_view folder, const KnownFile* known)
{
    // A known file passes on its folder index and the marker results its scan already saw; an
    // unknown file passes neither.
    const int openFolder = known && known->folder >= 0 ? known->folder : -1;
    const std::span<const std::optional<bool>> seen = known ? known->markersSeen : std::span<const std::optional<bool>>{};
    if (inBatch_) return workTrees_.InWorkTree(folder, openFolder, seen);
    WorkTreeMarkers once;
    // Outside a batch a throwaway marker cache is used for the one call.
    return once.InWorkTree(folder, openFolder, seen);
}

bool SafetyEvaluator::InUse(std::string_view filePath, const KnownFile* known)
{
    platform::FileId id;
    if (known) {
        id = known->id;
    } else {
        const auto host = platform::Drives::Get().ToHost(filePath);
        // A path with no host form, or with no readable file id, counts as not in use.
        if (!host || !platform::HostFileId(*host, id)) return false;
    }
    // Outside a batch each call takes a new snapshot of open files. Inside one, the first snapshot
    // serves the whole batch, so a file opened later in the batch goes unseen.
    if (!inBatch_) return platform::OpenFileSet::Snapshot().Contains(id);
    if (!openFiles_) openFiles_ = platform::OpenFileSet::Snapshot();
    return openFiles_->Contains(id);
}

const std::string& SafetyEvaluator::HostFolder(std::string_view folder)
{
    // A one-entry cache keyed by the last folder asked. A folder with no host form caches an empty
    // string, which callers treat as a folder they cannot place.
    if (folder != hostFolderOf_) {
        hostFolderOf_ = folder;
        const auto host = platform::Drives::Get().ToHost(folder);
        hostFolder_ = host ? *host : std::string();
    }
    return hostFolder_;
}

bool SafetyEvaluator::WorkTreeStands(const std::vector<int>& lifting, const std::string& upperFolder,
                                     std::string_view folder)
{
    // With no lifting scan, the work tree keeps the file.
    if (lifting.empty()) return true;
    // Outside a batch nothing is kept from one evaluation to the next.
    if (!inBatch_) {
        buildOutput_.Clear();
        git_.Clear();
        workTreeTops_.clear();
    }
    const std::string& host = HostFolder(folder);
    // A folder with no host path keeps the work tree's protection.
    if (host.empty()) return true;
    const std::string top = WorkTreeTop(host);
    for (int s : lifting) {
        const auto root = buildOutput_.RootOf(registry_.Scans[s], upperFolder, host);
        // The folder the scan names is its build-output root when one is found, and otherwise the
        // file's own folder.
        const std::string& named = root ? root->host : host;
        // A work tree inside the folder the scan names is that folder's content (the clones of
        // a tool's cache), not a project the folder belongs to.
        if (!top.empty() && (top == named || top.starts_with(named + "/"))) continue;
        // Another version control system, or a repository git cannot read, keeps its files.
        const GitState state = git_.StateOf(named);
        // One lifting scan whose folder git tracks, or which lies outside git, is enough to keep
        // the file.
        if (state == GitState::Tracked || state == GitState::NotGit) return true;
    }
    return false;
}

std::string SafetyEvaluator::WorkTreeTop(const std::string& hostFolder)
{
    // The nearest folder at or above the given one that holds a version control marker.
    for (std::string folder = hostFolder; folder.size() > 1;) {
        while (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
        // Only found tops are stored, keyed by the folder the search began at.
        if (const auto it = workTreeTops_.find(folder); it != workTreeTops_.end()) return it->second;
        for (const char* marker : {"/.git", "/.hg", "/.svn", "/.bzr"}) {
            struct stat st {};
            // A marker counts whether it is a file or a folder; lstat does not follow a link.
            if (lstat((folder + marker).c_str(), &st) == 0) {
                workTreeTops_.emplace(hostFolder, folder);
                return folder;
            }
        }
        const size_t slash = folder.rfind('/');
        // The walk stops short of the root. For example, /home/a/b tests /home/a/b, /home/a and
        // /home, then stops, so a marker directly under / is never found.
        if (slash == std::string::npos || slash == 0) break;
        folder.resize(slash);
    }
    return {};
}

bool SafetyEvaluator::RecentWork(const ScanDef& scan, const std::string& upperFolder, std::string_view folder,
                                 const platform::FileEntry& info)
{
    const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    // The scan's untouched days in seconds, compared below against Unix seconds.
    const int64_t days = int64_t(scan.UntouchedDays()) * 24 * 3600;
    // For other scans the file's own time decides, compared in 100-ns units: recent while modified
    // plus the days is later than now.
    if (!scan::NamesBuildOutput(scan)) return info.modified + platform::FileTime(days) * 10'000'000 > FileTimeNow();
    const std::string& host = HostFolder(folder);
    const auto root = host.empty() ? std::nullopt : buildOutput_.RootOf(scan, upperFolder, host);
    if (!root) return true;   // build output nobody can place is kept
    // The project name is the last component of the build-output root's host path.
    const std::string name = root->host.substr(root->host.rfind('/') + 1);
    const std::optional<int64_t> changed = scan::ProjectLastChanged(root->projectHost, name);
    // A project with no known change time counts as recent; otherwise it is recent while it
    // changed within the days.
    return !changed || *changed + days > now;
}

bool SafetyEvaluator::InTrashGrace(std::string_view filePath)
{
    // Only a path through a Trash folder's name is worth a look at the disk.
    const std::string upper = ToUpper(FolderOf(filePath));
    if (upper.find("\\TRASH\\FILES\\") == std::string::npos && upper.find("\\.TRASH-") == std::string::npos &&
        upper.find("\\.TRASH\\") == std::string::npos)
        return false;
    const auto host = platform::Drives::Get().ToHost(filePath);
    if (!host) return false;
    const platform::TrashEntryAge age = platform::TrashEntryOf(*host);
    if (!age.inFiles) return false;
    // Another user's Trash, or an entry without a deletion time, always counts as within grace.
    if (!age.ownTrash || !age.deletedAt) return true;
    // Days below kTrashDaysLowest are raised to it.
    const int64_t grace = int64_t(std::max<int>(settings_.TrashDays, kTrashDaysLowest)) * 24 * 3600;
    const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    // The test is inclusive: a file trashed exactly the grace period ago still counts.
    return *age.deletedAt + grace >= now;
}

void SafetyEvaluator::SetTemporaryFolders(std::vector<std::string> folders)
{
    // The folder test is starts_with on the upper-cased folder, which ends in a backslash, so
    // entries match only in that form.
    temporaryFolders_ = std::move(folders);
}

const std::vector<std::string>& SafetyEvaluator::TemporaryFolders()
{
    // Worked out once, on first use, unless SetTemporaryFolders set the list already.
    if (!temporaryFolders_) {
        std::vector<std::string> folders;
        const platform::Drives& drives = platform::Drives::Get();
        std::vector<std::optional<std::string>> candidates{drives.TempPath(), drives.ToWindows("/tmp"),
                                                           drives.ToWindows("/var/tmp")};
        for (const auto& folder : candidates)
            if (folder && !folder->empty()) folders.push_back(ToUpper(WithTrailingBackslash(*folder)));
        temporaryFolders_ = std::move(folders);
    }
    return *temporaryFolders_;
}

} // namespace vl::report
