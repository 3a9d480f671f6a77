/*
 * Puts the report's menus on the control library's menu bar. Each header click asks the source for
 * fresh entries, fills the bar's items from them and pops them up. The bar then reports items by a
 * one-based index into shown_, which Fill keeps in the order the items were added. A click on an
 * enabled item that has a command becomes the Chosen signal.
 */
#include "report/ReportMenuBar.h"

#include <QColor>

#include "controls/Caption.h"

namespace vl::report {

namespace {

bool HasChildren(const std::vector<MenuEntry>& entries, const std::string& key)
{
    for (const MenuEntry& e : entries)
        if (e.parentKey == key) return true;
    return false;
}

// A submenu whose items carry check marks opens in the check style; the others keep arrows.
bool ChecksItems(const std::vector<MenuEntry>& entries, const std::string& key)
{
    for (const MenuEntry& e : entries)
        if (e.parentKey == key && (e.command == ReportCommand::ShowLegend || e.command == ReportCommand::ShowStatusBar))
            return true;
    return false;
}

} // namespace

ReportMenuBar::ReportMenuBar(QWidget* parent) : orlunde::MenuBar(parent)
{
    SetBackcolor(orlunde::RefFromColor(QColor(236, 238, 244)));
    SetForeColor(orlunde::RefFromColor(QColor(20, 30, 60)));
    SetForeColorInvert(orlunde::RefFromColor(QColor(255, 255, 255)));
    SetAccessKeyColor(orlunde::RefFromColor(QColor(20, 30, 60)));
    SetMenuBackColor(orlunde::RefFromColor(QColor(246, 247, 250)));
    SetMenuTextColor(orlunde::RefFromColor(QColor(16, 28, 60)));
    SetMenuTextInvertColor(orlunde::RefFromColor(QColor(255, 255, 255)));
    SetMenuStyle(orlunde::MenuStyles::SmallMenu);
    MenuHeader().Add(QStringLiteral("file"), QStringLiteral("&File"));
    // The category menu stays greyed until the first category or scan is selected.
    MenuHeader().Add(QStringLiteral("edit"), QStringLiteral("&Edit"), false);
    MenuHeader().Add(QStringLiteral("help"), QStringLiteral("&Help"));

    // Entries are rebuilt at each opening, so checks and greyed items reflect the present state;
    // with no source set, nothing opens.
    connect(this, &orlunde::MenuBar::MenuHeaderClick, this, [this](int h, int x, int y) {
        if (!source_) return;
        Fill(source_(Header(h)));
        // The style is reset because ItemMove may have left it in the check style from an earlier
        // submenu.
        SetMenuStyle(orlunde::MenuStyles::SmallMenu);
        PopUpMenu(x, y);
    });
    // The bar opens a submenu right after it reports the item under the mouse.
    connect(this, &orlunde::MenuBar::ItemMove, this, [this](int index) {
        // Indexes count from one; anything outside shown_ is ignored.
        if (index < 1 || index > int(shown_.size())) return;
        const std::string& key = shown_[size_t(index - 1)].key;
        if (!HasChildren(shown_, key)) return;
        SetMenuStyle(ChecksItems(shown_, key) ? orlunde::MenuStyles::CheckMenu : orlunde::MenuStyles::SmallMenu);
    });
    connect(this, &orlunde::MenuBar::Click, this, [this](int index, int) {
        if (index < 1 || index > int(shown_.size())) return;
        const MenuEntry chosen = shown_[size_t(index - 1)];
        // Greyed items and entries with no command emit nothing.
        if (chosen.enabled && chosen.command != ReportCommand::None) emit Chosen(chosen.command);
    });
}

void ReportMenuBar::SetEditEnabled(bool enabled)
{
    orlunde::clsMenuHeader* edit = MenuHeader().Item(Edit);
    // Repaints only when the state actually changes.
    if (edit->Enabled == enabled) return;
    edit->Enabled = enabled;
    update();
}

bool ReportMenuBar::EditEnabled() const
{
    return const_cast<ReportMenuBar*>(this)->MenuHeader().Item(Edit)->Enabled;
}

void ReportMenuBar::Fill(std::vector<MenuEntry> entries)
{
    ClearAll();
    for (const MenuEntry& e : entries) {
        orlunde::clsItem* item = Item().Add(QString::fromStdString(e.parentKey), QString::fromStdString(e.key), 0,
                                            QString::fromStdString(e.caption), {}, e.checked);
        if (item) item->Enabled = e.enabled;
    }
    // Stored after the items are added, so the bar's indexes and shown_ describe the same list.
    shown_ = std::move(entries);
}

void ReportMenuBar::PopUp(std::vector<MenuEntry> entries, QPoint at)
{
    Fill(std::move(entries));
    SetMenuStyle(orlunde::MenuStyles::SmallMenu);
    PopUpMenu(at.x(), at.y());
}

} // namespace vl::report
