#pragma once
// The results panel (picResults), shown while the root is selected: the frame "My Computer"
// with a tab per scanned drive and its figures, and the frame "Scan Results" with the run's
// statistics.

#include <QIcon>
#include <QWidget>
#include <map>
#include <string>
#include <vector>

#include "report/PanelLook.h"
#include "report/SidePanel.h"

class QLabel;
class QTabBar;

namespace orlunde {
class Pie;
}
namespace vl::scan {
struct CompletedScan;
}

namespace vl::report {

class ResultsPanel : public PanelSurface
{
    Q_OBJECT
public:
    enum Field {
        VolumeLabel, SerialNumber, DriveType, FileSystem, TotalFiles, TotalFolders, WastefulFiles,
        TotalCapacity, UsedSpace, FreeSpace, WastedSpace, FieldCount
    };
    enum Statistic { TotalScanTime, AverageFilesPerSecond, ProblematicFileRate, SystemProblemRate, StatisticCount };

    explicit ResultsPanel(QWidget* parent = nullptr);

    QTabBar* DriveTabs() const { return tabs_; }
    // The tabs of a finished run and its four statistics.
    void SetRun(const scan::CompletedScan& scan);
    // The figures of the chosen tab's drive, with its picture.
    void ShowDrive(const DrivePanel& panel, const QIcon& picture);
    void SetValueColour(const QColor& colour);

    QLabel* Caption(Field f) const { return captions_[f]; }
    QLabel* Value(Field f) const { return values_[f]; }
    QLabel* StatisticValue(Statistic s) const { return statistics_[s]; }
    QLabel* DrivePicture() const { return picture_; }
    orlunde::Pie* PieChart() const { return pie_; }

signals:
    void DriveTabChosen(int tab);

private:
    void ShowField(Field f, const DriveField& field);

    QTabBar* tabs_ = nullptr;
    QLabel* picture_ = nullptr;
    orlunde::Pie* pie_ = nullptr;
    QWidget* pieKey_ = nullptr;
    QLabel* captions_[FieldCount] = {};
    QLabel* values_[FieldCount] = {};
    QLabel* statistics_[StatisticCount] = {};
    QColor valueColour_;
};

} // namespace vl::report
