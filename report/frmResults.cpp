/*
 * The scan report window. The constructor builds the menu bar, a tree view over ReportTreeModel,
 * the results and details side panels, the status bar pictures, a cover and the legend, registers
 * itself as the report's view and filters every event of the application. Tree signals set
 * selected_ and call ShowSelection, which skips a repeated entry key and switches between the
 * results and details panels. Menu choices, keys and double clicks all end in Run, which passes
 * tool commands to the host and the others to the report or the commands helper. After a model
 * reset RestoreView expands what the entries remember and restores the selection.
 */
#include "report/frmResults.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTabBar>
#include <QTreeView>
#include <QVBoxLayout>

#include "controls/Canvas.h"
#include "kernel/KernelSettings.h"
#include "kernel/Messages.h"
#include "kernel/Pictures.h"
#include "platform/Desktop.h"
#include "report/DetailsPanel.h"
#include "report/ReportMenuBar.h"
#include "report/ReportPanels.h"
#include "report/ReportStatusBar.h"
#include "report/ResultsPanel.h"
#include "report/SidePanel.h"
#include "report/frmReportLegend.h"
#include "scan/ScanRun.h"
#include "scanreg/ScanRegistry.h"

namespace vl::report {

namespace {

// The cover over the tree area until the first report opens.
class CoverPanel : public QWidget
{
public:
    explicit CoverPanel(QWidget* parent) : QWidget(parent) { setFont(orlunde::ControlFont()); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient shade(0, 0, 0, height());
        shade.setColorAt(0, QColor(24, 44, 88));
        shade.setColorAt(1, QColor(18, 82, 104));
        p.fillRect(rect(), shade);
        p.setPen(QColor(206, 218, 236));
        QFont title = orlunde::ControlFont(true);
        title.setPointSizeF(title.pointSizeF() * 1.6);
        p.setFont(title);
        // The title band sits just above the middle; the hint line is drawn 32 pixels below it.
        const QRect band(0, height() / 2 - 40, width(), 30);
        p.drawText(band, Qt::AlignCenter, QStringLiteral("[Scan Results]"));
        p.setFont(orlunde::ControlFont());
        p.drawText(band.translated(0, 32), Qt::AlignCenter,
                   QStringLiteral("The report of a scan appears here. Choose \"New Scan\" in the File menu to start one."));
    }
};

// Keys the window answers before its controls.
std::optional<ReportKey> KeyOf(const QKeyEvent* event)
{
    // Other modifiers are masked out, so keypad Enter, which carries the keypad modifier, still
    // counts as unmodified.
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    if (mods == Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_D: return ReportKey::CtrlD;
        case Qt::Key_F: return ReportKey::CtrlF;
        case Qt::Key_X: return ReportKey::CtrlX;
        default: return std::nullopt;
        }
    }
    // Shift, Alt or any combination other than Ctrl alone gives no key.
    if (mods != Qt::NoModifier) return std::nullopt;
    switch (event->key()) {
    case Qt::Key_F2: return ReportKey::F2;
    case Qt::Key_F3: return ReportKey::F3;
    case Qt::Key_F4: return ReportKey::F4;
    case Qt::Key_Delete: return ReportKey::Delete;
    case Qt::Key_Return:
    case Qt::Key_Enter: return ReportKey::Enter;
    default: return std::nullopt;
    }
}

QRect ToQt(const LayoutRect& r)
{
    return {r.x, r.y, r.width, r.height};
}

} // namespace

frmResults::frmResults(ReportWindowContext context, QWidget* parent)
    : QWidget(parent), c_(std::move(context)), report_(c_.report),
      commands_(c_.messages, c_.folders, c_.desktop ? *c_.desktop : platform::SystemDesktop(), WebAddress(c_.store))
{
    setWindowTitle(QStringLiteral("Scan Report"));
    setFont(orlunde::ControlFont());
    setMinimumSize(MinimumClientWidth(), MinimumClientHeight());

    menus_ = new ReportMenuBar(this);
    menus_->SetMenuSource([this](ReportMenuBar::Header h) { return MenuOf(h); });
    connect(menus_, &ReportMenuBar::Chosen, this, &frmResults::Run);

    model_ = new ReportTreeModel(report_.Tree(), pictures_, this);
    tree_ = new QTreeView(this);
    tree_->setModel(model_);
    tree_->setItemDelegate(new ReportTreeDelegate(tree_));
    tree_->setHeaderHidden(true);
    tree_->setUniformRowHeights(true);
    tree_->setIconSize(QSize(16, 16));
    tree_->setFont(orlunde::ControlFont());
    tree_->setContextMenuPolicy(Qt::NoContextMenu);
    // The model asks the view whether an index is expanded.
    model_->SetOpenTest([this](const QModelIndex& index) { return tree_->isExpanded(index); });
    connect(model_, &ReportTreeModel::TreeContentChanged, tree_->viewport(), qOverload<>(&QWidget::update));
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        // An invalid current index (selection cleared) leaves selected_ as it is.
        if (!current.isValid()) return;
        selected_ = ReportTreeModel::IdOf(current);
        ShowSelection();
    });
    // A click on the entry already selected runs the handling too; its key check keeps the
    // side panel as it is.
    connect(tree_, &QTreeView::pressed, this, [this](const QModelIndex& index) {
        selected_ = ReportTreeModel::IdOf(index);
        ShowSelection();
    });
    connect(tree_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (report_.KindOf(ReportTreeModel::IdOf(index)) == kItemFile) Run(ReportCommand::ToggleTag);
    });
    connect(tree_, &QTreeView::expanded, this, [this](const QModelIndex& i) {
        // Only live entries store their expanded state; RestoreView reads it back after a reset.
        if (report_.Tree().IsLive(ReportTreeModel::IdOf(i))) report_.Tree().SetExpanded(ReportTreeModel::IdOf(i), true);
    });
    connect(tree_, &QTreeView::collapsed, this, [this](const QModelIndex& i) {
        if (report_.Tree().IsLive(ReportTreeModel::IdOf(i))) report_.Tree().SetExpanded(ReportTreeModel::IdOf(i), false);
    });
    connect(model_, &QAbstractItemModel::modelReset, this, &frmResults::RestoreView);
    connect(model_, &ReportTreeModel::TreeShownChanged, this, [this](bool shown) {
        // A new report is being built: entry numbers start again.
        if (!shown) selected_ = kNoEntry;
        tree_->setVisible(shown);
    });

    results_ = new ResultsPanel(this);
    details_ = new DetailsPanel(pictures_, this);
    panels_ = std::make_unique<ReportPanels>(c_, *results_, *details_);
    connect(results_, &ResultsPanel::DriveTabChosen, this, [this](int tab) { panels_->ShowDrive(tab); });
    connect(details_, &DetailsPanel::TabChosen, this, [this](int tab) { panels_->ShowDetails(SelectedEntry(), tab); });
    connect(details_, &DetailsPanel::SafetyEntryClicked, this,
            [this](const QString& key) { panels_->ShowSafetyEntry(key); });
    connect(details_, &DetailsPanel::FindTargetClicked, this, [this] {
        if (report_.KindOf(selected_) == kItemFile) commands_.FindTarget(report_.Tree()[selected_].text);
    });
    // The details panel stays hidden until a selection asks for it.
    details_->hide();

    status_ = new ReportStatusBar(this);
    leftPicture_ = new QLabel(this);
    leftPicture_->setPixmap(SuitePicture(QStringLiteral("report-status")).pixmap(kStatusPictureSize, kStatusPictureSize));
    leftPicture_->setAccessibleName(QStringLiteral("Tags"));
    rightPicture_ = new QLabel(this);
    rightPicture_->setAccessibleName(QStringLiteral("Safety band"));
    cover_ = new CoverPanel(this);
    cover_->setAccessibleName(QStringLiteral("[Scan Results]"));
    cover_->setAccessibleDescription(QStringLiteral("No report yet"));
    tree_->setAccessibleName(QStringLiteral("Scan Report"));

    legend_ = new frmReportLegend(pictures_, c_.store, this);
    connect(legend_, &frmReportLegend::ClosedByUser, this, [this] { SetLegendShown(false); });

    // The report reports back through this window until the destructor detaches it.
    report_.SetView(this);
    RecolourLabels(c_.settings.HiColor);
    // The application-wide filter lets Key and the right-click handling run before the focused
    // control; it is removed in the destructor.
    qApp->installEventFilter(this);
    resize(790, 560);
    LoadSteps();
}

frmResults::~frmResults()
{
    qApp->removeEventFilter(this);
    report_.SetView(nullptr);
    while (busy_ > 0) BusyPointer(false);
}

// ---------------------------------------------------------------- the program's side

void frmResults::HideForScan()
{
    if (legend_->isVisible()) {
        // The flag makes the legend's close keep the ShowLegend setting on.
        legend_->IgnoreUnload = true;
        legend_->close();
    }
    hide();
}

void frmResults::SetDrivePictures(const QList<QIcon>& pictures)
{
    panels_->SetDrivePictures(pictures);
}

void frmResults::ScanCompleted(const scan::CompletedScan& scan)
{
    panels_->SetQuickScan(scan.QuickScan);
    results_->SetRun(scan);
    // Once a scan has completed the cover is hidden for good.
    coverShown_ = false;
    cover_->hide();
    OpenDefault();
}

void frmResults::OpenDefault()
{
    LoadSteps();
    const ReportTree& tree = report_.Tree();
    // Selecting position 2 first makes lastKey_ differ from position 1's key, so the later
    // selection of position 1 always runs ShowSelection in full; processEvents lets the view catch
    // up in between.
    if (tree.Count() >= 2) {
        Select(tree.AtPosition(2));
        QCoreApplication::processEvents();
    }
    Select(tree.AtPosition(1));
    QCoreApplication::processEvents();
    // Shows the drive of the tab that is current.
    panels_->ShowDrive(results_->DriveTabs()->currentIndex());
    ShowSelection();
    show();
    repaint();
}

void frmResults::LoadSteps()
{
    if (!c_.programIcon.isNull()) setWindowIcon(c_.programIcon);
    report_.SetTag(-1, kTagFree, false);
    details_->HidePages();
    // No legend while the cover is shown.
    if (c_.settings.ShowLegend && !coverShown_) legend_->ShowLegend();
    SetStatusBarShown(c_.settings.ShowStatusBar);
}

// ---------------------------------------------------------------- layout

void frmResults::resizeEvent(QResizeEvent*)
{
    LayOut();
}

void frmResults::LayOut()
{
    const bool bar = c_.settings.ShowStatusBar;
    // LayOutReport computes every rectangle from the window size and the status bar flag; the
    // widgets are only placed here.
    layout_ = LayOutReport(width(), height(), bar);
    menus_->setGeometry(0, 0, width(), kMenuBarHeight);
    tree_->setGeometry(ToQt(layout_.tree));
    results_->setGeometry(ToQt(layout_.results));
    details_->setGeometry(ToQt(layout_.details));
    cover_->setGeometry(ToQt(layout_.cover));
    status_->setVisible(bar);
    leftPicture_->setVisible(bar);
    rightPicture_->setVisible(bar);
    if (bar) {
        status_->setGeometry(ToQt(layout_.statusBar));
        // Panel 2 ends 4 pixels left of the right picture.
        status_->SetPanel2Left(layout_.rightPicture.x - 4);
        leftPicture_->setGeometry(ToQt(layout_.leftPicture));
        rightPicture_->setGeometry(ToQt(layout_.rightPicture));
        leftPicture_->raise();
        rightPicture_->raise();
    }
    // Raised last so, while shown, the cover stays above the tree and panels.
    cover_->raise();
}

// ---------------------------------------------------------------- selection

EntryId frmResults::SelectedEntry() const
{
    // selected_ can name an entry removed since; this gives kNoEntry for it.
    return report_.Tree().IsLive(selected_) ? selected_ : kNoEntry;
}

int32_t frmResults::SelectedPosition() const
{
    return report_.Tree().PositionOf(SelectedEntry());
}

void frmResults::Select(EntryId id)
{
    const QModelIndex index = model_->IndexOf(id);
    // An entry without a model index leaves the selection unchanged.
    if (!index.isValid()) return;
    // This emits currentChanged, which already runs ShowSelection; the call below then returns at
    // the key check.
    tree_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    selected_ = id;
    ShowSelection();
}

void frmResults::ShowSelection()
{
    const EntryId id = SelectedEntry();
    if (id == kNoEntry) return;
    const ReportEntry& entry = report_.Tree()[id];
    // Compares keys, not ids: reselecting the same entry keeps the side panel, tab and status as
    // they are.
    if (entry.key == lastKey_) return;
    lastKey_ = entry.key;
    ++selectionsHandled_;

    const int16_t kind = report_.KindOf(id);
    const SelectionView view = ViewForSelection(kind, entry.key, c_.settings);
    visibleMenu_ = view.menu;
    // Only ever set here, never cleared.
    if (view.menu == EditMenuKind::Category) categoryMenuEnabled_ = true;
    menus_->SetEditEnabled(EditMenuEnabled());
    status_->Panel(2)->setText(QString::fromStdString(view.statusPercent));
    rightPicture_->setPixmap(pictures_.Icon(view.statusPicture).pixmap(kStatusPictureSize, kStatusPictureSize));
    if (view.panel == SidePanelKind::Results) {
        results_->show();
        details_->hide();
        return;
    }
    results_->hide();
    details_->show();
    // The report is told of the file before the tabs are filled.
    if (kind == kItemFile) report_.FileSelected(report_.Tree().PositionOf(id));
    details_->SetTabs(view.tabs);
    // A file reopens the tab last remembered by the panels; other kinds start on the first tab.
    const int tab = kind == kItemFile ? panels_->RememberedTab() : 0;
    details_->Tabs()->setCurrentIndex(tab);
    panels_->ShowDetails(id, tab);
}

void frmResults::RestoreView()
{
    // A reset forgets what the view had open: the entries remember it.
    const ReportTree& tree = report_.Tree();
    // A stack of (entry, depth) pairs starting at the root as kNoEntry with depth 0.
    std::vector<std::pair<EntryId, int>> open{{kNoEntry, 0}};
    while (!open.empty()) {
        const auto [parent, depth] = open.back();
        open.pop_back();
        // Only the root, categories and scans have children; files are never looked at.
        if (depth > 2) continue;
        for (EntryId child : tree.Children(parent)) {
            if (!tree[child].expanded) continue;
            tree_->expand(model_->IndexOf(child));
            open.push_back({child, depth + 1});
        }
    }
    // Nothing was selected, so nothing to restore.
    if (selected_ == kNoEntry) return;
    if (SelectedEntry() != kNoEntry) {
        // Signals are blocked so reselecting does not run ShowSelection again.
        const QSignalBlocker quiet(tree_->selectionModel());
        tree_->selectionModel()->setCurrentIndex(model_->IndexOf(selected_), QItemSelectionModel::ClearAndSelect);
        return;
    }
    // The selected entry went away (removed, or found gone): the entry above it takes over.
    EntryId up = tree.ParentOf(selected_);
    while (up != kNoEntry && !tree.IsLive(up)) up = tree.ParentOf(up);
    // Cleared first, so without a live ancestor nothing stays selected.
    selected_ = kNoEntry;
    if (up != kNoEntry) Select(up);
}

// ---------------------------------------------------------------- menus and keys

bool frmResults::EditMenuEnabled() const
{
    // Disabled only while the category menu is the visible one and categoryMenuEnabled_ is false.
    return visibleMenu_ != EditMenuKind::Category || categoryMenuEnabled_;
}

std::vector<MenuEntry> frmResults::PrepareEditMenu() const
{
    EntryState entry;
    const EntryId id = SelectedEntry();
    if (id != kNoEntry) {
        entry.kind = report_.KindOf(id);
        entry.picture = report_.Tree()[id].picture;
        entry.hasChildren = report_.Tree().ChildCount(id) > 0;
    }
    // The report's delete-tag count goes to the menu builder with the entry's state.
    entry.delFileCount = report_.delFileCount;
    return EditMenu(visibleMenu_, entry, c_.host.OfferedTools());
}

std::vector<MenuEntry> frmResults::MenuOf(int header) const
{
    switch (header) {
    case ReportMenuBar::File: return FileMenu(c_.settings.ShowLegend, c_.settings.ShowStatusBar, c_.host.OfferedTools());
    case ReportMenuBar::Edit: return PrepareEditMenu();
    default: return HelpMenu(c_.host.OfferedTools());
    }
}

void frmResults::PopUpEditMenu(QPoint at)
{
    // No pop-up while the cover is shown or the edit menu is disabled.
    if (coverShown_ || !EditMenuEnabled()) return;
    menus_->PopUp(PrepareEditMenu(), at);
}

bool frmResults::Key(QKeyEvent* event, bool inTree)
{
    if (coverShown_ || !isVisible()) return false;
    const auto key = KeyOf(event);
    // Enter counts only in the tree; returning false lets the event reach the control.
    if (!key || (*key == ReportKey::Enter && !inTree)) return false;
    // With the edit menu disabled the key is matched against an empty menu.
    const std::vector<MenuEntry> menu = EditMenuEnabled() ? PrepareEditMenu() : std::vector<MenuEntry>{};
    const ReportCommand command = CommandForKey(*key, menu);
    if (command == ReportCommand::None) return false;
    Run(command);
    return true;
}

bool frmResults::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tree_->viewport()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The button is read only after the type check has confirmed a mouse event.
        const bool right = (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
                            event->type() == QEvent::MouseButtonDblClick) &&
                           mouse->button() == Qt::RightButton;
        // The right button never selects: the menu is the selected entry's.
        if (right) {
            if (event->type() == QEvent::MouseButtonRelease) PopUpEditMenu(mouse->globalPosition().toPoint());
            // Press, release and double click are all consumed, so the tree's selection never
            // moves; the menu opens on release.
            return true;
        }
        return false;
    }
    // Only keys aimed at widgets whose top-level window is this one; the legend is a window of its
    // own.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        const bool inTree = watched == tree_ || watched == tree_->viewport();
        return Key(static_cast<QKeyEvent*>(event), inTree);
    }
    return QWidget::eventFilter(watched, event);
}

void frmResults::closeEvent(QCloseEvent* event)
{
    // The close box asks like "&Close"; only the program's ShutDown ends the window.
    event->ignore();
    Run(ReportCommand::Close);
}

// ---------------------------------------------------------------- commands

void frmResults::Run(ReportCommand command)
{
    // Position and entry are read before the command can change the tree.
    const int32_t position = SelectedPosition();
    const EntryId id = SelectedEntry();
    if (const ReportTools needed = ToolOf(command); needed != 0) {
        // Every bit of the tool needed must be offered; otherwise the command is dropped.
        if ((c_.host.OfferedTools() & needed) != needed) return;
        c_.host.OpenTool(command, position);
        if (command == ReportCommand::Options) {
            // After Options the file entries are recoloured under the busy pointer; after Find the
            // lock list is written.
            BusyPointer(true);
            report_.RecolourFileEntries();
            BusyPointer(false);
        } else if (command == ReportCommand::Find) {
            report_.WriteLockList();
        }
        return;
    }
    switch (command) {
    case ReportCommand::NewScan:
        if (commands_.AskNewScan(coverShown_)) c_.host.ShowWizard();
        break;
    case ReportCommand::ShowLegend: SetLegendShown(!c_.settings.ShowLegend); break;
    case ReportCommand::ShowStatusBar: SetStatusBarShown(!c_.settings.ShowStatusBar); break;
    case ReportCommand::Close:
        // Declining leaves the window open.
        if (commands_.AskClose()) c_.host.ShutDown();
        break;
    case ReportCommand::ToggleTag: report_.ToggleTag(position); break;
    case ReportCommand::ToggleLock: report_.ToggleLock(position); break;
    case ReportCommand::ViewWithNotePad:
        if (report_.KindOf(id) == kItemFile) commands_.ViewWithNotePad(report_.Tree()[id].text);
        break;
    case ReportCommand::DeleteTagAll: report_.RunBulkCommand(BulkCommand::DeleteTagAll, position); break;
    case ReportCommand::FreeTagAll: report_.RunBulkCommand(BulkCommand::FreeTagAll, position); break;
    case ReportCommand::LockFreeTags: report_.RunBulkCommand(BulkCommand::LockFreeTags, position); break;
    case ReportCommand::LockDeleteTags: report_.RunBulkCommand(BulkCommand::LockDeleteTags, position); break;
    case ReportCommand::ReadMark: report_.ToggleReadMark(position); break;
    case ReportCommand::Help: commands_.Help(); break;
    case ReportCommand::QuickTutorial: commands_.QuickTutorial(); break;
    case ReportCommand::VersionHistory: commands_.VersionHistory(); break;
    case ReportCommand::VisitWeb: commands_.VisitWeb(); break;
    case ReportCommand::About: c_.host.ShowAbout(); break;
    default: break;
    }
}

void frmResults::SetLegendShown(bool shown)
{
    c_.settings.ShowLegend = shown;
    // The setting is written on every call, changed or not.
    WriteSetting(c_.store, "ShowLegend", FlagText(shown));
    if (shown && !coverShown_) legend_->ShowLegend();
    // The legend's own closeEvent saves its position.
    if (!shown && legend_->isVisible()) legend_->close();
}

void frmResults::SetStatusBarShown(bool shown)
{
    // Written only on a change, but the layout is always redone.
    if (shown != c_.settings.ShowStatusBar) {
        c_.settings.ShowStatusBar = shown;
        WriteSetting(c_.store, "ShowStatusBar", FlagText(shown));
    }
    LayOut();
}

// ---------------------------------------------------------------- the engine's view

void frmResults::StatusSummary(std::string_view text)
{
    status_->Panel(1)->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

void frmResults::RecolourLabels(int32_t hiColor)
{
    const QColor colour = ColorOfSetting(hiColor);
    results_->SetValueColour(colour);
    details_->SetValueColour(colour);
}

void frmResults::BusyPointer(bool busy)
{
    if (busy) {
        ++busy_;
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busy_ > 0) {
        --busy_;
        QApplication::restoreOverrideCursor();
    }
}

} // namespace vl::report
