#pragma once
// The options window: the report's highlight colour and band limits, the automatic read mark,
// the exclusion list, the scan speed and the Safe Search threshold. Its rules and working values
// are OptionsRules'; the window shows them and forwards the user's moves.

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "options/OptionsRules.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace orlunde {
class Btn;
}

namespace vl {
class Messages;
}

namespace vl::options {

// The band bar: three coloured parts divided by two markers that the user drags.
class BandBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMarkerWidth = 16;
    explicit BandBar(QWidget* parent = nullptr);
    void SetMarkers(BandMarkers markers);
    BandMarkers Markers() const { return markers_; }
    QSize sizeHint() const override;

signals:
    // `marker` (1 or 2) was dragged to its new place.
    void MarkerMoved(int marker, int position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    BandMarkers markers_;
    int dragging_ = 0;   // 1 or 2 while a marker is held
    double grabX_ = 0;
    int grabPosition_ = 0;
};

class frmOptions : public QDialog
{
    Q_OBJECT
public:
    // Answers an input box (title, prompt): none when cancelled.
    using InputBox = std::function<std::optional<std::string>(const std::string& title, const std::string& prompt)>;
    // Browses for a folder from the last one chosen: the folder, or empty.
    using FolderChooser = std::function<std::string(const std::string& start)>;

    frmOptions(KernelSettings& settings, SettingsStore& store, Messages& messages, const std::string& dataFolder,
               QWidget* parent = nullptr);

    void SetInputBox(InputBox box) { inputBox_ = std::move(box); }
    void SetFolderChooser(FolderChooser chooser) { folderChooser_ = std::move(chooser); }

    // The commands of the buttons.
    void AddFile();
    void AddFolder();
    void RemoveExclusion();
    // "&Okay"/"&Apply": false (the window stays, the user told why) when nothing could be saved.
    bool Apply();
    void Okay();
    void Cancel();

    // The parts, for the tests and the screenshots.
    const OptionsModel& Model() const { return model_; }
    QTabWidget* Tabs() const { return tabs_; }
    QComboBox* ColourList() const { return cmbColour_; }
    QSlider* Slider(int part) const { return sliders_[part]; }
    QLabel* SliderValue(int part) const { return sliderValues_[part]; }
    QFrame* Sample() const { return sample_; }
    BandBar* Bar() const { return bar_; }
    QLabel* RangeText(int band) const { return ranges_[band]; }   // 0 safe, 1 caution, 2 critical
    QTreeWidget* ExclusionTree() const { return tvExclude_; }
    QComboBox* SpeedList() const { return cmbSpeed_; }
    QSlider* SafeSlider() const { return sldSafe_; }
    QSpinBox* TrashDaysBox() const { return spnTrashDays_; }
    orlunde::Btn* Button(int index) const { return buttons_[index]; }   // 0 Okay, 1 Cancel, 2 Apply

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* ReportPage();
    QWidget* SystemPage();
    QWidget* ExclusionsPage();
    QWidget* ScansPage();
    void ColourChosen(int item);
    void SliderMoved();
    void ShowColourValue(int32_t colour);
    void ShowRanges();
    void AddEntry(const Exclusion& exclusion, bool select);

    KernelSettings& settings_;
    SettingsStore& store_;
    Messages& messages_;
    OptionsModel model_;
    std::string lastFolder_;
    bool settingSliders_ = false;
    InputBox inputBox_;
    FolderChooser folderChooser_;

    QTabWidget* tabs_ = nullptr;
    QComboBox* cmbColour_ = nullptr;
    QSlider* sliders_[3] = {};
    QLabel* sliderValues_[3] = {};
    QFrame* sample_ = nullptr;
    QCheckBox* chkAutoMark_ = nullptr;
    QLabel* ranges_[3] = {};
    BandBar* bar_ = nullptr;
    QTreeWidget* tvExclude_ = nullptr;
    QTreeWidgetItem* groups_[2] = {};   // "Files", "Folders"
    QComboBox* cmbSpeed_ = nullptr;
    QSlider* sldSafe_ = nullptr;
    QLabel* lblSafe_ = nullptr;
    QSpinBox* spnTrashDays_ = nullptr;
    orlunde::Btn* buttons_[3] = {};
};

} // namespace vl::options
