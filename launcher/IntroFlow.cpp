/*
 * Holds the texts of the launcher's intro and tutorial pages and the state that moves between
 * them. Page 0 welcomes, 1 shows the configuration progress, 2 asks for a component update and 3
 * reports completion. Page 4 offers the tutorial, whose pages are 5 to 9 and 11; there is no page
 * 10. IntroFlow keeps the current page. Continue advances it and returns what the caller must do
 * next, and ConfigurationDone moves to the page the configuration run chose.
 */
#include "launcher/IntroFlow.h"

#include <map>
#include <stdexcept>

namespace vl {

const IntroPage& IntroPageContent(int page)
{
    // The map is built once, on the first call. Each page has three strings, and several leave one
    // empty. Line breaks inside the texts are written as "\r\n".
    static const std::map<int, IntroPage> pages = {
        {0, {"Welcome to Velmora Professional",
             "Welcome to Velmora Professional Edition.\r\n\r\nVelmora Professional Edition is the easiest, safest, "
             "fastest and most reliable way of keeping your computer in top condition.\r\n\r\nIf you have any "
             "questions, comments, suggestions or find a problem in the software, please do not hesitate to get "
             "in contact with us.\r\n\r\n\r\nVelmora Professional Edition still needs to adjust settings to suit "
             "your computer, and check your system for any problems that may interfere with Velmora Professional "
             "Edition.\r\n\r\nWhen you are ready to proceed, click Continue.",
             ""}},
        {1, {"Finalizing Settings...",
             "This may take a few minutes...",
             ""}},
        {2, {"Component Update Required",
             // The file is named as this build calls the common controls (DESIGN: program files by
             // their names here).
             "Velmora Professional Edition has detected that the Common Control (libQt6Widgets.so.6) file "
             "is older than the version Velmora Professional Edition requires.\r\n\r\nThis isn't a problem however, "
             "because Velmora Professional Edition can automatically download and install it for you right now, "
             "just by clicking download.\r\n\r\nIf you are not connected to the internet or are busy, you can "
             "do this lator by clicking Exit.",
             ""}},
        {3, {"Completed Finalizing Settings",
             "Velmora Professional Edition has been successfully configured for your computer and is ready to "
             "be ran!\r\n\r\nIf while using Velmora Professional Edition, you need assistance, the help documentation "
             "available in the Help menu in the Scan Report details everything about Velmora Professional Edition.",
             "Keep Velmora Professional Edition up to date by using the Check For New Version option under the "
             "Help menu.  Velmora Professional Edition can automatically install and upgrade to new versions when "
             "they are released.  Upgrading Velmora Professional Edition provides you with new features, scans "
             "and bug fixes!"}},
        {4, {"Proceed to Tutorial?",
             "You may find taking our Quick Tutorial of assistance in understanding how to work with Velmora Professional "
             "Edition.  If you don't want to take the tutorial now, you can take it lator by accessing it from "
             "the Help Menu in the Scan Report.",
             ""}},
        {5, {"Cleaning up my computer",
             "Safe Search\r\nThis search performs scans that are defined as safe.  Performing a safe search assists "
             "to ensure that any detected data is generally redundant.\r\n\r\nQuick Search\r\nThis search will "
             "perform a almost instantanous scan by only looking at common places on your computer.\r\n\r\nCustomized "
             "Search\r\nThis search allows you to have full control over scanning your computer.",
             "Velmora Professional Edition has three cleaning methods.  These cleaning methods perform specific "
             "scans according to the method selected."}},
        {6, {"Working with the Scan Report",
             "Selecting categories or files in the scan report will bring up helpful information on the sidebar "
             "(righthand side of the screen).  You can right click (or click the Edit menu) to adjust tags and "
             "delete files in the report.\r\n\r\nEach File in the scan report has a tag, which helps determine "
             "what files are safe to remove and which files are not.\r\n\r\nCategories are represented by yellow "
             "folders.  Some categories have a tick on them, which defines that they have been investigated.  "
             "You can mark categories read manually via the context menu and you can optionally let categories "
             "be automatically be marked when viewed.",
             "After performing a search, the scan report lists all found file waste into categories for you to "
             "manage.  From here you can tag, delete, investigate categories and file waste."}},
        {7, {"Using File Tags",
             "The second type of file tag is a lock tag.  Files that have a lock tag are defined by a lock on "
             "a Red File.  Locked files can not have their tag adjusted, unless they are manually unlocked.  Locked "
             "Files are those files which you deem as valuable, or that have been set to a lock tag by the Tag "
             "Wizard.\r\n\r\nThe final type of file tag is a delete tag.  These files are defined by a grey bin, "
             "which specifies the file is safe to delete. Delete tags are set by the tag wizard or by you manually. "
             " Delete tags will be removed when you choose to remove a specific file, or clear a category or the "
             "entire report.",
             "Files are tagged with one of three type of tags.  The common type of tag is the Free Tag, which "
             "is the default state of files in the report, and are represented by Red, Amber and Green files. "
             " The color they use depends on the safety percentage of the file.  Free Tag files will not be deleted "
             "but can have their tagged changed."}},
        {8, {"Checking with the Safety Wizard",
             "",
             "Each file waste problem listed in the report has a safety percentage, which helps you determine "
             "the safety of the file.  This safety percentage is worked out by the categories they fit into and "
             "by any safety checks that conflict with the file.\r\n\r\nThe safety wizard tab on the sidebar details "
             "how the safety percentage for each file is worked out.  It lists what categories each file belongs "
             "in, and also lists any safety checks that match that file.  The safety percentage for each file "
             "is shown in the status bar on the Scan Report and is also located on the bottom of the safety wizard "
             "tab.\r\n\r\n"}},
        {9, {"Assistance with the Tag Wizard",
             "You can also choose how specific system file attributes affect safety percentages of individual "
             "files.  When the Tag Wizard finishes searching and adjusting file tags, it reports how many files "
             "and the size have been delete, locked and free tagged.",
             "The Tag Wizard assists in setting file tags within the scan report.  The Tag Wizard will change "
             "tags according to the safety percentage of files.\r\n\r\nYou can choose to delete tag files that "
             "exceed a safety percentage, or lock tag files that are below a specific safety percentage."}},
        {11, {"Getting more help",
             "That's the end of the quick tutorial, If you need further help using Velmora Professional Edition, "
             "you can access the help documentation file through the Help menu in the scan report, or if you want "
             "to view this quick tutorial again, it is also available from the Help menu in the Scan Report.\r\n\r\nRemember "
             "to keep Velmora Professional Edition up to date by using the Check For New Version option in the "
             "Help menu.",
             ""}},
    };
    // Only the keys above exist. Asking for 10, 12 or a negative page throws std::out_of_range
    // rather than returning an empty page, so callers must pass a known page.
    const auto it = pages.find(page);
    if (it == pages.end()) throw std::out_of_range("no such page");
    return it->second;
}

// The tutorial flag only changes what leaving does. The start page is taken as given.
IntroFlow::IntroFlow(bool tutorial, int page) : tutorial_(tutorial), page_(page) {}

// Continue is hidden on pages 1 and 2 only.
bool IntroFlow::ContinueVisible() const
{
    // The progress page hides it while the run works; the component page has its own buttons.
    return page_ != 1 && page_ != 2;
}

// Only the last tutorial page, 11, captions the button "Close".
std::string_view IntroFlow::ContinueCaption() const
{
    return page_ == 11 ? "Close" : "Continue";
}

// Started for the tutorial alone, leaving just ends the launcher. Otherwise leaving also starts
// the kernel.
IntroAction IntroFlow::Leave() const
{
    return tutorial_ ? IntroAction::EndLauncher : IntroAction::StartKernelAndEnd;
}

// The flag tutorialChosen matters only on page 4. For example, from page 0 Continue goes to 1 and
// returns RunConfiguration. From page 3 it shows page 4. On page 4, declining leaves, while
// accepting shows page 5. A tutorial then runs 5, 6, 7, 8, 9 and 11, and Close on page 11 leaves.
// Every other step returns ShowPage.
IntroAction IntroFlow::Continue(bool tutorialChosen)
{
    if (page_ == 11 || (page_ == 4 && !tutorialChosen)) return Leave();
    // Page 10 is skipped: the tutorial goes from its fifth page to its last.
    page_ = page_ == 9 ? 11 : page_ + 1;
    return page_ == 1 ? IntroAction::RunConfiguration : IntroAction::ShowPage;
}

// Takes the configuration run's result, 3 or 2, as the new page. The value is not checked, so one
// outside the map throws on the next content lookup.
void IntroFlow::ConfigurationDone(int nextPage)
{
    page_ = nextPage;
}

} // namespace vl
