/*
 * Builds the report's menus as lists of MenuEntry: the File and Help menus, and an Edit menu whose
 * form follows the selected tree entry (a file, the root or a category). Every item's enabled
 * state combines the caller's condition with the available tools, through ToolOf. Shortcut keys
 * are resolved against the Edit menu as shown, so a key does only what its visible, enabled item
 * would do; F3 and Ctrl+X are the exceptions.
 */
#include "report/ReportMenus.h"

#include "report/ReportTree.h"
#include "report/ScanReport.h"

namespace vl::report {

namespace {

MenuEntry Item(std::string key, std::string caption, ReportCommand command, ReportTools tools, bool enabled = true,
               std::string parentKey = {})
{
    MenuEntry e;
    e.key = std::move(key);
    e.parentKey = std::move(parentKey);
    e.caption = std::move(caption);
    e.command = command;
    const ReportTools needed = ToolOf(command);
    // Enabled only when the caller's flag holds and tools carries every bit the command needs; a
    // command that needs none depends on the flag alone. For example, DeleteFile needs the Removal
    // bit, so without that bit the item is greyed even for a delete-tagged file.
    e.enabled = enabled && (needed == 0 || (tools & needed) == needed);
    return e;
}

MenuEntry Separator(std::string key, std::string parentKey = {})
{
    MenuEntry e;
    e.key = std::move(key);
    e.parentKey = std::move(parentKey);
    e.caption = std::string(kSeparator);
    // Never enabled, so a click on it never emits a command.
    e.enabled = false;
    return e;
}

MenuEntry Submenu(std::string key, std::string caption, bool enabled)
{
    MenuEntry e;
    e.key = std::move(key);
    e.caption = std::move(caption);
    e.enabled = enabled;
    return e;
}

std::vector<MenuEntry> CategoryMenu(const EntryState& entry, ReportTools tools)
{
    // The set-tag and delete-all items are greyed when the entry has no children; the read picture
    // switches the read-mark caption.
    const bool children = entry.hasChildren;
    const bool read = entry.picture == kPictureRead;
    return {
        Submenu("catSetTag", "Set Tag", children),
        // An item of a greyed submenu is greyed too, so its key does nothing either.
        Item("catTagWizard", "&Tag Wizard\tF2", ReportCommand::TagWizard, tools, children, "catSetTag"),
        Separator("catSep1", "catSetTag"),
        Item("catDeleteTagAll", "'&Delete' Tag All\tCtrl+D", ReportCommand::DeleteTagAll, tools, children,
             "catSetTag"),
        Item("catFreeTagAll", "'&Free' Tag All\tCtrl+F", ReportCommand::FreeTagAll, tools, children, "catSetTag"),
        Item("catLockAll", "Lock All...", ReportCommand::None, tools, children, "catSetTag"),
        Item("catLockFree", "&Free Tags", ReportCommand::LockFreeTags, tools, children, "catLockAll"),
        Item("catLockDelete", "&Delete Tags", ReportCommand::LockDeleteTags, tools, children, "catLockAll"),
        Separator("catSep2", "catSetTag"),
        Item("catFind", "&Find...\tF4", ReportCommand::Find, tools, children, "catSetTag"),
        Separator("catSep3"),
        Item("catDeleteAll", "&Delete All...\tDel", ReportCommand::DeleteAll, tools, children),
        Separator("catSep4"),
        Item("catReadMark", read ? "Mark Category Unread" : "Mark Category Read", ReportCommand::ReadMark, tools),
        Separator("catSep5"),
        Item("catLockList", "&Edit File Lock List", ReportCommand::EditLockList, tools),
    };
}

std::vector<MenuEntry> FileEditMenu(const EntryState& entry, ReportTools tools)
{
    // The entry's picture picks the captions: a locked file cannot toggle its tag, and Delete File
    // is enabled only for a delete-tagged file.
    const bool locked = entry.picture == kPictureLock;
    const bool deleteTagged = entry.picture == kPictureDelete;
    return {
        Item("filTag", deleteTagged ? "Set Free Tag\tEnter" : "Set Delete Tag\tEnter", ReportCommand::ToggleTag, tools,
             !locked),
        Separator("filSep1"),
        Item("filLock", locked ? "Unlock File\tF3" : "Lock File\tF3", ReportCommand::ToggleLock, tools),
        Item("filView", "&View with NotePad", ReportCommand::ViewWithNotePad, tools),
        Item("filDelete", "&Delete File\tDel", ReportCommand::DeleteFile, tools, deleteTagged),
        Separator("filSep2"),
        Item("filLockList", "&Edit File Lock List", ReportCommand::EditLockList, tools),
    };
}

std::vector<MenuEntry> RootMenu(const EntryState& entry, ReportTools tools)
{
    // Delete is offered only when delFileCount is above zero.
    return {
        Item("rootTagWizard", "&Tag Wizard\tF2", ReportCommand::TagWizard, tools),
        Separator("rootSep1"),
        Item("rootDelete", "&Delete...\tDel", ReportCommand::DeleteReport, tools, entry.delFileCount > 0),
    };
}

} // namespace

ReportTools ToolOf(ReportCommand command)
{
    // The three deletions share the Removal tool; commands not listed return 0, meaning no tool is
    // needed.
    switch (command) {
    case ReportCommand::TagWizard: return uint32_t(ReportTool::TagWizard);
    case ReportCommand::Find: return uint32_t(ReportTool::Find);
    case ReportCommand::DeleteFile:
    case ReportCommand::DeleteAll:
    case ReportCommand::DeleteReport: return uint32_t(ReportTool::Removal);
    case ReportCommand::EditLockList: return uint32_t(ReportTool::LockList);
    case ReportCommand::Options: return uint32_t(ReportTool::Options);
    case ReportCommand::CheckForNewVersion: return uint32_t(ReportTool::VersionCheck);
    case ReportCommand::ReportBug: return uint32_t(ReportTool::BugReport);
    case ReportCommand::SendFeedback: return uint32_t(ReportTool::Feedback);
    default: return 0;
    }
}

EditMenuKind EditMenuFor(int16_t kind)
{
    // Any kind other than a file or the root gets the category menu.
    if (kind == kItemFile) return EditMenuKind::File;
    if (kind == kItemRoot) return EditMenuKind::Root;
    return EditMenuKind::Category;
}

std::vector<MenuEntry> FileMenu(bool showLegend, bool showStatusBar, ReportTools tools)
{
    std::vector<MenuEntry> menu{
        Item("fileNewScan", "&New Scan", ReportCommand::NewScan, tools),
        Item("fileOptions", "&Options", ReportCommand::Options, tools),
        Submenu("fileToolbars", "&Toolbars", true),
        Item("fileLegend", "&Show Legend", ReportCommand::ShowLegend, tools, true, "fileToolbars"),
        Item("fileStatusBar", "&Show Status Bar", ReportCommand::ShowStatusBar, tools, true, "fileToolbars"),
        Item("fileClose", "&Close\tCtrl+X", ReportCommand::Close, tools),
    };
    // Positions 3 and 4 are the legend and status bar items; reordering the list must move these
    // indexes too.
    menu[3].checked = showLegend;
    menu[4].checked = showStatusBar;
    return menu;
}

std::vector<MenuEntry> HelpMenu(ReportTools tools)
{
    return {
        Item("helpHelp", "&Help", ReportCommand::Help, tools),
        Item("helpTutorial", "&Quick Tutorial", ReportCommand::QuickTutorial, tools),
        Separator("helpSep1"),
        Item("helpHistory", "&Version History", ReportCommand::VersionHistory, tools),
        Separator("helpSep2"),
        Item("helpVersionCheck", "&Check For New Version", ReportCommand::CheckForNewVersion, tools),
        Item("helpWeb", "Visit Pellacor Software on the web", ReportCommand::VisitWeb, tools),
        Separator("helpSep3"),
        Item("helpBug", "&Report a bug", ReportCommand::ReportBug, tools),
        Item("helpFeedback", "&Send us Feedback", ReportCommand::SendFeedback, tools),
        Separator("helpSep4"),
        Item("helpAbout", "&About Velmora Professional", ReportCommand::About, tools),
    };
}

std::vector<MenuEntry> EditMenu(EditMenuKind menu, const EntryState& entry, ReportTools tools)
{
    switch (menu) {
    case EditMenuKind::File: return FileEditMenu(entry, tools);
    case EditMenuKind::Root: return RootMenu(entry, tools);
    case EditMenuKind::Category: break;
    }
    // Category, and any value outside the enum, ends here.
    return CategoryMenu(entry, tools);
}

const MenuEntry* FindCommand(const std::vector<MenuEntry>& menu, ReportCommand command)
{
    // Returns the first match as a pointer into menu, valid only while that vector lives
    // unchanged.
    for (const MenuEntry& e : menu)
        if (e.command == command) return &e;
    return nullptr;
}

ReportCommand CommandForKey(ReportKey key, const std::vector<MenuEntry>& visibleEditMenu)
{
    // A command counts only when the visible menu holds it and it is enabled.
    auto ifEnabled = [&](ReportCommand command) {
        const MenuEntry* e = FindCommand(visibleEditMenu, command);
        return e && e->enabled ? command : ReportCommand::None;
    };
    switch (key) {
    // F3 and Ctrl+X are not checked against the menu.
    case ReportKey::F3: return ReportCommand::ToggleLock;
    case ReportKey::CtrlX: return ReportCommand::Close;
    case ReportKey::F2: return ifEnabled(ReportCommand::TagWizard);
    case ReportKey::F4: return ifEnabled(ReportCommand::Find);
    case ReportKey::CtrlD: return ifEnabled(ReportCommand::DeleteTagAll);
    case ReportKey::CtrlF: return ifEnabled(ReportCommand::FreeTagAll);
    case ReportKey::Delete:
        // Each edit menu holds one of these three deletions, so the first enabled one in this
        // order is the one shown: DeleteFile in a file menu, DeleteAll in a category menu,
        // DeleteReport in the root menu.
        for (ReportCommand c : {ReportCommand::DeleteFile, ReportCommand::DeleteAll, ReportCommand::DeleteReport})
            if (ifEnabled(c) != ReportCommand::None) return c;
        return ReportCommand::None;
    case ReportKey::Enter:
        // The toggle answers a locked file with its message, so Enter reaches it even while
        // the menu item is greyed.
        return FindCommand(visibleEditMenu, ReportCommand::ToggleTag) ? ReportCommand::ToggleTag : ReportCommand::None;
    }
    // Reached only for a key value outside the listed cases.
    return ReportCommand::None;
}

} // namespace vl::report
