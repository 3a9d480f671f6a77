// vlpro: the launcher the user starts. Its start-up decides between removal, the first-run
// configuration, the component update, the tutorial and the main program; when its window
// is shown, the window leads on and ends the launcher when it is left.

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "kernel/frmMsgBox.h"
#include "launcher/frmIntro.h"
#include "platform/Process.h"
#include "reports/ProgramReports.h"
#include "reports/VersionCheck.h"
#include "startup/StartupSequence.h"

namespace vl {
namespace {

struct LauncherProgram {
    LauncherProgram()
    {
        reports.InstallSignalRecord();
        reports.ConnectWhenReady(context.folders, context.pack);
        reports.Source().settings = &context.settings;
        reports.Source().registry = &context.registry;
    }

    static reports::CrashLogSource LogSource(const Folders& folders)
    {
        reports::CrashLogSource source;
        source.program = reports::ReportingProgram::Launcher;
        source.title = std::string(kLauncherTitle);
        source.fileName = "vlpro";
        source.version = platform::OwnVersion();
        source.folders = &folders;
        return source;
    }

    // Releases the window; without keepRunning the process ends here.
    void ShutDown(bool keepRunning)
    {
        window.hide();
        if (keepRunning) return;
        std::fflush(nullptr);
        std::_Exit(0);
    }

    MsgBoxPresenter presenter;
    MessageService messages{presenter, std::string(kLauncherTitle)};
    LauncherContext context;
    ProgramReports reports{LogSource(context.folders), [this](bool keepRunning) { ShutDown(keepRunning); },
                           context.errorRecord};
    reports::SystemProcessStarter starter;
    // The common controls are the widget library this program runs on.
    std::optional<platform::FileVersion> controls = platform::LoadedLibraryVersion("libQt6Widgets.so");
    frmIntro window{IntroHooks{context, messages, reports, starter, [this] { return reports.Updater(); },
                               platform::OwnVersion(), controls, [this] { ShutDown(false); }, true}};
    LauncherHooks hooks{{messages, reports, [this] { ShutDown(false); }, [] { QCoreApplication::processEvents(); }},
                        starter,
                        platform::OwnVersion(),
                        controls,
                        [this] { VersionCheck(); }};
    LauncherStartup startup{context, hooks, window};

    void VersionCheck()
    {
        reports::UpdaterLink* link = reports.Updater();
        if (!link) return;
        reports::LauncherVersionCheck(reports::VersionCheckHooks{messages, *link, platform::OwnVersion(),
                                                                 std::string(kLauncherTitle),
                                                                 [this] { ShutDown(false); }, {}, {}});
    }
};

} // namespace
} // namespace vl

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::string commandLine = vl::CommandLineText(argc, argv);
    vl::LauncherProgram program;
    if (program.startup.Run(commandLine, vl::platform::ProgramFolder()) != vl::LaunchOutcome::WindowShown) return 0;
    program.reports.OfferEarlierCrash();
    return app.exec();
}
