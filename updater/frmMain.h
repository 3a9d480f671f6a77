#pragma once
// The updater's one window: the About, download and simple faces. It shows the engine's
// UpdaterModel and forwards "Okay" and "Cancel"; it decides nothing itself.

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QWidget>

#include <functional>

#include "platform/VersionNote.h"
#include "updater/PaintGradient.h"
#include "updater/UpdaterModel.h"

namespace vl::updater {

// "Version 2.0  Build #13  (23rd September 2005)"
QString AboutVersionText(const platform::FileVersion& version);

class frmMain : public QWidget {
public:
    frmMain(UpdaterModel& model, std::function<void()> onQuit, QWidget* parent = nullptr);
    ~frmMain() override;

    // Shows the model as it stands.
    void Refresh();

    // For the window's tests.
    QStackedWidget* Faces() const { return faces_; }
    GradientBar* OverallBar() const { return overall_; }
    GradientBar* FileBar() const { return file_; }
    QLabel* Description() const { return description_; }
    QPushButton* OkayButton() const { return okay_; }
    QPushButton* DownloadCancel() const { return downloadCancel_; }
    QPushButton* SimpleCancel() const { return simpleCancel_; }

protected:
    // A window manager's close counts as "Cancel": the engine decides when the window goes.
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* MakeAboutFace();
    QWidget* MakeDownloadFace();
    QWidget* MakeSimpleFace();

    UpdaterModel& model_;
    std::function<void()> onQuit_;
    QStackedWidget* faces_ = nullptr;
    QWidget* about_ = nullptr;
    QWidget* download_ = nullptr;
    QWidget* simple_ = nullptr;
    GradientBar* overall_ = nullptr;
    GradientBar* file_ = nullptr;
    QLabel* description_ = nullptr;
    QPushButton* okay_ = nullptr;
    QPushButton* downloadCancel_ = nullptr;
    QPushButton* simpleCancel_ = nullptr;
    bool busy_ = false;
};

} // namespace vl::updater
