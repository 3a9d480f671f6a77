#pragma once
// Fills the Scan Report's side panels from the engine: the drive tabs of the results panel and
// the pages of the details panel, with the registry's icons and the drive pictures.

#include <QIcon>
#include <QList>
#include <map>
#include <string>

#include "report/FileType.h"
#include "report/ReportTree.h"
#include "report/ReportWindowHost.h"

class QString;

namespace vl::report {

class DetailsPanel;
class ResultsPanel;

class ReportPanels
{
public:
    ReportPanels(const ReportWindowContext& context, ResultsPanel& results, DetailsPanel& details);

    void SetDrivePictures(const QList<QIcon>& pictures) { drivePictures_ = pictures; }
    void SetQuickScan(bool quickScan) { quickScan_ = quickScan; }
    // The tab chosen last while a file was shown; files open on it.
    int RememberedTab() const { return rememberedTab_; }

    // The drive tab handling: the figures of the tab's drive.
    void ShowDrive(int tab);
    // The details tab handling for the selected entry.
    void ShowDetails(EntryId entry, int tab);
    // A click on an entry of the safety tree.
    void ShowSafetyEntry(const QString& key);

private:
    QIcon IconNamed(const std::string& iconName);
    // The picture of "Type Of File:"; null when none can be drawn.
    QIcon TypePicture(const FileTypeInfo& type) const;

    const ReportWindowContext& c_;
    ResultsPanel& results_;
    DetailsPanel& details_;
    QList<QIcon> drivePictures_;
    bool quickScan_ = false;
    int rememberedTab_ = 0;
    std::map<int, QIcon> registryIcons_;
};

} // namespace vl::report
