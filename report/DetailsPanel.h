#pragma once
// The details panel (picKeyTab), shown for categories, scans and files: a tab strip over three
// pages: 0 the category's or scan's texts and statistics, 1 "File Properties", 2 the "Wizard"
// page with the safety tree that explains a file's percentage.

#include <QIcon>
#include <QStringList>
#include <string>
#include <vector>

#include "report/PanelLook.h"
#include "report/SafetyEvaluation.h"
#include "report/SidePanel.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QTabBar;
class QTreeWidget;

namespace orlunde {
class Btn;
}

namespace vl::report {

class ReportPictures;

class DetailsPanel : public PanelSurface
{
    Q_OBJECT
public:
    enum Page { KeyInfo = 0, Properties = 1, Wizard = 2 };
    enum PropertyField { FileName, Location, FileSize, Created, Modified, Accessed, TypeOfFile, PropertyCount };

    DetailsPanel(const ReportPictures& pictures, QWidget* parent = nullptr);

    QTabBar* Tabs() const { return tabs_; }
    QStringList TabTexts() const;
    // The tabs become these unless they are so already (the chosen tab then stays).
    void SetTabs(const std::vector<std::string>& tabs);
    void HidePages();
    int ShownPage() const;

    void ShowKeyInfo(const KeyInfoPage& page, const QIcon& icon);
    void ShowFileProperties(const FileProperties& properties, const QIcon& typeIcon);
    void ShowSafety(const SafetyTree& tree, int percent, int16_t bandPicture);
    void ShowSafetyEntry(const SafetyEntryDetails& details, const QIcon& picture);
    void SetValueColour(const QColor& colour);

    // The parts, for the window and the tests.
    QLabel* KeyTitle() const { return keyTitle_; }
    QPlainTextEdit* KeyDetails() const { return keyDetails_; }
    QGroupBox* StatisticsFrame() const { return statisticsFrame_; }
    QLabel* Statistics() const { return statistics_; }
    QLabel* PropertiesTitle() const { return propertiesTitle_; }
    QLabel* Property(PropertyField f) const { return properties_[f]; }
    QLabel* TypePicture() const { return typePicture_; }
    QCheckBox* Attribute(int i) const { return attributes_[i]; }   // archive, hidden, read-only, system
    orlunde::Btn* FindTarget() const { return findTarget_; }
    QTreeWidget* SafetyTreeView() const { return safetyTree_; }
    QLabel* SafetyTitle() const { return safetyTitle_; }
    QPlainTextEdit* SafetyInfo() const { return safetyInfo_; }
    QLabel* SafetyValue() const { return safetyValue_; }

signals:
    void TabChosen(int tab);
    void FindTargetClicked();
    void SafetyEntryClicked(const QString& key);

private:
    QWidget* MakeKeyInfoPage();
    QWidget* MakePropertiesPage();
    QWidget* MakeWizardPage();

    const ReportPictures& pictures_;
    QTabBar* tabs_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    // page 0
    QLabel* keyPicture_ = nullptr;
    QLabel* keyTitle_ = nullptr;
    QPlainTextEdit* keyDetails_ = nullptr;
    QGroupBox* statisticsFrame_ = nullptr;
    QLabel* statistics_ = nullptr;
    // page 1
    QLabel* propertiesTitle_ = nullptr;
    QLabel* properties_[PropertyCount] = {};
    QLabel* typePicture_ = nullptr;
    QCheckBox* attributes_[4] = {};
    orlunde::Btn* findTarget_ = nullptr;
    // page 2
    QTreeWidget* safetyTree_ = nullptr;
    QLabel* safetyPicture_ = nullptr;
    QLabel* safetyTitle_ = nullptr;
    QPlainTextEdit* safetyInfo_ = nullptr;
    QLabel* bandPicture_ = nullptr;
    QLabel* safetyValue_ = nullptr;
};

} // namespace vl::report
