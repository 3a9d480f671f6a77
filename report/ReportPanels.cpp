/*
 * Fills the results panel's drive view and the details panel's pages from the window context's
 * report, scan results, registry and settings. ShowDrive turns a tab into a slot of the drive
 * table, ShowDetails picks the page by the selected tab's caption, and ShowSafetyEntry shows one
 * node of the safety tree. Drive pictures and the quick-scan flag are set from outside and are
 * read by ShowDrive. Registry icons are decoded once per icon index and then served from
 * registryIcons_.
 */
#include "report/ReportPanels.h"

#include <QTabBar>

#include "kernel/Messages.h"
#include "kernel/Pictures.h"
#include "report/DetailsPanel.h"
#include "report/ResultsPanel.h"
#include "report/ScanReport.h"
#include "report/SidePanel.h"
#include "scan/ScanResults.h"
#include "scanreg/ScanRegistry.h"

namespace vl::report {

ReportPanels::ReportPanels(const ReportWindowContext& context, ResultsPanel& results, DetailsPanel& details)
    : c_(context), results_(results), details_(details)
{
}

void ReportPanels::ShowDrive(int tab)
{
    QTabBar* tabs = results_.DriveTabs();
    if (tab < 0 || tab >= tabs->count()) return;
    tabs->setCurrentIndex(tab);
    // Whether the first tab is "All Drives" is passed to DriveEntryOfTab and, for entry 0 only, to
    // DrivePanelFor.
    const bool allDrivesFirst = tabs->tabText(0) == QLatin1String("All Drives");
    const int entry = DriveEntryOfTab(tab, allDrivesFirst);
    // The tab has already been switched; an entry outside the drive table's kDriveSlots leaves the
    // panel as it was.
    if (entry < 0 || entry >= scan::ScanResults::kDriveSlots) return;
    const DrivePanel panel =
        DrivePanelFor(c_.results.DriveTable[size_t(entry)], entry, quickScan_, allDrivesFirst && entry == 0);
    QIcon picture = c_.programIcon;
    // Drive pictures start at entry 1: with three pictures, entry 3 takes drivePictures_[2], while
    // entry 0 and entry 4 keep the program icon.
    if (!panel.programPicture && entry >= 1 && entry <= drivePictures_.size()) picture = drivePictures_[entry - 1];
    results_.ShowDrive(panel, picture);
}

void ReportPanels::ShowDetails(EntryId id, int tab)
{
    const ScanReport& report = c_.report;
    // A removed or never-given entry, or a negative tab, shows nothing.
    if (!report.Tree().IsLive(id) || tab < 0) return;
    const QString name = details_.Tabs()->tabText(tab);
    // The tab is remembered only while the details panel carries the file tabs, so the tabs chosen
    // for other entries do not change it.
    if (details_.Tabs()->tabText(0) == QLatin1String(kFileTabs[0])) rememberedTab_ = tab;
    if (name == QLatin1String(kFileTabs[2])) {
        // The safety percentage is worked out from the entry's text, and the same percentage picks
        // the tag image.
        const int percent = c_.report.Safety().EvaluateSafety(report.Tree()[id].text, true);
        details_.ShowSafety(report.Safety().Tree(), percent, GetFileTagImage(percent, c_.settings));
    } else if (name == QLatin1String(kFileTabs[1])) {
        const FileProperties properties = FilePropertiesFor(report, id);
        details_.ShowFileProperties(properties, properties.type.known ? TypePicture(properties.type) : QIcon());
    } else {
        const bool general = name == QLatin1String(kGeneralTab);
        // The General tab describes the entry itself; every other tab that reaches this branch
        // describes its parent.
        const KeyInfoPage page = KeyInfoFor(report, c_.registry, general ? id : report.Tree()[id].parent, general);
        details_.ShowKeyInfo(page, IconNamed(page.iconName));
        // A failed registry look-up still shows its page, then reports the error as a "Runtime
        // Error" message.
        if (!page.errorMessage.empty()) c_.messages.ShowMessage(page.errorMessage, "Runtime Error", 0);
    }
}

QIcon ReportPanels::TypePicture(const FileTypeInfo& type) const
{
    // An icon of the desktop's theme is looked for together with the generic icon of its kind,
    // theme by theme, as the desktop does; any other source stands alone.
    const auto source = FindFileIcon(type.iconSource, std::nullopt, c_.folders.SystemFolder, c_.folders.WindowsFolder);
    if (source && source->kind == IconSource::Kind::ThemeIcon) return ThemeIcon({source->name, type.genericIcon});
    const QIcon icon = source ? IconOf(*source) : QIcon();
    // When the source gives no icon, the generic theme icon is tried; the result is null when
    // neither exists.
    return icon.isNull() && !type.genericIcon.empty() ? ThemeIcon({type.genericIcon}) : icon;
}

void ReportPanels::ShowSafetyEntry(const QString& key)
{
    const SafetyTreeEntry* entry = c_.report.Safety().Tree().Find(key.toStdString());
    if (!entry) return;
    const SafetyEntryDetails details = DetailsOf(*entry, c_.registry);
    QIcon picture;
    // The attribute picture comes from the suite's pictures, while any other picture is looked up
    // by name among the registry's icons.
    if (details.picture == SafetyEntryDetails::Picture::AttributeIcon)
        picture = SuitePicture(QStringLiteral("report-attribute"));
    else if (details.picture != SafetyEntryDetails::Picture::None)
        picture = IconNamed(details.iconName);
    details_.ShowSafetyEntry(details, picture);
}

QIcon ReportPanels::IconNamed(const std::string& iconName)
{
    const int at = c_.registry.FindIcon(iconName, false);
    // FindIcon's result is used as a 1-based index into Icons, so anything outside 1..Count gives
    // a null icon.
    if (at < 1 || at > c_.registry.Icons.Count()) return {};
    auto it = registryIcons_.find(at);
    // Each icon index is decoded from its bytes once and then kept for the life of this object.
    if (it == registryIcons_.end()) it = registryIcons_.emplace(at, IconOfBytes(c_.registry.Icons[at].Data)).first;
    return it->second;
}

} // namespace vl::report
