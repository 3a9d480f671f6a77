/*
 * Gives new tags to the file entries under one scope entry, filtered by their current tag and by a
 * path match that ignores case. It walks the whole tree in position order with updates locked, and
 * counts only the entries whose picture actually changed.
 */
#include "report/FindAndTag.h"

#include "platform/Text.h"
#include "report/ScanReport.h"

namespace vl::report {

namespace {

bool Fits(FindCandidates candidates, int16_t picture)
{
    switch (candidates) {
    case FindCandidates::DeleteTags: return picture == kPictureDelete;
    case FindCandidates::FreeTags: return IsFreeTag(picture);
    case FindCandidates::FreeAndDeleteTags: break;
    }
    // FreeAndDeleteTags: any picture except the lock.
    return picture != kPictureLock;
}

bool Matches(FindCriterion criterion, std::string_view path, std::string_view text)
{
    switch (criterion) {
    // substr clamps to the path's length, so a text longer than the path never matches.
    case FindCriterion::StartingWith: return path.substr(0, text.size()) == text;
    case FindCriterion::Containing: return path.find(text) != std::string_view::npos;
    case FindCriterion::EndingWith: return path.size() >= text.size() && path.substr(path.size() - text.size()) == text;
    case FindCriterion::None: break;
    }
    // No criterion matches every path.
    return true;
}

} // namespace

int32_t FindAndTag(ScanReport& report, int32_t scopePosition, const FindChoices& choices)
{
    ReportTree& tree = report.Tree();
    const EntryId scope = tree.AtPosition(scopePosition);
    if (scope == kNoEntry) return 0;
    // A text of spaces alone is no criterion; any other text is compared with its spaces.
    const bool useText = choices.criterion != FindCriterion::None && choices.text.find_first_not_of(' ') != std::string::npos;
    // Both sides are lower-cased, so the match ignores case.
    const std::string text = ToLower(choices.text);

    int32_t changed = 0;
    tree.LockUpdates();
    // The walk starts after First(), so that entry itself is never re-tagged.
    for (EntryId id = tree.NextAfter(tree.First()); id != kNoEntry; id = tree.NextAfter(id)) {
        if (report.KindOf(id) != kItemFile || !report.IsUnder(id, scope)) continue;
        const int16_t before = tree[id].picture;
        if (!Fits(choices.candidates, before)) continue;
        if (useText && !Matches(choices.criterion, ToLower(tree[id].text), text)) continue;
        // A Delete tag goes only to entries the report says can be removed; the others are
        // skipped.
        if (choices.replaceTag == kTagDelete && !report.IsRemovable(id)) continue;
        report.SetTagOf(id, choices.replaceTag, true);
        // An entry that already had the tag is not counted: a Delete file re-tagged Delete adds
        // nothing.
        if (tree[id].picture != before) ++changed;
    }
    tree.UnlockUpdates();
    report.SetTag(-1, 0, false);
    return changed;
}

} // namespace vl::report
