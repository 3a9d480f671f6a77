/*
 * Builds and runs the advanced scan settings dialog: a category side with a tab strip, a category
 * tick box and a checkable list of that category's scans, and a scan side whose stacked panel
 * shows either nothing, a no-options note or the scan's folder with its two finder buttons. Each
 * user action goes to the ScanConfig model, and the view is then redrawn from the model by
 * Refresh, which ends in ShowPanel. While the code itself changes widgets, suppress_ is set so the
 * signals those changes raise do not feed back into the model. Prepare runs before each showing,
 * and reject restores the model unless Okay closed the window.
 */
#include "scan/frmScanConfig.h"

#include <QApplication>
#include <QPointer>
#include <algorithm>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "controls/Btn.h"
#include "controls/Canvas.h"
#include "kernel/Messages.h"
#include "scan/DirFind.h"
#include "scan/frmScan.h"
#include "scanreg/ScanRegistry.h"

namespace vl::scan {
namespace {

// The category side is the wider: its tab strip scrolls through many categories.
constexpr int kCategorySideWidth = 290, kScanSideWidth = 260;
constexpr int kIconSize = 32;

// Registry and model texts may carry "\r\n" line breaks; each becomes "\n" for the Qt widgets.
QString Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size())).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QLabel* TitleLabel()
{
    auto* label = new QLabel;
    QFont font = orlunde::ControlFont(true);
    font.setUnderline(true);
    label->setFont(font);
    return label;
}

// The registry's picture of that name (its default picture when there is none).
QPixmap RegistryPicture(const ScanRegistry& registry, const std::string& iconName)
{
    const int at = registry.FindIcon(iconName, false);
    // Registry lists are 1-based, so an index below 1 or past Count, or an icon without a picture,
    // gives an empty pixmap, which leaves the label blank.
    if (at < 1 || at > registry.Icons.Count() || registry.Icons[at].Picture.isNull()) return {};
    // Fits the picture in 32 by 32 keeping its proportions: a 64 by 48 picture becomes 32 by 24.
    return QPixmap::fromImage(registry.Icons[at].Picture.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio,
                                                                Qt::SmoothTransformation));
}

// The icon with its bold, underlined title beside it.
QHBoxLayout* TitleRow(QLabel* icon, QLabel* title)
{
    // The fixed size keeps the icon's space in the row even when its pixmap is empty; the title
    // takes the rest.
    icon->setFixedSize(kIconSize, kIconSize);
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(title, 1);
    return row;
}

} // namespace

ScanFolderFinders WindowFolderFinders(const FolderFinderContext& context, QWidget* parent)
{
    // A QPointer turns null if the parent is destroyed, so a later browse opens without a parent
    // instead of over a deleted widget.
    QPointer<QWidget> over(parent);
    return ScanFolderFinders{
        [context](int scan) {
            frmScan window(context.clock, context.store, context.messages, context.settings);
            return window.FindFolder(context.registry, scan, context.crash);
        },
        [context, over](const std::string& curdir, const ScanDef& scan) {
            DirFind browse(context.messages, over.data());
            browse.SetCheckedScan(&scan);
            return browse.ShowFind(curdir);
        }};
}

frmScanConfig::frmScanConfig(ScanConfigContext context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      c_(std::move(context)), model_(c_.registry, c_.store, c_.messages, c_.finders)
{
    setWindowTitle(QStringLiteral("Advanced Scan Configuration"));
    setFont(orlunde::ControlFont());

    const struct {
        const char* caption;
        const char* toolTip;
    } buttons[] = {
        {"Auto &Find", "Attempt to find application's folder automatically"},
        {"&Browse", "Browse for Application's folder manually"},
        {"&Okay", "Apply changes and close dialogue"},
        {"&Apply", "Apply changes"},
        {"&Cancel", "Restore last applied changes and close dialogue"},
    };
    // Made without a parent: the layouts below give each its place, and with it its place in
    // the Tab order, which reads the category side, the scan's panel, then the buttons below.
    for (int i = 0; i < 5; ++i) {
        // The buttons must exist before BuildScanSide runs, as it places the first two in the
        // folder panel.
        buttons_[i] = new orlunde::Btn;
        buttons_[i]->SetCaption(QString::fromLatin1(buttons[i].caption));
        buttons_[i]->setToolTip(QString::fromLatin1(buttons[i].toolTip));
    }
    // Auto Find and Browse may change the scan's folder in the model, so the view is redrawn from
    // it.
    connect(buttons_[0], &orlunde::Btn::Click, this, [this] {
        model_.AutoFind();
        Refresh();
    });
    connect(buttons_[1], &orlunde::Btn::Click, this, [this] {
        model_.Browse();
        Refresh();
    });
    connect(buttons_[2], &orlunde::Btn::Click, this, [this] { Okay(); });
    connect(buttons_[3], &orlunde::Btn::Click, this, [this] { ApplyChanges(); });
    connect(buttons_[4], &orlunde::Btn::Click, this, [this] { reject(); });

    auto* sides = new QHBoxLayout;
    sides->addWidget(BuildCategorySide());
    sides->addWidget(BuildScanSide(), 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    for (int i : {2, 3, 4}) bottom->addWidget(buttons_[i]);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sides);
    layout->addLayout(bottom);
    // The dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QWidget* frmScanConfig::BuildCategorySide()
{
    auto* side = new QWidget;
    side->setFixedWidth(kCategorySideWidth);
    tbsCategory_ = new QTabBar;
    tbsCategory_->setExpanding(false);
    tbsCategory_->setUsesScrollButtons(true);
    connect(tbsCategory_, &QTabBar::currentChanged, this, [this](int index) {
        // Tab indexes are 0-based and the model's 1-based; -1 arrives when the tabs are all
        // removed and is ignored.
        if (suppress_ || index < 0) return;
        model_.SelectTab(index + 1);
        Refresh();
    });

    auto* page = new QFrame;
    page->setFrameShape(QFrame::StyledPanel);
    catIcon_ = new QLabel;
    lblCatTitle_ = TitleLabel();
    chkDoCategory_ = new QCheckBox(QStringLiteral("Perform these scans"));
    // clicked comes only from the user, not from setChecked in Refresh, so no suppress_ check is
    // needed here.
    connect(chkDoCategory_, &QCheckBox::clicked, this, [this](bool ticked) {
        model_.SetCategoryTicked(ticked);
        Refresh();
    });
    lstCategory_ = new QListWidget;
    lstCategory_->setMinimumHeight(200);
    connect(lstCategory_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // itemChanged also fires for ticks and texts set by Refresh, which suppress_ filters out.
        if (suppress_) return;
        model_.SetRowTicked(lstCategory_->row(item), item->checkState() == Qt::Checked);
        Refresh();
    });
    connect(lstCategory_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (suppress_) return;
        // A new row changes only the scan side, so the list itself is not redrawn.
        model_.SelectRow(row);
        ShowPanel();
    });
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addLayout(TitleRow(catIcon_, lblCatTitle_));
    pageLayout->addWidget(chkDoCategory_);
    pageLayout->addWidget(lstCategory_, 1);

    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tbsCategory_);
    layout->addWidget(page, 1);
    return side;
}

QWidget* frmScanConfig::BuildScanSide()
{
    auto* frame = new QGroupBox(QStringLiteral("Scan Configuration"));
    frame->setFixedWidth(kScanSideWidth);
    scanIcon_ = new QLabel;
    lblScanTitle_ = TitleLabel();
    lblScanTitle_->setWordWrap(true);

    auto* noOptions = new QLabel(QStringLiteral("This scan does not have any configurable options."));
    noOptions->setWordWrap(true);
    noOptions->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    noOptions_ = noOptions;

    folderPanel_ = new QWidget;
    lblFolderInfo_ = new QLabel;
    lblFolderInfo_->setWordWrap(true);
    lblFolderInfo_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblTipLocation_ = new QLabel;
    txtScanLocation_ = new QLineEdit;
    txtScanLocation_->setReadOnly(true);
    lblTipLocation_->setBuddy(txtScanLocation_);   // names the field for a screen reader
    auto* folderButtons = new QHBoxLayout;
    folderButtons->addStretch();
    folderButtons->addWidget(buttons_[0]);
    folderButtons->addWidget(buttons_[1]);
    auto* folderLayout = new QVBoxLayout(folderPanel_);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folderLayout->addWidget(lblFolderInfo_);
    folderLayout->addStretch();
    folderLayout->addWidget(lblTipLocation_);
    folderLayout->addWidget(txtScanLocation_);
    folderLayout->addLayout(folderButtons);

    // The two panels take turns in the same place (the first page shows neither), so the
    // window keeps its size whichever shows.
    panels_ = new QStackedWidget;
    // ShowPanel picks the page by the value of ScanPanel::Kind, so these pages must stay in the
    // order of that enumeration's values.
    panels_->addWidget(new QWidget);
    panels_->addWidget(noOptions_);
    panels_->addWidget(folderPanel_);
    auto* layout = new QVBoxLayout(frame);
    layout->addLayout(TitleRow(scanIcon_, lblScanTitle_));
    layout->addWidget(panels_, 1);
    return frame;
}

void frmScanConfig::Prepare(int tabIndex)
{
    // Reset on each showing, so a dialog reused after Okay restores on cancel again.
    closedByOk_ = false;
    // Removing and adding tabs raise currentChanged, which must not reach the model.
    suppress_ = true;
    while (tbsCategory_->count()) tbsCategory_->removeTab(0);
    for (int i = 1; i <= c_.registry.Categories.Count(); ++i) tbsCategory_->addTab(Text(c_.registry.Categories[i].Name));
    suppress_ = false;
    // Keeps the tab in range: asking for tab 7 of 5 categories opens tab 5, and 0 opens tab 1;
    // with no categories nothing is selected or drawn.
    const int tab = std::clamp(tabIndex, 1, std::max(1, c_.registry.Categories.Count()));
    if (c_.registry.Categories.Count() == 0) return;
    suppress_ = true;
    // Set quietly so the handler does not select the tab a second time; the model is told once,
    // just below.
    tbsCategory_->setCurrentIndex(tab - 1);
    suppress_ = false;
    model_.SelectTab(tab);
    Refresh();
}

void frmScanConfig::ShowAdvanced(int tabIndex)
{
    Prepare(tabIndex);
    // Blocks input to the other windows but returns at once, unlike DoAdvanced's exec.
    setWindowModality(Qt::ApplicationModal);
    show();
}

void frmScanConfig::DoAdvanced(int tabIndex)
{
    Prepare(tabIndex);
    exec();
}

void frmScanConfig::Refresh()
{
    // No category has been selected, so there is nothing to show.
    if (model_.Tab() < 1) return;
    suppress_ = true;
    const Category& category = c_.registry.Categories[model_.Tab()];
    catIcon_->setPixmap(RegistryPicture(c_.registry, category.IconName));
    lblCatTitle_->setText(Text(model_.CategoryTitle()));
    chkDoCategory_->setChecked(model_.CategoryTicked());
    const std::vector<ScanConfigRow>& rows = model_.Rows();
    // The list is rebuilt only when its scans, stored as each item's user data, differ in number
    // or order from the model's rows; otherwise only the ticks change and the items stay.
    bool sameRows = lstCategory_->count() == int(rows.size());
    for (int i = 0; sameRows && i < lstCategory_->count(); ++i)
        sameRows = lstCategory_->item(i)->data(Qt::UserRole).toInt() == rows[size_t(i)].scan;
    if (!sameRows) {
        lstCategory_->clear();
        for (const ScanConfigRow& row : rows) {
            auto* item = new QListWidgetItem(Text(row.text), lstCategory_);
            item->setData(Qt::UserRole, row.scan);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        }
    }
    for (int i = 0; i < lstCategory_->count(); ++i)
        lstCategory_->item(i)->setCheckState(rows[size_t(i)].ticked ? Qt::Checked : Qt::Unchecked);
    // The scans can be ticked only while their category is ticked.
    lstCategory_->setEnabled(model_.CategoryTicked());
    lstCategory_->setCurrentRow(model_.SelectedRow());
    // Cleared before ShowPanel, which changes no widget whose signal reaches the model.
    suppress_ = false;
    ShowPanel();
}

void frmScanConfig::ShowPanel()
{
    const ScanPanel panel = model_.Panel();
    lblScanTitle_->setText(Text(panel.title));
    // A scan number of 0 means no scan is shown, so the icon is cleared.
    scanIcon_->setPixmap(panel.scan ? RegistryPicture(c_.registry, c_.registry.Scans[panel.scan].IconName) : QPixmap());
    panels_->setCurrentIndex(int(panel.kind));
    if (panel.kind != ScanPanel::Kind::Folder) return;
    lblFolderInfo_->setText(Text(panel.folderInfo));
    lblTipLocation_->setText(Text(panel.tipLocation));
    txtScanLocation_->setText(Text(panel.location));
    // A long folder does not fit the box; its tip shows it whole.
    txtScanLocation_->setToolTip(txtScanLocation_->text());
    // Shows the start of a long folder rather than its end.
    txtScanLocation_->setCursorPosition(0);
    buttons_[1]->setVisible(panel.browseVisible);
}

bool frmScanConfig::ApplyChanges()
{
    // The wizard's category list gets the choices before the model saves, even when saving then
    // fails.
    if (c_.categoriesApplied) c_.categoriesApplied();
    std::string error;
    if (model_.Apply(&error)) return true;
    c_.messages.ShowMessage("The scan choices could not be saved.\r\n\r\n" + error, "", 0);
    return false;
}

void frmScanConfig::Okay()
{
    // A failed save keeps the window open with the message shown; the flag is set only after
    // success, so reject knows not to restore.
    if (!ApplyChanges()) return;
    closedByOk_ = true;
    accept();
}

void frmScanConfig::reject()
{
    if (!closedByOk_) {
        // The model's restore may take a moment; the wait cursor is shown while it runs.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        model_.Cancel();
        QApplication::restoreOverrideCursor();
    }
    QDialog::reject();
}

} // namespace vl::scan
