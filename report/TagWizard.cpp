/*
 * Moves the wizard's choices to and from the kernel settings, builds the scope list, formats the
 * statistics labels and runs the tag search. TagWizardSearch::Begin writes the choices into the
 * shared KernelSettings and saves them when a store was given. It then walks the report tree in
 * order and tags each file in scope from its cached percentage and current picture, passing every
 * change to the view. It runs pending events after each file, so Close can only set cancel_; Begin
 * sees the flag after the current file and stops, and the tree is unlocked and SetTag(-1, 0,
 * false) called on both paths.
 */
#include "report/TagWizard.h"

#include <algorithm>

#include "kernel/Helpers.h"
#include "kernel/KernelSettings.h"
#include "kernel/Messages.h"
#include "report/ScanReport.h"

namespace vl::report {

TagWizardChoices TagWizardChoices::FromSettings(const KernelSettings& s)
{
    TagWizardChoices c;
    c.DeleteTag = s.DeleteTag;
    c.IsFree = s.IsFree;
    c.IsLock = s.IsLock;
    c.LockTag = s.LockTag;
    c.AttrR = s.AttrR;
    c.AttrS = s.AttrS;
    c.AttrH = s.AttrH;
    c.IsAttrR = s.IsAttrR;
    c.IsAttrS = s.IsAttrS;
    c.IsAttrH = s.IsAttrH;
    return c;
}

// With a stored reduction the slider shows it and void is chosen only while unticked; e.g.
// on=false, reduction=25 gives slider 25, voidChosen true, value 25. With 0 the slider takes the
// default and void is chosen, e.g. defaultSlider 30 gives slider 30, value 0.
AttributeControls AttributeControlsFor(bool on, int16_t reduction, int defaultSlider)
{
    AttributeControls c;
    c.ticked = on;
    if (reduction != 0) {
        c.slider = reduction;
        c.voidChosen = !on;
        c.value = reduction;   // kept even while the box is unticked
    } else {
        c.slider = defaultSlider;
        c.voidChosen = true;
        c.value = 0;
    }
    return c;
}

std::vector<ScopeItem> WizardScopeList(const ScanReport& report)
{
    const ReportTree& tree = report.Tree();
    // The first row's position 1 is the value Begin reads as the whole report.
    std::vector<ScopeItem> items{{"All Category's", 1}};
    for (EntryId id = tree.First(); id != kNoEntry; id = tree.NextAfter(id)) {
        // Only categories with at least one child get a row; each scan row is indented under its
        // category.
        if (report.KindOf(id) != kItemCategory || tree.ChildCount(id) == 0) continue;
        items.push_back({tree[id].text, tree.PositionOf(id)});
        for (EntryId scan : tree.Children(id)) items.push_back({">     " + tree[scan].text, tree.PositionOf(scan)});
    }
    return items;
}

int ScopeRowOf(const std::vector<ScopeItem>& items, int32_t position)
{
    // Linear search; the first row with that position wins.
    for (size_t row = 0; row < items.size(); ++row)
        if (items[row].position == position) return int(row);
    return -1;
}

std::string TagWizardStatistics::CountLabel(int32_t count)
{
    return count == 0 ? "None" : std::to_string(count);
}

std::string TagWizardStatistics::SizeLabel(int32_t count, int64_t bytes)
{
    // A zero count shows "0Kb" whatever the bytes; a negative total is shown as zero.
    return count == 0 ? "0Kb" : SizeText(uint64_t(bytes < 0 ? 0 : bytes), true);
}

TagWizardSearch::TagWizardSearch(ScanReport& report, KernelSettings& settings, SettingsStore* store,
                                 TagWizardView& view)
    : report_(report), settings_(settings), store_(store), view_(view)
{
}

bool TagWizardSearch::Begin(const TagWizardChoices& c)
{
    searching_ = true;
    cancel_ = false;
    // Statistics restart at zero on every run.
    stats_ = {};
    // The window's slider and the command line keep to the range; a caller that does not still
    // never reaches the files that must not be deleted.
    settings_.DeleteTag = int16_t(std::clamp<int>(c.DeleteTag, kDeleteTagLowest, kDeleteTagHighest));
    settings_.IsFree = c.IsFree;
    settings_.IsLock = c.IsLock;
    settings_.LockTag = c.LockTag;
    settings_.AttrR = c.AttrR;
    settings_.AttrS = c.AttrS;
    settings_.AttrH = c.AttrH;
    settings_.IsAttrR = c.IsAttrR;
    settings_.IsAttrS = c.IsAttrS;
    settings_.IsAttrH = c.IsAttrH;
    // Without a store the changed settings stay in memory only.
    if (store_) SaveSettings(*store_, settings_);

    view_.StatusText("Performing Search...");
    ReportTree& tree = report_.Tree();
    // Scope 1 skips the IsUnder test below; any other value filters files to those under the entry
    // at that position.
    const EntryId scope = c.Scope == 1 ? kNoEntry : tree.AtPosition(c.Scope);
    // Unlocked at the end on both the finished and the cancelled path.
    tree.LockUpdates();

    bool completed = true;
    // The root is never a file; everything after it is looked at in tree order.
    for (EntryId id = tree.NextAfter(tree.First()); id != kNoEntry; id = tree.NextAfter(id)) {
        if (report_.KindOf(id) != kItemFile) continue;
        if (c.Scope != 1 && !report_.IsUnder(id, scope)) continue;

        // The percentages cached when the report was built decide; the attribute settings
        // saved above only affect later evaluations.
        const int p = CachedPercent(tree[id].key);
        const int16_t picture = tree[id].picture;
        int code = 0;
        // Example with DeleteTag 70, LockTag 10, both options on: a free-tagged file at 75 gets
        // Delete (only if removable), one at 8 gets Lock; a delete-tagged file at 8 gets Lock, one
        // at 40 gets Free. Files with any other picture are left as they are.
        if (IsFreeTag(picture)) {
            if (p >= settings_.DeleteTag) {
                if (report_.IsRemovable(id)) code = kTagDelete;
            } else if (c.IsLock && p <= c.LockTag) {
                code = kTagLock;
            }
        } else if (picture == kPictureDelete) {
            if (c.IsLock && p <= c.LockTag)
                code = kTagLock;
            else if (c.IsFree && p < settings_.DeleteTag)
                code = kTagFree;
        }
        if (code != 0) {
            // The size comes from the entry's data and is added to the total of the tag just set.
            const int64_t size = tree[id].data;
            report_.SetTagOf(id, code, true);
            if (code == kTagDelete) {
                ++stats_.deleteCount;
                stats_.deleteBytes += size;
            } else if (code == kTagLock) {
                ++stats_.lockCount;
                stats_.lockBytes += size;
            } else {
                ++stats_.freeCount;
                stats_.freeBytes += size;
            }
            view_.StatisticsChanged(stats_);
        }
        // Close runs inside this call; the file just handled keeps its tag.
        view_.ProcessEvents();
        if (cancel_) {
            completed = false;
            break;
        }
    }

    searching_ = false;
    tree.UnlockUpdates();
    // Also after a cancel: the locks already set must reach the lock list file and the
    // summary must match the tags that stay.
    report_.SetTag(-1, 0, false);
    // A cancelled run leaves the status text as it was.
    if (completed) view_.StatusText("Search Complete.");
    return completed;
}

bool TagWizardSearch::Close(Messages& messages)
{
    // Outside a search the window may close at once; declining the question returns false and the
    // search goes on.
    if (searching_) {
        if (!messages.AskQuestion("The tag wizard is currently searching the scan report.  Closing this window will "
                                  "stop the search.\r\n\r\nAre you sure you want to close the tag wizard?",
                                  "Cancel", 0))
            return false;
        cancel_ = true;
    }
    return true;
}

} // namespace vl::report
