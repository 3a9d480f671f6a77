#pragma once
// The menus of the Scan Report window as data: the "&File" and "&Help" menus, the three "&Edit"
// menus of which one is shown at a time, the states PrepareEditMenu gives their items for the
// selected entry, and the keys that stand for items. The window draws the entries and runs
// the commands; the rules of what is enabled, checked and captioned live here.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vl::report {

enum class ReportCommand {
    None,
    // "&File"
    NewScan,
    Options,
    ShowLegend,
    ShowStatusBar,
    Close,
    // the file Edit menu
    ToggleTag,
    ToggleLock,
    ViewWithNotePad,
    DeleteFile,
    EditLockList,
    // the category Edit menu
    TagWizard,
    DeleteTagAll,
    FreeTagAll,
    LockFreeTags,
    LockDeleteTags,
    Find,
    DeleteAll,
    ReadMark,
    // the root Edit menu ("&Delete...")
    DeleteReport,
    // "&Help"
    Help,
    QuickTutorial,
    VersionHistory,
    CheckForNewVersion,
    VisitWeb,
    ReportBug,
    SendFeedback,
    About,
};

// Windows that other parts of the program provide; an item whose window is not offered stays
// in its menu, greyed.
enum class ReportTool : uint32_t {
    TagWizard = 1u << 0,
    Find = 1u << 1,
    Removal = 1u << 2,    // "&Delete File", "&Delete All...", "&Delete..."
    LockList = 1u << 3,   // "&Edit File Lock List"
    Options = 1u << 4,
    VersionCheck = 1u << 5,
    BugReport = 1u << 6,
    Feedback = 1u << 7,
};
using ReportTools = uint32_t;
inline bool Offers(ReportTools tools, ReportTool tool) { return (tools & uint32_t(tool)) != 0; }
// The window a command needs; 0 for the commands this window carries out itself.
ReportTools ToolOf(ReportCommand command);

// One item of a popup. A separator has the caption "-"; a submenu's items name it as parent.
struct MenuEntry {
    std::string key;
    std::string parentKey;
    std::string caption;   // "&" marks the access key; "\t" precedes the shortcut text
    ReportCommand command = ReportCommand::None;
    bool enabled = true;
    bool checked = false;
};
inline constexpr std::string_view kSeparator = "-";

enum class EditMenuKind { Category, File, Root };

// What PrepareEditMenu looks at: the selected entry and the report's Delete count.
struct EntryState {
    int16_t kind = 0;         // ItemType of the entry (0 when nothing is selected)
    int16_t picture = 0;      // a file's tag, a category's or scan's read mark (6 read)
    bool hasChildren = false;
    int32_t delFileCount = 0;
};

// The Edit menu shown for an entry kind: the file menu for a file, the root menu for the root,
// the category menu for anything else.
EditMenuKind EditMenuFor(int16_t kind);

// The menus with their items prepared for the entry (PrepareEditMenu) and the tools offered.
std::vector<MenuEntry> FileMenu(bool showLegend, bool showStatusBar, ReportTools tools);
std::vector<MenuEntry> HelpMenu(ReportTools tools);
std::vector<MenuEntry> EditMenu(EditMenuKind menu, const EntryState& entry, ReportTools tools);

// The entry of a prepared menu that carries the command; nullptr when it has none.
const MenuEntry* FindCommand(const std::vector<MenuEntry>& menu, ReportCommand command);

enum class ReportKey { F2, F3, F4, Delete, CtrlD, CtrlF, CtrlX, Enter };

// What a key does with the visible Edit menu prepared: the item it stands for when that item
// is in the menu and enabled; F3 always asks for the lock toggle (it acts on files only),
// Ctrl+X always closes. None when the key does nothing now.
ReportCommand CommandForKey(ReportKey key, const std::vector<MenuEntry>& visibleEditMenu);

} // namespace vl::report
