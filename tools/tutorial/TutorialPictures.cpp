// Renders the quick tutorial's pictures from the suite's real windows, offscreen, at build time:
// the scan wizard's clean methods, the Scan Report, its tags, its safety wizard tab, the Tag
// Wizard and the Help menu. The pictures follow the windows whenever these change.
//
//   tutorial_pictures ART OUT
// ART is the build's drawn pictures (data/art), OUT the folder that receives tutorial-N.png and
// tutorial-N@2x.png for the pages 5 to 9 and 11.

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "controls/Btn.h"
#include "controls/frmMenu.h"
#include "kernel/ErrorRecord.h"
#include "kernel/Folders.h"
#include "kernel/KernelSettings.h"
#include "kernel/SettingsStore.h"
#include "launcher/IntroFlow.h"
#include "reportui/ReportScene.h"
#include "scan/frmMain.h"
#include "scanreg/ScanRegistry.h"
#include "support/TestHome.h"

namespace {

using namespace vl;

constexpr int kWidth = kTutorialPictureWidth, kHeight = kTutorialPictureHeight;

struct NoCrash : CrashReporter {
    void ReportCrash(const ErrorRecord&) override {}
};

void Settle()
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The window as it is on screen, with the popups and tool windows over it; `crop` in the window's pixels
// (empty: all of it).
QPixmap Grab(QWidget& window, const QList<QWidget*>& over, QRect crop)
{
    QPixmap shot = window.grab();
    QPainter painter(&shot);
    for (QWidget* popup : over)
        painter.drawPixmap(popup->geometry().topLeft() - window.geometry().topLeft(), popup->grab());
    painter.end();
    return crop.isEmpty()
               ? shot
               : shot.copy(QRect(crop.topLeft() * shot.devicePixelRatio(), crop.size() * shot.devicePixelRatio()));
}

bool Save(const QPixmap& shot, const QString& out, const QString& name)
{
    bool saved = true;
    for (int scale : {1, 2}) {
        const QImage image = shot.toImage().scaled(kWidth * scale, kHeight * scale, Qt::KeepAspectRatioByExpanding,
                                                   Qt::SmoothTransformation);
        // Expanding keeps the aspect; what stands out at the right or bottom is cut off.
        const QImage fitted = image.copy(0, 0, kWidth * scale, kHeight * scale);
        const QString file =
            QStringLiteral("%1/%2%3.png").arg(out, name, scale == 2 ? QStringLiteral("@2x") : QString());
        if (!fitted.save(file)) {
            std::fprintf(stderr, "tutorial_pictures: cannot write %s\n", qPrintable(file));
            saved = false;
        }
    }
    return saved;
}

// The scan wizard on its Clean Method page, over a registry of two categories.
QPixmap CleanMethods(const QString& art)
{
    test::TestHome home;
    home.MakeDrive('C');
    ScanRegistry registry;
    for (const char* name : {"Temporary Files", "Internet Files"}) {
        Category category;
        category.Name = name;
        category.Selected = true;
        registry.Categories.Append(std::move(category));
    }
    SettingsStore store;
    KernelSettings settings;
    Folders folders{"C:\\app\\", "C:\\WIN\\", "C:\\SYS\\", "C:\\TMP\\", "C:\\app\\"};
    NoCrash crash;
    scan::frmMain wizard({registry, store, settings, folders, crash}, QImage(art + QStringLiteral("/side.png")));
    wizard.ShowWizard();
    orlunde::Btn::SetPressDelay(0);
    wizard.Button(2)->DoClick();
    Settle();
    // The methods with their pictures; the side picture only just shows.
    return Grab(wizard, {}, QRect(110, 8, 396, 264));
}

// The Scan Report in a named state; `crop` picks the part the page speaks of.
QPixmap Report(const QString& art, const QString& state, QRect crop)
{
    report::ReportScene scene(state, art);
    scene.Window().move(0, 0);
    scene.Window().resize(760, 500);
    scene.Window().show();
    Settle();
    QList<QWidget*> over;
    if (QWidget* tool = scene.ToolWindow()) {
        tool->move(180, 40);
        over << tool;
    }
    for (QWidget* popup : scene.OpenMenu()) over << popup;
    Settle();
    return Grab(scene.Window(), over, crop);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tutorial_pictures ART OUT\n");
        return 2;
    }
    // Drawn at twice the size, offscreen: the 2x pictures are as sharp as the windows.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QT_SCALE_FACTOR", "2", 1);
    QApplication app(argc, argv);
    const QString art = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(out);

    const std::pair<const char*, std::function<QPixmap()>> pages[] = {
        {"tutorial-5", [&] { return CleanMethods(art); }},
        // The report's tree of categories and the side panel.
        {"tutorial-6", [&] { return Report(art, QStringLiteral("category"), QRect(0, 0, 480, 320)); }},
        // The files with their free, lock and delete tags.
        {"tutorial-7", [&] { return Report(art, QStringLiteral("scan"), QRect(0, 0, 300, 200)); }},
        // The selected file and the safety wizard tab beside it: the whole window.
        {"tutorial-8", [&] { return Report(art, QStringLiteral("wizard"), {}); }},
        // The Tag Wizard over the report, its settings.
        {"tutorial-9", [&] { return Report(art, QStringLiteral("tagwizard"), QRect(140, 28, 500, 333)); }},
        {"tutorial-11", [&] { return Report(art, QStringLiteral("helpmenu"), QRect(0, 0, 330, 220)); }},
    };
    bool saved = true;
    for (const auto& [name, render] : pages) saved = Save(render(), out, QString::fromLatin1(name)) && saved;
    return saved ? 0 : 1;
}
