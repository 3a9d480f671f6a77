#pragma once
// The Scan Report's commands that start outside programs (the text editor, the file manager,
// the help document, the launcher's tutorial, the web site) with their failure messages, and
// the questions of "&New Scan" and "&Close".

#include <string>
#include <string_view>

#include "kernel/Folders.h"

namespace vl {
class Messages;
class SettingsStore;
namespace platform {
class Desktop;
}
} // namespace vl

namespace vl::report {

// The maker's web site: the setting "WebSite", this address when it is not set.
inline constexpr const char* kWebSiteSetting = "WebSite";
inline constexpr const char* kDefaultWebAddress = "http://www.velmora.example/";
std::string WebAddress(const SettingsStore& store);

// The help document and the version history in the program folder.
inline constexpr const char* kHelpDocument = "vlpro.html";
inline constexpr const char* kVersionHistory = "history.txt";

class ReportCommands {
public:
    ReportCommands(Messages& messages, const Folders& folders, platform::Desktop& desktop, std::string webAddress);

    // "&View with NotePad": the file in the user's text editor.
    void ViewWithNotePad(std::string_view filePath);
    // "Find Target": the file manager shows the file in its folder.
    void FindTarget(std::string_view filePath);
    // "&Help": the help document in its default application.
    void Help();
    // "&Quick Tutorial": the launcher with "/TUTOR".
    void QuickTutorial();
    // "Visit Pellacor Software on the web".
    void VisitWeb();
    // "&Version History": history.txt in the text editor.
    void VersionHistory();

    // "&New Scan": true when the wizard is to open (at once while no report was opened yet).
    bool AskNewScan(bool coverVisible);
    // "&Close" and the close box: true when the program is to end.
    bool AskClose();

private:
    Messages& messages_;
    Folders folders_;
    platform::Desktop& desktop_;
    std::string webAddress_;
};

} // namespace vl::report
