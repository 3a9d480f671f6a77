#pragma once
// The Scan Report window: the report tree on the left, the side panel on the right, the menus
// above and the status bar below. It shows the report engine's tree through a model, follows
// the selection with its panels and menus, and forwards commands to the engine, to the outside
// programs and to the program (ReportWindowHost.h says what the program does with it).

#include <QIcon>
#include <QList>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "report/ReportCommands.h"
#include "report/ReportLayout.h"
#include "report/ReportMenus.h"
#include "report/ReportTreeModel.h"
#include "report/ReportWindowHost.h"
#include "report/ScanReport.h"

class QLabel;
class QTreeView;

namespace vl::scan {
struct CompletedScan;
}

namespace vl::report {

class DetailsPanel;
class ReportMenuBar;
class ReportPanels;
class ReportStatusBar;
class ResultsPanel;
class frmReportLegend;

class frmResults : public QWidget, private ReportView
{
    Q_OBJECT
public:
    explicit frmResults(ReportWindowContext context, QWidget* parent = nullptr);
    ~frmResults() override;

    // ---- what the program asks of the window ----
    // Before a run: the legend closes for the scan (IgnoreUnload) and the window hides.
    void HideForScan();
    // The pictures of the scanned drives, drive table entry 1 first.
    void SetDrivePictures(const QList<QIcon>& pictures);
    // A completed run: its drive tabs and statistics; the cover goes and the report opens.
    void ScanCompleted(const scan::CompletedScan& scan);
    // Opens the report: the load steps, the root selected, the drive tab shown.
    void OpenDefault();

    // ---- the window's state ----
    bool CoverShown() const { return coverShown_; }
    EditMenuKind VisibleEditMenu() const { return visibleMenu_; }
    bool EditMenuEnabled() const;
    // PrepareEditMenu: the visible Edit menu as it opens now.
    std::vector<MenuEntry> PrepareEditMenu() const;
    // How often the side panel was filled for a new selection.
    int SelectionsHandled() const { return selectionsHandled_; }
    // The selected entry; kNoEntry for none.
    EntryId SelectedEntry() const;
    // Selects an entry as a click on it does.
    void Select(EntryId id);
    // Carries out a command as its menu item or key does.
    void Run(ReportCommand command);
    const ReportLayout& Layout() const { return layout_; }

    QTreeView* Tree() const { return tree_; }
    ReportTreeModel* Model() const { return model_; }
    ReportMenuBar* Menus() const { return menus_; }
    ResultsPanel* Results() const { return results_; }
    DetailsPanel* Details() const { return details_; }
    ReportStatusBar* StatusBar() const { return status_; }
    QLabel* StatusPicture(bool right) const { return right ? rightPicture_ : leftPicture_; }
    frmReportLegend* Legend() const { return legend_; }
    QWidget* Cover() const { return cover_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ReportView
    void StatusSummary(std::string_view text) override;
    void RecolourLabels(int32_t hiColor) override;
    void BusyPointer(bool busy) override;

    void LoadSteps();
    void LayOut();
    void ShowSelection();
    std::vector<MenuEntry> MenuOf(int header) const;
    void PopUpEditMenu(QPoint at);
    bool Key(QKeyEvent* event, bool inTree);
    void SetLegendShown(bool shown);
    void SetStatusBarShown(bool shown);
    void RestoreView();
    int32_t SelectedPosition() const;

    ReportWindowContext c_;
    ScanReport& report_;
    ReportCommands commands_;
    ReportPictures pictures_;
    ReportTreeModel* model_ = nullptr;
    ReportMenuBar* menus_ = nullptr;
    QTreeView* tree_ = nullptr;
    ResultsPanel* results_ = nullptr;
    DetailsPanel* details_ = nullptr;
    std::unique_ptr<ReportPanels> panels_;
    ReportStatusBar* status_ = nullptr;
    QLabel* leftPicture_ = nullptr;
    QLabel* rightPicture_ = nullptr;
    QWidget* cover_ = nullptr;
    frmReportLegend* legend_ = nullptr;
    ReportLayout layout_;

    bool coverShown_ = true;
    EditMenuKind visibleMenu_ = EditMenuKind::Category;
    bool categoryMenuEnabled_ = false;
    std::string lastKey_;        // the key whose selection was handled last
    EntryId selected_ = kNoEntry;
    int selectionsHandled_ = 0;
    int busy_ = 0;
};

} // namespace vl::report
