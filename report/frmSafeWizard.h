#pragma once
// The Tag Wizard: three pages of choices ("General", "Advanced", "File Attributes"), "&Begin"
// and "&Close", and the search page with its statistics. The search, the category list and the
// attribute rules are TagWizard's; the window shows them and forwards the user's changes.
// It has no close box: "&Close" (or Esc) asks first while a search runs.

#include <QDialog>
#include <array>
#include <vector>

#include "report/TagWizard.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSlider;
class QTabBar;

namespace orlunde {
class Btn;
}

namespace vl {
class Messages;
class SettingsStore;
struct KernelSettings;
} // namespace vl

namespace vl::report {

class ScanReport;

struct TagWizardContext {
    ScanReport& report;
    KernelSettings& settings;   // read as the window opens, written by "&Begin"
    SettingsStore& store;
    Messages& messages;
};

class frmSafeWizard : public QDialog, private TagWizardView
{
    Q_OBJECT
public:
    enum Page { General, Advanced, FileAttributes };
    enum Attribute { ReadOnly, System, Hidden };
    enum Statistic { DeleteCount, DeleteSize, LockCount, LockSize, FreeCount, FreeSize };

    explicit frmSafeWizard(const TagWizardContext& context, QWidget* parent = nullptr);

    // StartWizard: the category-list item standing for the tree position is chosen (nothing is
    // when none does) and the window is shown modal over the program's windows. It returns at
    // once; the window's buttons carry on.
    void StartWizard(int32_t itemIndex);

    // "&Begin" and "&Close", as their buttons do.
    void Begin();
    void CloseWizard();

    bool Searching() const { return search_.Searching(); }
    const std::vector<ScopeItem>& ScopeItems() const { return items_; }
    const AttributeControls& AttributeState(Attribute a) const { return attributes_[a]; }

    QTabBar* Tabs() const { return tabs_; }
    QWidget* PageWidget(Page page) const { return pages_[page]; }
    QWidget* SearchPage() const { return searchPage_; }
    orlunde::Btn* BeginButton() const { return begin_; }
    orlunde::Btn* CloseButton() const { return close_; }
    QComboBox* CategoryList() const { return lstCategory_; }
    QComboBox* SubCategoryList() const { return lstSubCategory_; }
    QSlider* DeleteSlider() const { return sldDelete_; }
    QLabel* DeleteLabel() const { return lblDelete_; }
    QCheckBox* LockBox() const { return chkLock_; }
    QSlider* LockSlider() const { return sldLock_; }
    QLabel* LockLabel() const { return lblLock_; }
    QCheckBox* ReplaceBox() const { return chkFree_; }
    QCheckBox* AttributeBox(Attribute a) const { return attributeRows_[a].box; }
    QRadioButton* VoidChoice(Attribute a) const { return attributeRows_[a].voidChoice; }
    QRadioButton* ReduceChoice(Attribute a) const { return attributeRows_[a].reduceChoice; }
    QSlider* AttributeSlider(Attribute a) const { return attributeRows_[a].slider; }
    QLabel* AttributeLabel(Attribute a) const { return attributeRows_[a].label; }
    QLabel* StatusLabel() const { return lblStatus_; }
    QLabel* StatisticLabel(Statistic s) const { return statistics_[s]; }

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct AttributeRow {
        QCheckBox* box = nullptr;
        QRadioButton* voidChoice = nullptr;
        QRadioButton* reduceChoice = nullptr;
        QSlider* slider = nullptr;
        QLabel* label = nullptr;
    };

    // TagWizardView
    void StatisticsChanged(const TagWizardStatistics& statistics) override;
    void StatusText(std::string_view text) override;
    void ProcessEvents() override;

    QWidget* BuildGeneralPage();
    QWidget* BuildAdvancedPage();
    QWidget* BuildAttributesPage();
    QWidget* BuildSearchPage();
    void LoadControls();
    void ShowPage(int page);
    void ShowAttribute(Attribute a);
    void ShowLockControls();
    TagWizardChoices Choices() const;

    TagWizardContext c_;
    TagWizardSearch search_;
    std::vector<ScopeItem> items_;
    std::array<AttributeControls, 3> attributes_{};

    QTabBar* tabs_ = nullptr;
    std::array<QWidget*, 3> pages_{};
    QWidget* searchPage_ = nullptr;
    orlunde::Btn* begin_ = nullptr;
    orlunde::Btn* close_ = nullptr;
    QComboBox* lstCategory_ = nullptr;
    QComboBox* lstSubCategory_ = nullptr;
    QSlider* sldDelete_ = nullptr;
    QLabel* lblDelete_ = nullptr;
    QCheckBox* chkLock_ = nullptr;
    QSlider* sldLock_ = nullptr;
    QLabel* lblLock_ = nullptr;
    QCheckBox* chkFree_ = nullptr;
    std::array<AttributeRow, 3> attributeRows_{};
    QLabel* lblStatus_ = nullptr;
    std::array<QLabel*, 6> statistics_{};
};

} // namespace vl::report
