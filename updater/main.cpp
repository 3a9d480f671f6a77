// quenlo: the updater program. Everything it does lives in the engine (Updater); this file
// only puts the engine, its window and the prompts together.

#include <QApplication>

#include <cstdlib>
#include <memory>

#include "kernel/Clock.h"
#include "kernel/Messages.h"
#include "updater/MessageBoxPresenter.h"
#include "updater/QtEventPump.h"
#include "updater/ScriptedAnswers.h"
#include "updater/Updater.h"
#include "updater/frmMain.h"

using namespace vl::updater;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    std::vector<std::string> arguments(argv + 1, argv + argc);

    // Test seams (see ScriptedAnswers.h): scripted prompts, and a shorter deadline so that a
    // test of the real program need not wait 15 seconds for a silent server.
    std::unique_ptr<MessageBoxPresenter> boxes;
    std::unique_ptr<ScriptedFilePresenter> scripted;
    vl::MessagePresenter* presenter = nullptr;
    YesNoCancelAsker* asker = nullptr;
    if (const char* answers = std::getenv("QUENLO_SCRIPTED_ANSWERS")) {
        const char* transcript = std::getenv("QUENLO_TRANSCRIPT");
        scripted = std::make_unique<ScriptedFilePresenter>(answers, transcript ? transcript : "");
        presenter = scripted.get();
        asker = scripted.get();
    } else {
        boxes = std::make_unique<MessageBoxPresenter>();
        presenter = boxes.get();
        asker = boxes.get();
    }
    vl::MessageService messages(*presenter, std::string(kUpdaterTitle));

    std::string problem;
    const auto folders = ComputeUpdaterFolders(&problem);
    if (!folders) {
        messages.ShowMessage(std::string(kUpdaterTitle) + " has not been setup correctly.\r\n\r\n" + problem,
                             "Initialization Error");
        return 1;
    }
    vl::SystemClock clock;
    QtEventPump pump;
    UpdaterModel model;
    UpdaterContext context{*folders, messages, *asker, clock, pump, model, "quenlo", 80, 15, {}};
    if (const char* seconds = std::getenv("QUENLO_DEADLINE_SECONDS")) {
        const double value = std::atof(seconds);
        if (value > 0) context.deadlineSeconds = value;
    }
    Updater updater(context);
    frmMain window(model, [&updater] { updater.Cancel(); });
    // The programs that wait for the updater read this: 0 only when the task file's work is done.
    return updater.Run(JoinArguments(arguments)) ? 0 : 1;
}
