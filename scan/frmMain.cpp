/*
 * The set-up wizard dialog in Qt. It places four page widgets beside a side picture, with Cancel,
 * Back and Next below them. All page logic lives in WizardFlow and all drive data in WizardDrives;
 * after each change the dialog copies their state onto the widgets. ShowWizard must run before the
 * pages are used: it rereads the category selections, builds the drive list and opens the first
 * page. While filling_ is set, the item-change handlers ignore the check states the code sets
 * itself, so only user ticks reach the registry or the drive rows.
 */
#include "scan/frmMain.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTreeWidget>
#include <algorithm>

#include "controls/Btn.h"
#include "controls/Canvas.h"
#include "kernel/CrashGuard.h"
#include "kernel/Folders.h"
#include "kernel/KernelPictures.h"
#include "kernel/Pictures.h"
#include "kernel/KernelSettings.h"
#include "scanreg/SelectionSettings.h"

namespace vl::scan {
namespace {

// Where things go, in pixels of the client area.
constexpr int kMargin = 8;
constexpr int kSideWidth = 164, kSideHeight = 314;
constexpr int kPageLeft = kMargin + kSideWidth + 12;
constexpr int kPageWidth = frmMain::kWidth - kPageLeft - kMargin;
constexpr int kPageHeight = kSideHeight;
// The page area sits 12 pixels to the right of the side picture, and the buttons start 20 pixels
// below it.
constexpr int kButtonTop = kMargin + kSideHeight + 20;

QString Text(std::string_view text)
{
    // Passes the length explicitly, because a string_view need not end in a terminator.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QLabel* WrappedLabel(const QString& text, QWidget* parent, const QRect& box)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(box);
    return label;
}

} // namespace

frmMain::frmMain(const WizardContext& context, const QImage& side, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), c_(context)
{
    setFont(orlunde::ControlFont());
    setFixedSize(kWidth, kHeight);
    setWindowIcon(ProgramIcon());

    side_ = new QLabel(this);
    side_->setGeometry(kMargin, kMargin, kSideWidth, kSideHeight);
    side_->setFrameShape(QFrame::Panel);
    side_->setFrameShadow(QFrame::Sunken);
    // A null image leaves the panel empty. scaled ignores the aspect ratio by default, so the
    // image is stretched to the panel.
    if (!side.isNull()) side_->setPixmap(QPixmap::fromImage(side.scaled(kSideWidth, kSideHeight)));

    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(kMargin, kButtonTop - 10, kWidth - 2 * kMargin, 2);

    // The pages first, then the buttons below them: Tab starts at the first control made, and
    // Qt's Tab order is a ring that setTabOrder can turn but not start elsewhere.
    BuildPages();
    buttons_[0] = MakeButton(0, this);
    buttons_[1] = MakeButton(1, this);
    buttons_[2] = MakeButton(2, this);
    buttons_[0]->move(kPageLeft, kButtonTop);
    // The offsets leave 71 pixels per button and 6 between Back and Next, measured from the right
    // margin.
    buttons_[1]->move(kWidth - kMargin - 2 * 71 - 6, kButtonTop);
    buttons_[2]->move(kWidth - kMargin - 71, kButtonTop);
    // Cancel only closes the dialog; closeEvent then emits Cancelled.
    connect(buttons_[0], &orlunde::Btn::Click, this, [this] { close(); });
    // Back passes direction -1, so Safe Search also skips the criteria page on the way back.
    connect(buttons_[1], &orlunde::Btn::Click, this, [this] { GoToPage(flow_.Page() - 1, -1); });
    connect(buttons_[2], &orlunde::Btn::Click, this, [this] { NextClicked(); });

    // Enabled once the program provides the advanced settings.
    buttons_[3]->SetEnabled(false);
    connect(buttons_[3], &orlunde::Btn::Click, this, [this] {
        // The handler gets the 1-based number of the current category row, or 0 when no row is
        // current.
        if (advanced_) advanced_(lstSearch_->currentRow() + 1);
    });
    connect(buttons_[4], &orlunde::Btn::Click, this,
            [this] { SaveSelectionSettings(c_.registry, c_.store, true); });
    connect(buttons_[5], &orlunde::Btn::Click, this, [this] {
        // Default rereads the stored selections, then rebuilds the list so its ticks match them.
        ReadSelectionSettings(c_.registry, c_.store, true);
        FillCategories();
    });

    // Covers the empty page area while ShowWizard gathers drive information.
    lblStart_ = new QLabel(QStringLiteral("Gathering Drive Information..."), this);
    lblStart_->setAlignment(Qt::AlignCenter);
    lblStart_->setGeometry(kPageLeft, kMargin + kPageHeight / 2 - 10, kPageWidth, 20);
    lblStart_->hide();
}

void frmMain::SetAdvancedHandler(std::function<void(int tabIndex)> handler)
{
    advanced_ = std::move(handler);
    // Setting an empty handler disables Advanced again.
    buttons_[3]->SetEnabled(bool(advanced_));
}

orlunde::Btn* frmMain::MakeButton(int index, QWidget* parent)
{
    // Indexed by button number: 0 Cancel, 1 Back, 2 Next, 3 Advanced, 4 Save Default, 5 Default.
    // index must stay within 0..5.
    static const struct {
        const char* caption;
        const char* toolTip;
    } buttons[] = {
        {"&Cancel", "Cancel Wizard"},
        {"<<  &Back", "Reverse to previous step"},
        {kNextCaption, "Move forward to next step"},
        {"&Advanced", "Advanced customizations"},
        {"&Save Default", "Save current settings as the default"},
        {"&Default", "Restore Default settings"},
    };
    auto* button = new orlunde::Btn(parent);
    button->SetCaption(QString::fromLatin1(buttons[index].caption));
    button->setToolTip(QString::fromLatin1(buttons[index].toolTip));
    return button;
}

void frmMain::BuildPages()
{
    const QRect area(kPageLeft, kMargin, kPageWidth, kPageHeight);
    // All four pages share one area; ShowFlow shows only the current one.
    for (QWidget*& page : pages_) {
        page = new QWidget(this);
        page->setGeometry(area);
        page->hide();
    }

    // The welcome text uses CRLF line ends, which are turned into plain newlines for the label.
    lblWelcome_ = WrappedLabel(Text(WelcomeText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), pages_[0],
                               QRect(0, 0, kPageWidth, kPageHeight - 30));
    chkSkipNag_ = new QCheckBox(QStringLiteral("Skip this screen in the future."), pages_[0]);
    chkSkipNag_->setGeometry(0, kPageHeight - 22, kPageWidth, 20);

    // BuildMethodPage and BuildDrivePage fill the widgets made above and return them, so these
    // assignments keep the same pointers.
    pages_[1] = BuildMethodPage();

    QLabel* categories =
        WrappedLabel(QStringLiteral("Customize the searching category's below:"), pages_[2], QRect(0, 0, kPageWidth, 16));
    lstSearch_ = new QListWidget(pages_[2]);
    lstSearch_->setAccessibleName(categories->text());   // names the list for a screen reader
    lstSearch_->setGeometry(0, 20, kPageWidth, kPageHeight - 20 - 64);
    // A user's check change reaches the registry through CategoryChanged unless filling_ is set.
    connect(lstSearch_, &QListWidget::itemChanged, this, &frmMain::CategoryChanged);
    // "&Save Default" and "&Default" under the list, "&Advanced" with its note below them.
    for (int i : {4, 5, 3}) buttons_[i] = MakeButton(i, pages_[2]);
    buttons_[4]->move(kPageWidth - 2 * 71 - 6, kPageHeight - 56);
    buttons_[5]->move(kPageWidth - 71, kPageHeight - 56);
    buttons_[3]->move(0, kPageHeight - 26);
    WrappedLabel(QStringLiteral("Click Advanced to customize each category's scans."), pages_[2],
                 QRect(80, kPageHeight - 26, kPageWidth - 80, 24))
        ->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    pages_[3] = BuildDrivePage();
}

QWidget* frmMain::BuildMethodPage()
{
    QWidget* page = pages_[1];
    WrappedLabel(QStringLiteral("Please select the cleaning mode that Velmora Professional will use:"), page,
                 QRect(0, 0, kPageWidth, 30));
    // Listed in display order (Safe, Quick, Customized), which differs from SearchMode's
    // numbering. searchModes_ and modeLabels_ are indexed by the enum value, not by the row.
    const struct {
        SearchMode mode;
        const char* name;
        const char* icon;
        const char* description;
    } modes[] = {
        {SearchMode::Safe, "Safe Search", "method-safe",
         "Scans for wasted file space that is very safe to remove.  Does not perform any scans where files could be "
         "valuable."},
        {SearchMode::Quick, "Quick Search", "method-quick",
         "Fast scan that searches for common internet and temporary wasted space."},
        {SearchMode::Customized, "Customized Search", "method-custom",
         "Customize the searching criteria to suit your own needs, to get every byte of wasted disk space back."},
    };
    int top = 40;
    for (const auto& m : modes) {
        auto* icon = new QLabel(page);
        icon->setPixmap(KernelIcon(m.icon).pixmap(32, 32));
        icon->setGeometry(4, top + 4, 32, 32);
        auto* option = new QRadioButton(QString::fromLatin1(m.name), page);
        QFont bold = font();
        bold.setBold(true);
        option->setFont(bold);
        option->setGeometry(46, top, kPageWidth - 46, 18);
        // Toggled, not clicked: a screen reader's "Toggle" checks the option without a click.
        connect(option, &QRadioButton::toggled, this, [this, mode = m.mode](bool on) {
            if (on) ModeClicked(mode);
        });
        QLabel* label = WrappedLabel(QString::fromLatin1(m.description), page, QRect(64, top + 20, kPageWidth - 64, 56));
        // eventFilter watches this label, so a click on the description selects its option.
        label->installEventFilter(this);
        searchModes_[int(m.mode)] = option;
        modeLabels_[int(m.mode)] = label;
        top += 88;
    }
    // With signals blocked, checking Safe calls no ModeClicked during construction; flow_ already
    // starts in Safe mode.
    const QSignalBlocker quiet(searchModes_[int(SearchMode::Safe)]);
    searchModes_[int(SearchMode::Safe)]->setChecked(true);
    return page;
}

QWidget* frmMain::BuildDrivePage()
{
    QWidget* page = pages_[3];
    WrappedLabel(QStringLiteral("Which drives on your computer or network do you wish to scan?"), page,
                 QRect(0, 0, kPageWidth, 30));
    const char* options[] = {"All Local Hard Disk Drives", "All Local and Network Hard Disk Drives",
                             "Only the drives selected below:"};
    for (int i = 0; i < 3; ++i) {
        driveOptions_[i] = new QRadioButton(QString::fromLatin1(options[i]), page);
        driveOptions_[i]->setGeometry(8, 34 + 22 * i, kPageWidth - 8, 20);
        connect(driveOptions_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // DriveOption's values 0..2 follow the order of these options.
            if (on) DriveOptionClicked(DriveOption(i));
        });
    }
    lstDrives_ = new QTreeWidget(page);
    lstDrives_->setGeometry(0, 106, kPageWidth, kPageHeight - 106);
    lstDrives_->setRootIsDecorated(false);
    lstDrives_->setUniformRowHeights(true);
    lstDrives_->setHeaderLabels({QStringLiteral("Drive"), QStringLiteral("Capacity"), QStringLiteral("Available"),
                                 QStringLiteral("Used %")});
    const int widths[] = {60, 60, 60, 50};
    for (int i = 0; i < 4; ++i) lstDrives_->setColumnWidth(i, widths[i]);
    lstDrives_->setIconSize(QSize(16, 16));
    connect(lstDrives_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { DriveRowChanged(item); });
    // Both ticks and plain clicks reach DriveRowChanged; changes made while filling_ is set are
    // dropped there.
    connect(lstDrives_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { DriveRowChanged(item); });
    return page;
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    // A mode's description selects its option, as if the option itself were clicked.
    if (event->type() == QEvent::MouseButtonRelease) {
        for (int i = 0; i < 3; ++i) {
            if (watched == modeLabels_[i]) {
                // setChecked fires toggled, and so ModeClicked, only when the option was
                // unchecked. The direct call also covers a click on the description of the option
                // already chosen.
                searchModes_[i]->setChecked(true);
                searchModes_[i]->setFocus();
                ModeClicked(SearchMode(i));
                // Returning true consumes the mouse release.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmMain::ShowWizard()
{
    // step records how far the steps below got, for the crash record.
    int step = 0;
    Guard(
        c_.crash, "ShowWizard",
        [&] {
            lblStart_->show();
            for (QWidget* page : pages_) page->hide();
            ReadSelectionSettings(c_.registry, c_.store, true);
            FillCategories();
            step = 1;
            setWindowModality(Qt::ApplicationModal);
            // Shown before the drives are asked, which may take a moment, so the user sees why.
            show();
            // The window paints while user input is held back, so nothing can be clicked while it
            // is only half built.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            step = 2;
            drives_.Build(c_.folders.SystemFolder);
            step = 3;
            FillDrives();
            step = 4;
            // When AllLocal was already checked, setChecked emits nothing, so the direct call
            // still applies its ticks.
            driveOptions_[int(DriveOption::AllLocal)]->setChecked(true);
            DriveOptionClicked(DriveOption::AllLocal);
            lblStart_->hide();
            chkSkipNag_->setChecked(ReadFlagSetting(c_.store, "IgnoreStartTab", false));
            // Opens on page 2 when the stored skip flag was set.
            GoToPage(flow_.FirstPage(chkSkipNag_->isChecked()), +1);
            FocusFirstControl();
        },
        [&](ErrorRecord& r) {
            // The record keeps the number of drive rows, the step reached and the text of the last
            // row.
            const int rows = lstDrives_->topLevelItemCount();
            r.value1 = std::to_string(rows);
            r.value2 = std::to_string(step);
            r.value3 = rows ? lstDrives_->topLevelItem(rows - 1)->text(0).toStdString() : std::string();
        });
}

void frmMain::FocusFirstControl()
{
    // The window shows before its first page does, so the focus went to a button below it
    // (Enter would have cancelled): the page's first control takes it, as Tab would give it.
    const QWidget* page = pages_[flow_.Page() - 1];
    // Walks the focus chain from the dialog back round to itself and takes the first enabled,
    // visible, tab-focusable widget inside the current page. Page() must be at least 1, which the
    // GoToPage call in ShowWizard ensures.
    for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void frmMain::FillCategories()
{
    // filling_ stops the itemChanged signals fired by setCheckState from writing back to the
    // registry.
    filling_ = true;
    lstSearch_->clear();
    for (int i = 1; i <= c_.registry.Categories.Count(); ++i) {
        auto* item = new QListWidgetItem(Text(c_.registry.Categories[i].Name), lstSearch_);
        // The 1-based category index is stored so that a row maps back to its category after any
        // reordering.
        item->setData(Qt::UserRole, i);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(c_.registry.Categories[i].Selected ? Qt::Checked : Qt::Unchecked);
    }
    if (lstSearch_->count()) lstSearch_->setCurrentRow(0);
    filling_ = false;
    flow_.CategoriesChanged(AnyCategoryTicked());
    // The buttons are refreshed at once only when the criteria page shows; other pages pick up the
    // state at their next ShowFlow.
    if (flow_.Page() == 3) ShowFlow();
}

// Updates the ticks in place from the registry without rebuilding the list, so the current row is
// kept.
void frmMain::ShowCategoryTicks()
{
    filling_ = true;
    for (int i = 0; i < lstSearch_->count(); ++i) {
        QListWidgetItem* item = lstSearch_->item(i);
        const int index = item->data(Qt::UserRole).toInt();
        if (index >= 1 && index <= c_.registry.Categories.Count())
            item->setCheckState(c_.registry.Categories[index].Selected ? Qt::Checked : Qt::Unchecked);
    }
    filling_ = false;
    flow_.CategoriesChanged(AnyCategoryTicked());
    buttons_[2]->SetEnabled(flow_.NextEnabled());
}

void frmMain::FillDrives()
{
    filling_ = true;
    lstDrives_->clear();
    for (size_t i = 0; i < drives_.Count(); ++i) {
        const WizardDrive& drive = drives_.Drives()[i];
        auto* item = new QTreeWidgetItem(lstDrives_);
        item->setText(0, Text(drives_.Rows()[i].text));
        item->setData(0, Qt::UserRole, Text(drive.key));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Every row starts unticked; ShowWizard then sets the ticks through DriveOptionClicked.
        item->setCheckState(0, Qt::Unchecked);
        const QIcon icon = ShowFileIcon(drive.iconFile, drive.iconIndex, c_.folders.SystemFolder, c_.folders.WindowsFolder);
        if (!icon.isNull()) item->setIcon(0, icon);
        ShowDriveColumns(int(i));
    }
    FitDriveColumns();
    filling_ = false;
}

void frmMain::FitDriveColumns()
{
    // The widths of the design, or wider where this system's font needs more room.
    // The last column takes what is left.
    const int widths[] = {60, 60, 60};
    for (int i = 0; i < 3; ++i) {
        lstDrives_->resizeColumnToContents(i);
        // Example: a column whose content needs 70 pixels becomes 74, and one needing 40 stays at
        // 60.
        lstDrives_->setColumnWidth(i, std::max(widths[i], lstDrives_->columnWidth(i) + 4));
    }
}

void frmMain::ShowDriveColumns(int row)
{
    const WizardDrive& drive = drives_.Drives()[size_t(row)];
    QTreeWidgetItem* item = lstDrives_->topLevelItem(row);
    item->setText(1, Text(drive.capacity));
    item->setText(2, Text(drive.available));
    item->setText(3, Text(drive.usedPercent));
}

bool frmMain::AnyCategoryTicked() const
{
    // Reads the widgets' check states, not the registry.
    for (int i = 0; i < lstSearch_->count(); ++i)
        if (lstSearch_->item(i)->checkState() == Qt::Checked) return true;
    return false;
}

void frmMain::GoToPage(int page, int direction)
{
    flow_.GoToPage(page, direction, AnyCategoryTicked());
    PageShown();
}

void frmMain::PageShown()
{
    // Coming to the method page remembers whether to show the welcome next time.
    if (flow_.Page() == 2) WriteSetting(c_.store, "IgnoreStartTab", FlagText(chkSkipNag_->isChecked()));
    ShowFlow();
}

void frmMain::ShowFlow()
{
    setWindowTitle(Text(flow_.Caption()));
    // Page numbers run 1..4, while pages_ is indexed from 0.
    for (int i = 0; i < 4; ++i) pages_[i]->setVisible(i + 1 == flow_.Page());
    buttons_[1]->setVisible(flow_.BackVisible());
    buttons_[2]->SetCaption(Text(flow_.NextCaption()));
    buttons_[2]->SetEnabled(flow_.NextEnabled());
    if (flow_.Page() == 4) lstDrives_->setFocus();
    if (flow_.Page() == 3) lstSearch_->setFocus();
}

void frmMain::ModeClicked(SearchMode mode)
{
    flow_.ModeClicked(mode);
    ShowFlow();
}

void frmMain::NextClicked()
{
    const std::optional<ScanStart> start = flow_.NextPressed(AnyCategoryTicked());
    if (!start) {
        PageShown();
        return;
    }
    // A Quick start passes CleanMethod::Quick, so every Active flag is cleared and the run chooses
    // its own scans.
    ActivateScans(c_.registry, start->method, c_.settings.SafeMinValue);
    emit ScanRequested(start->quick);
}

void frmMain::DriveOptionClicked(DriveOption option)
{
    drives_.OptionClicked(option);
    filling_ = true;
    // Ticks are copied with filling_ set, so itemChanged does not take them for user changes.
    for (size_t i = 0; i < drives_.Count(); ++i)
        lstDrives_->topLevelItem(int(i))->setCheckState(0, drives_.Rows()[i].ticked ? Qt::Checked : Qt::Unchecked);
    filling_ = false;
}

void frmMain::DriveRowChanged(QTreeWidgetItem* item)
{
    if (filling_ || !item) return;
    const int row = lstDrives_->indexOfTopLevelItem(item);
    if (row < 0) return;
    drives_.SetTicked(size_t(row), item->checkState(0) == Qt::Checked);
    // Paints the new tick before RowClicked reads a drive that may be slow to answer.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const DriveOption option = drives_.RowClicked(size_t(row));
    filling_ = true;
    ShowDriveColumns(row);
    FitDriveColumns();
    filling_ = false;
    // Checking Selected leads to DriveOptionClicked(Selected), and OptionClicked then keeps every
    // tick as it is.
    driveOptions_[int(option)]->setChecked(true);
}

void frmMain::CategoryChanged(QListWidgetItem* item)
{
    if (filling_ || !item) return;
    const int index = item->data(Qt::UserRole).toInt();
    // An index outside the registry's range changes nothing, though Next is still re-evaluated.
    if (index >= 1 && index <= c_.registry.Categories.Count())
        c_.registry.Categories[index].Selected = item->checkState() == Qt::Checked;
    flow_.CategoriesChanged(AnyCategoryTicked());
    buttons_[2]->SetEnabled(flow_.NextEnabled());
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // Every close is accepted and reported as Cancelled, whether it came from Cancel or from the
    // title bar.
    event->accept();
    emit Cancelled();
}

} // namespace vl::scan
