#pragma once
// The rules of the advanced scan settings: one category's scans at a time, each ticked when it
// is chosen; "Perform these scans" switches the category; a scan that searches an application's
// folder may only be chosen once its folder is known, found automatically or browsed for.
// The window (frmScanConfig) shows this state and forwards the user's actions.

#include <functional>
#include <string>
#include <vector>

namespace vl {
class Messages;
class ScanRegistry;
class SettingsStore;
struct ScanDef;
} // namespace vl

namespace vl::scan {

// How the window finds a scan's folder: the automatic search (the scan window in its
// folder-search mode) and the browse window checking the scan's marker files. Both answer
// with a folder without a trailing "\", or empty when nothing was found or chosen.
struct ScanFolderFinders {
    std::function<std::string(int scan)> find;
    std::function<std::string(const std::string& curdir, const ScanDef& scan)> browse;
};

// `folder` extended by the scan's sub-path, unless it already holds it (ignoring case).
std::string WithFolderSubPath(const std::string& folder, const std::string& subPath);

struct ScanConfigRow {
    int scan = 0;       // the scan's number in the registry
    std::string text;   // its plural display name
    bool ticked = false;
};

// What the right-hand side shows for the selected row.
struct ScanPanel {
    enum class Kind { None, NoOptions, Folder };
    Kind kind = Kind::None;
    std::string title;   // "No scan selected" or the row's text
    int scan = 0;        // 0 with no row selected
    std::string folderInfo;
    std::string tipLocation;
    std::string location;
    bool browseVisible = false;
};

class ScanConfig {
public:
    ScanConfig(ScanRegistry& registry, SettingsStore& store, Messages& messages, ScanFolderFinders finders);

    // Shows a category's scans (1-based); a chosen folder scan without a folder is unticked,
    // with the message, and a chosen category with no scan chosen gets its first.
    void SelectTab(int category);
    int Tab() const { return category_; }
    std::string CategoryTitle() const;
    const std::vector<ScanConfigRow>& Rows() const { return rows_; }
    bool CategoryTicked() const { return categoryTicked_; }
    int SelectedRow() const { return selected_; }   // -1: none

    // "Perform these scans".
    void SetCategoryTicked(bool ticked);
    // The user ticks or unticks a row.
    void SetRowTicked(int row, bool ticked);
    void SelectRow(int row);
    ScanPanel Panel() const;

    // "&Browse" and "Auto &Find" for the selected row.
    void Browse();
    void AutoFind();

    // "&Apply": the scan choices and folders are saved; false (with the reason) when the
    // settings could not be written. The categories are the wizard's and are not saved here.
    bool Apply(std::string* error);
    // "&Cancel": the categories, scans and folders return to their last applied state.
    void Cancel();

private:
    ScanDef& ScanOf(int row) const;
    std::string& FolderOf(ScanDef& scan) const;
    void SetLocation(const std::string& folder);
    void TickHandler(int row, bool ticked);
    bool AnyRowTicked() const;
    void TakeSnapshot();

    struct Snapshot {
        std::vector<bool> categories, scans;
        std::vector<std::string> folders;
    };

    ScanRegistry& registry_;
    SettingsStore& store_;
    Messages& messages_;
    ScanFolderFinders finders_;
    Snapshot applied_;
    int category_ = 0;
    std::vector<ScanConfigRow> rows_;
    bool categoryTicked_ = false;
    int selected_ = -1;
    bool clearing_ = false;
};

} // namespace vl::scan
