#pragma once
// Find and tag ("&Find"): the files under one category or scan that carry the chosen tag and
// whose path matches a text get the replacement tag.

#include <cstdint>
#include <string>
#include <string_view>

namespace vl::report {

class ScanReport;

enum class FindCandidates {
    DeleteTags,          // picture 4
    FreeTags,            // pictures above 10
    FreeAndDeleteTags,   // anything not locked
};

enum class FindCriterion {
    None,
    StartingWith,
    Containing,
    EndingWith,
};

struct FindChoices {
    FindCandidates candidates = FindCandidates::DeleteTags;
    int replaceTag = 4;                   // 4 Delete, 10 Free, 5 Lock
    FindCriterion criterion = FindCriterion::None;
    std::string text;                     // compared as typed, spaces included
};

// The text box is enabled by choosing a criterion that compares text; choosing "No match
// criteria needed" again leaves it as it was.
inline bool FindTextEnabled(bool enabledNow, FindCriterion chosen)
{
    return enabledNow || chosen != FindCriterion::None;
}
// The window's information label, set by the report for the selected entry.
inline std::string FindInformationText(std::string_view entryText)
{
    return "This search will apply to all listed files under:\r\n" + std::string(entryText);
}

// Applies the choices under the entry at `scopePosition`; returns the number of entries
// whose tag changed. The summary and the lock list file are refreshed once at the end.
int32_t FindAndTag(ScanReport& report, int32_t scopePosition, const FindChoices& choices);

} // namespace vl::report
