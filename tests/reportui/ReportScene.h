#pragma once
// The Scan Report window of the test fixture in one named state, with the tool window the state
// opens over it; every tool window is offered, as in the program. report_shots shows it for
// looking at by hand; the build renders the launcher's tutorial pictures from it, so both show
// the window as it really is.
//
//   the report:       cover|root|category|scan|problem|properties|properties-long|properties-log|
//                     wizard|legend
//   with a menu open: editmenu|filemenu|helpmenu (OpenMenu once the window is on screen)
//   a tool window:    tagwizard|tagwizard-advanced|tagwizard-attributes|tagwizard-search|find|locklist

#include <QList>
#include <QString>
#include <memory>

#include "ReportWindowFixture.h"

namespace orlunde {
class frmMenu;
}

namespace vl::report {

class frmSafeWizard;
class frmTagSet;
class frmHiddenList;

class ReportScene
{
public:
    // `art`: the build's drawn pictures (data/art of the build folder), for the registry's icons.
    ReportScene(const QString& state, const QString& art);
    ~ReportScene();

    frmResults& Window() { return *fixture_.window; }
    // The tool window the state opens over the report, or null.
    QWidget* ToolWindow() const;
    // Opens the state's menu as a click on its header opens it (the File menu with its submenu
    // shown too, the Help menu with its tutorial lit); the popups open afterwards. Nothing for a
    // state without a menu.
    QList<orlunde::frmMenu*> OpenMenu();

private:
    QString state_;
    ReportWindowFixture fixture_;
    std::unique_ptr<frmSafeWizard> tagWizard_;
    std::unique_ptr<frmTagSet> find_;
    std::unique_ptr<frmHiddenList> lockList_;
};

} // namespace vl::report
