#pragma once
// The report's menus on the control library's menu bar: the headers "&File", "&Edit" and
// "&Help", popups filled from prepared menu entries (ReportMenus.h), and the same popups at the
// mouse for a right click. A chosen item comes back as its command.

#include <QPoint>
#include <functional>
#include <vector>

#include "controls/MenuBar.h"
#include "report/ReportMenus.h"

namespace vl::report {

class ReportMenuBar : public orlunde::MenuBar
{
    Q_OBJECT
public:
    enum Header { File = 1, Edit = 2, Help = 3 };

    explicit ReportMenuBar(QWidget* parent = nullptr);

    // What a header's popup holds, asked for each time it opens.
    void SetMenuSource(std::function<std::vector<MenuEntry>(Header)> source) { source_ = std::move(source); }
    void SetEditEnabled(bool enabled);
    bool EditEnabled() const;

    // Opens these entries as a popup at a screen position.
    void PopUp(std::vector<MenuEntry> entries, QPoint at);
    // The entries of the popup filled last.
    const std::vector<MenuEntry>& Shown() const { return shown_; }

signals:
    void Chosen(vl::report::ReportCommand command);

private:
    void Fill(std::vector<MenuEntry> entries);

    std::function<std::vector<MenuEntry>(Header)> source_;
    std::vector<MenuEntry> shown_;
};

} // namespace vl::report
