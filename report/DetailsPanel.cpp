/*
 * Builds a panel of a tab bar above a stack of three pages (key information, file properties, and
 * a safety tree with its details) and fills each page on request from report data. The constructor
 * adds the pages in the order of the Page enum, so KeyInfo, Properties and Wizard can be passed
 * straight to setCurrentIndex. Each Show method writes its page's widgets, then selects the page
 * and shows the stack. HidePages hides the stack, after which ShownPage gives -1. Tab clicks, the
 * Find Target button and safety tree clicks only become signals; the listener decides what to show
 * next.
 */
#include "report/DetailsPanel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <map>

#include "controls/Btn.h"
#include "controls/Canvas.h"
#include "kernel/Pictures.h"
#include "report/ReportTreeModel.h"

namespace vl::report {

namespace {

// Item data role under which each safety tree row stores its entry key; a click reads it back and
// passes it out in SafetyEntryClicked.
constexpr int kKeyRole = Qt::UserRole + 2;

// Indexed by PropertyField in MakePropertiesPage, so the order must follow the enum from FileName
// to TypeOfFile, one caption for each of the PropertyCount fields.
const char* const kPropertyCaptions[] = {"Filename:", "Location:", "File Size:", "Created:",
                                         "Modified:", "Accessed:", "Type Of File:"};
// Same order as attributes_ and as the ticks array in ShowFileProperties: archive, hidden,
// read-only, system.
const char* const kAttributeCaptions[] = {"Archive", "Hidden", "Read Only", "System"};

// The vertical scroll bar is always on, so the width left for text stays the same whether or not
// the text overflows.
QPlainTextEdit* ReadOnlyText(QWidget* parent)
{
    auto* text = new QPlainTextEdit(parent);
    text->setReadOnly(true);
    text->setFont(orlunde::ControlFont());
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return text;
}

// Fixed square holder for a pixmap; callers draw pixmaps of the same size into it (32 or 16
// pixels).
QLabel* PictureBox(int size, QWidget* parent)
{
    auto* box = new QLabel(parent);
    box->setFixedSize(size, size);
    return box;
}

// Texts keep CR LF; the boxes show plain line breaks.
QString Shown(const std::string& text)
{
    QString shown = QString::fromStdString(text);
    // Only CR LF pairs are replaced; a lone CR is left in the text.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

} // namespace

// pictures_ is a reference, so the ReportPictures must outlive the panel; ShowSafety reads icons
// from it on every call.
DetailsPanel::DetailsPanel(const ReportPictures& pictures, QWidget* parent) : PanelSurface(parent), pictures_(pictures)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    tabs_ = new QTabBar(this);
    tabs_->setFont(orlunde::ControlFont());
    tabs_->setExpanding(false);
    tabs_->setDrawBase(false);
    // The tabs are drawn as the desktop draws them, not in the panel's light captions.
    tabs_->setPalette(DesktopPalette());
    // tabBarClicked also fires with -1 for a click outside any tab, which is ignored, and fires
    // again on the tab already chosen. Only the tab bar changes here; the listener of TabChosen
    // must call a Show method to change the page.
    connect(tabs_, &QTabBar::tabBarClicked, this, [this](int tab) {
        if (tab < 0) return;
        tabs_->setCurrentIndex(tab);
        emit TabChosen(tab);
    });
    column->addWidget(tabs_);
    // The order of these three addWidget calls gives the pages indices 0, 1 and 2, matching the
    // Page enum.
    pages_ = new QStackedWidget(this);
    pages_->addWidget(MakeKeyInfoPage());
    pages_->addWidget(MakePropertiesPage());
    pages_->addWidget(MakeWizardPage());
    // Stretch 1 gives the pages all the leftover height; the tab bar keeps the fixed height set in
    // SetTabs.
    column->addWidget(pages_, 1);
}

QWidget* DetailsPanel::MakeKeyInfoPage()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(6, 8, 6, 6);
    auto* title = new QHBoxLayout;
    keyPicture_ = PictureBox(32, page);
    // Starts empty; ShowKeyInfo sets the title.
    keyTitle_ = CaptionLabel({}, page, true);
    keyTitle_->setWordWrap(true);
    title->addWidget(keyPicture_);
    title->addWidget(keyTitle_, 1);
    column->addLayout(title);
    keyDetails_ = ReadOnlyText(page);
    column->addWidget(keyDetails_, 1);
    // ShowKeyInfo hides or shows this whole frame per page, with the statistics label inside it.
    statisticsFrame_ = PanelFrame(QStringLiteral("Category Statistics"), page);
    auto* frameColumn = new QVBoxLayout(statisticsFrame_);
    statistics_ = ValueLabel(statisticsFrame_);
    statistics_->setWordWrap(true);
    // Keeps the frame from collapsing when the statistics text is empty.
    statistics_->setMinimumHeight(32);
    frameColumn->addWidget(statistics_);
    column->addWidget(statisticsFrame_);
    return page;
}

QWidget* DetailsPanel::MakePropertiesPage()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(6, 8, 6, 6);
    propertiesTitle_ = CaptionLabel({}, page, true);
    propertiesTitle_->setWordWrap(true);
    column->addWidget(propertiesTitle_);
    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(3);
    // One grid row per PropertyField: the caption in column 0, the value in column 1, which takes
    // the extra width.
    for (int f = 0; f < PropertyCount; ++f) {
        grid->addWidget(CaptionLabel(QString::fromLatin1(kPropertyCaptions[f]), page), f, 0, Qt::AlignTop);
        // Paths and names can be of any length: each stays on its line, elided in the middle.
        properties_[f] = new ElidedLabel(page);
        // The type row puts the picture before the value, so both sit in an inner layout placed in
        // column 1.
        if (f == TypeOfFile) {
            auto* type = new QHBoxLayout;
            typePicture_ = PictureBox(32, page);
            type->addWidget(typePicture_);
            type->addWidget(properties_[f], 1);
            grid->addLayout(type, f, 1);
        } else {
            grid->addWidget(properties_[f], f, 1);
        }
        // The button is made on the Location pass but placed below the grid, pushed right by the
        // stretch before it; its click is only passed on as FindTargetClicked.
        if (f == Location) {
            findTarget_ = new orlunde::Btn(page);
            findTarget_->SetCaption(QStringLiteral("Find Target"));
            findTarget_->setToolTip(QStringLiteral("Find Target Folder in Windows Explorer"));
            connect(findTarget_, &orlunde::Btn::Click, this, [this] { emit FindTargetClicked(); });
        }
    }
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    auto* target = new QHBoxLayout;
    target->addStretch(1);
    // findTarget_ is set by now because Location is below PropertyCount, so the loop always
    // reaches it.
    target->addWidget(findTarget_);
    column->addLayout(target);
    QGroupBox* attributes = PanelFrame(QStringLiteral("Attributes"), page);
    auto* boxes = new QGridLayout(attributes);
    // Two boxes per row: row i / 2, column i % 2, so i = 3 lands in row 1, column 1.
    for (int i = 0; i < 4; ++i) {
        attributes_[i] = new QCheckBox(QString::fromLatin1(kAttributeCaptions[i]), attributes);
        attributes_[i]->setFont(orlunde::ControlFont());
        // Shown, not edited.
        attributes_[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
        // With mouse events passing through and no focus, the keyboard cannot toggle the boxes
        // either.
        attributes_[i]->setFocusPolicy(Qt::NoFocus);
        attributes_[i]->setStyleSheet(QStringLiteral("color: #cedaec;"));
        boxes->addWidget(attributes_[i], i / 2, i % 2);
    }
    column->addWidget(attributes);
    // Holds the rows at the top of the page.
    column->addStretch(1);
    return page;
}

QWidget* DetailsPanel::MakeWizardPage()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(6, 8, 6, 6);
    column->addWidget(CaptionLabel(QStringLiteral("File Safety Wizard Report"), page, true));
    column->addWidget(CaptionLabel(QStringLiteral("Detected Problems and Safety Checks:"), page));
    safetyTree_ = new QTreeWidget(page);
    safetyTree_->setHeaderHidden(true);
    safetyTree_->setFont(orlunde::ControlFont());
    safetyTree_->setRootIsDecorated(true);
    safetyTree_->setUniformRowHeights(true);
    safetyTree_->setItemDelegate(new ReportTreeDelegate(safetyTree_));
    // The click only passes on the key; the title and details change when the listener calls
    // ShowSafetyEntry.
    connect(safetyTree_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { emit SafetyEntryClicked(item->data(0, kKeyRole).toString()); });
    // The tree and the details box below both have stretch 2, so they share the leftover height
    // equally.
    column->addWidget(safetyTree_, 2);
    auto* chosen = new QHBoxLayout;
    safetyPicture_ = PictureBox(32, page);
    safetyTitle_ = CaptionLabel({}, page, true);
    safetyTitle_->setWordWrap(true);
    chosen->addWidget(safetyPicture_);
    chosen->addWidget(safetyTitle_, 1);
    column->addLayout(chosen);
    column->addWidget(CaptionLabel(QStringLiteral("Details:"), page));
    safetyInfo_ = ReadOnlyText(page);
    column->addWidget(safetyInfo_, 2);
    auto* bottom = new QHBoxLayout;
    bandPicture_ = PictureBox(16, page);
    safetyValue_ = ValueLabel(page);
    safetyValue_->setFont(orlunde::ControlFont(true));
    bottom->addWidget(bandPicture_);
    bottom->addWidget(CaptionLabel(QStringLiteral("Safety Percentage:"), page, true));
    bottom->addWidget(safetyValue_, 1);
    column->addLayout(bottom);
    return page;
}

QStringList DetailsPanel::TabTexts() const
{
    QStringList texts;
    // Labels in the order shown, for the equality check in SetTabs.
    for (int i = 0; i < tabs_->count(); ++i) texts << tabs_->tabText(i);
    return texts;
}

void DetailsPanel::SetTabs(const std::vector<std::string>& tabs)
{
    QStringList wanted;
    for (const std::string& t : tabs) wanted << QString::fromStdString(t);
    // Equal lists leave the tab bar untouched, so the current tab survives a refresh with the same
    // tabs.
    if (wanted == TabTexts()) return;
    // Blocks the tab bar's own signals while it is rebuilt, so removing and adding tabs emits no
    // currentChanged; the blocker releases when the function returns.
    const QSignalBlocker quiet(tabs_);
    while (tabs_->count() > 0) tabs_->removeTab(0);
    for (const QString& t : wanted) tabs_->addTab(t);
    // Fixes the height to what the new tabs need, so the page stack's stretch cannot change it.
    tabs_->setFixedHeight(tabs_->sizeHint().height());
}

void DetailsPanel::HidePages()
{
    // The pages keep their contents; the next Show call selects a page and shows the stack again.
    pages_->hide();
}

int DetailsPanel::ShownPage() const
{
    // Checks the stack's own hidden flag, set by HidePages, not whether a parent is visible.
    return pages_->isHidden() ? -1 : pages_->currentIndex();
}

void DetailsPanel::ShowKeyInfo(const KeyInfoPage& page, const QIcon& icon)
{
    keyTitle_->setText(QString::fromStdString(page.title));
    keyPicture_->setPixmap(icon.pixmap(32, 32));
    keyDetails_->setPlainText(Shown(page.details));
    // The statistics text is written even when the frame is hidden.
    statisticsFrame_->setVisible(page.statisticsShown);
    statistics_->setText(QString::fromStdString(page.statistics));
    pages_->setCurrentIndex(KeyInfo);
    pages_->show();
}

// The six text fields are always written; only the type row depends on p.available.
void DetailsPanel::ShowFileProperties(const FileProperties& p, const QIcon& typeIcon)
{
    propertiesTitle_->setText(QString::fromStdString(p.title));
    properties_[FileName]->setText(QString::fromStdString(p.fileName));
    properties_[Location]->setText(QString::fromStdString(p.location));
    properties_[FileSize]->setText(QString::fromStdString(p.size));
    properties_[Created]->setText(QString::fromStdString(p.created));
    properties_[Modified]->setText(QString::fromStdString(p.modified));
    properties_[Accessed]->setText(QString::fromStdString(p.accessed));
    // With nothing available, both the type text and its picture are blank.
    if (!p.available) {
        properties_[TypeOfFile]->clear();
        typePicture_->clear();
    } else {
        // A known type is named even when the desktop has no picture for it.
        properties_[TypeOfFile]->setText(QString::fromStdString(p.type.known ? p.type.typeText : kUnknownFileType));
        // Known type with a null icon: the type text is shown with the "report-file" picture. An
        // unknown type always gets that fallback picture, with kUnknownFileType as its text.
        const bool drawn = p.type.known && !typeIcon.isNull();
        typePicture_->setPixmap((drawn ? typeIcon : SuitePicture(QStringLiteral("report-file"))).pixmap(32, 32));
    }
    // Same order as kAttributeCaptions and attributes_.
    const bool ticks[4] = {p.archive, p.hidden, p.readOnly, p.system};
    for (int i = 0; i < 4; ++i) attributes_[i]->setChecked(ticks[i]);
    pages_->setCurrentIndex(Properties);
    pages_->show();
}

void DetailsPanel::ShowSafety(const SafetyTree& tree, int percent, int16_t bandPicture)
{
    // The tree is rebuilt from scratch on every call.
    safetyTree_->clear();
    // Maps each key to its row so later entries can find their parent. An entry whose parentKey is
    // not yet in the map becomes a top-level row, so parents must come before their children in
    // Entries(). With a repeated key, the later row takes over the map slot and later children
    // attach to it.
    std::map<std::string, QTreeWidgetItem*> items;
    for (const SafetyTreeEntry& e : tree.Entries()) {
        const auto parent = items.find(e.parentKey);
        auto* item = parent == items.end() ? new QTreeWidgetItem(safetyTree_) : new QTreeWidgetItem(parent->second);
        item->setText(0, QString::fromStdString(e.text));
        item->setIcon(0, pictures_.Icon(e.picture));
        // The selected picture falls back to the normal picture when selectedPicture is 0.
        item->setData(0, ReportTreeModel::SelectedPictureRole, pictures_.Icon(e.selectedPicture ? e.selectedPicture : e.picture));
        item->setData(0, kKeyRole, QString::fromStdString(e.key));
        items[e.key] = item;
    }
    safetyTree_->expandAll();
    bandPicture_->setPixmap(pictures_.Icon(bandPicture).pixmap(16, 16));
    safetyValue_->setText(QString::fromStdString(SafetyPercentText(percent)));
    // No entry is chosen after a rebuild, so the details return to kNoSafetyItemText and the
    // chosen title and picture are cleared. The explicit size means the text needs no terminator.
    safetyInfo_->setPlainText(QString::fromLatin1(kNoSafetyItemText.data(), qsizetype(kNoSafetyItemText.size())));
    safetyPicture_->clear();
    safetyTitle_->clear();
    pages_->setCurrentIndex(Wizard);
    pages_->show();
}

void DetailsPanel::ShowSafetyEntry(const SafetyEntryDetails& details, const QIcon& picture)
{
    // The picture is updated before the keepsText check, so it changes even when the title and
    // details stay as they were.
    if (picture.isNull()) safetyPicture_->clear();
    else safetyPicture_->setPixmap(picture.pixmap(32, 32));
    if (details.keepsText) return;
    safetyTitle_->setText(QString::fromStdString(details.title));
    safetyInfo_->setPlainText(Shown(details.details));
}

void DetailsPanel::SetValueColour(const QColor& colour)
{
    // The calls are qualified with the namespace because inside the class the unqualified name
    // would find this member function. The colour goes to the seven property values, the
    // statistics label and the safety percentage.
    for (QLabel* v : properties_) ::vl::report::SetValueColour(v, colour);
    ::vl::report::SetValueColour(statistics_, colour);
    ::vl::report::SetValueColour(safetyValue_, colour);
}

} // namespace vl::report
