/*
 * Sets up the updater engine on a temporary drive with scripted prompts and a fake clock, and lets
 * a test run it once per Run call. Run builds an Updater on ctx, which holds references to the
 * harness's message service, asker, clock, pump and model. While a run is in progress, current
 * points at that Updater, so pump hooks such as onTurn can cancel it. After the run, the task and
 * retry count the engine ended with are copied into lastTask and retries. ctx is declared after
 * every member it refers to, because members are initialised in declaration order.
 */
#pragma once
// The updater engine in a test home: drive C: is a temporary folder holding the program
// folder (with zlibvl.so), the temporary, Windows and system folders; prompts are scripted,
// time is a fake clock that moves on with every turn of the event loop.

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "QtApp.h"
#include "kernel/Clock.h"
#include "support/ScriptedMessages.h"
#include "support/TestHome.h"
#include "updater/QtEventPump.h"
#include "updater/TaskFile.h"
#include "updater/Updater.h"

namespace vl::test {

// Keeps each prompt as "title: text" so tests can compare whole strings. Queued answers are given
// out in order. Once the queue is empty, every further question gets Cancel.
class ScriptedAsker : public updater::YesNoCancelAsker {
public:
    updater::Answer AskYesNoCancel(std::string_view text, std::string_view title) override
    {
        asked.push_back(std::string(title) + ": " + std::string(text));
        // The hook runs before an answer is taken, so it may still push answers or cancel the run.
        if (onAsk) onAsk();
        if (answers.empty()) return updater::Answer::Cancel;
        const auto a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<updater::Answer> answers;
    std::vector<std::string> asked;
    std::function<void()> onAsk;
};

// Wraps the real Qt pump so the engine's own events still run, and adds hooks and fake time on
// top.
class TestPump : public updater::EventPump {
public:
    explicit TestPump(FakeClock& clock) : clock_(clock) {}
    // onPending runs after the real pending events are handled, so a test can change files between
    // the engine's steps.
    void RunPending() override
    {
        real_.RunPending();
        if (onPending) onPending();
    }
    // Every wait lets `step` seconds of fake time pass.
    void WaitForEvents() override
    {
        real_.WaitForEvents();
        clock_.Advance(step);
        // turns counts the waits so far. onTurn runs after the clock has moved on, so a hook sees
        // the new time and the new count.
        ++turns;
        if (onTurn) onTurn();
    }
    double step = 0.5;
    long turns = 0;
    std::function<void()> onTurn;
    std::function<void()> onPending;

private:
    // A reference, so the clock must outlive the pump; the harness declares clock before pump.
    FakeClock& clock_;
    updater::QtEventPump real_;
};

// As a base class, QtAppFirst is constructed before any member, including the pump's QtEventPump.
struct UpdaterHarness : private QtAppFirst {
    UpdaterHarness()
    {
        drive = home.MakeDrive('C');
        app = drive / "app";
        std::filesystem::create_directories(app);
        // The engine's start-up looks for this library; EnvironmentFailures removes it to provoke
        // the initialization error.
        std::filesystem::copy_file(DistFolder() / "zlibvl.so", app / "zlibvl.so");
        // Each name maps to a lower-case subfolder, for example "Temp" to drive/temp, which is the
        // folder TempFiles lists.
        for (const char* which : {"Windows", "System", "Temp"}) home.MapSystemFolder(which, drive / ToLowerName(which));
        messages.SetSoundPlayer({});
        // Five Windows-style folder paths, each ending in a backslash; the fifth repeats the
        // program folder. A test may repoint ctx.folders.DataFolder after construction.
        ctx.folders = {"C:\\app\\", "C:\\WINDOWS\\", "C:\\SYSTEM\\", "C:\\TEMP\\", "C:\\app\\"};
        // Records the path and reports success, so no program is really launched; tests compare
        // started against the expected paths.
        ctx.startProgram = [this](const std::string& path) {
            started.push_back(path);
            return true;
        };
    }

    static std::string ToLowerName(std::string s)
    {
        // The cast to unsigned char keeps std::tolower defined for bytes above 127.
        for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }

    void WriteTask(const std::string& name, const updater::TaskFile& task)
    {
        // The file goes into the program folder, where a command line such as "/E x.qnl" names it.
        TestHome::WriteFile(app / name, *updater::WriteTaskFile(task));
    }

    bool Run(const std::string& commandLine)
    {
        // The Updater lives only for this call. current is cleared before it is destroyed, so a
        // later hook that checks current never calls a dead object.
        updater::Updater u(ctx);
        current = &u;
        const bool completed = u.Run(commandLine);
        // Copied after the run, so tests can read the selection flags and any rewritten URLs the
        // engine left.
        lastTask = u.Task();
        retries = u.FileDownloadRetry();
        current = nullptr;
        return completed;
    }

    std::vector<std::string> Texts() const { return presenter.Texts(); }
    std::vector<std::string> TempFiles() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(drive / "temp")) names.push_back(e.path().filename());
        return names;
    }
    static std::string Read(const std::filesystem::path& p)
    {
        std::ifstream in(p, std::ios::binary | std::ios::ate);
        // Opening at the end makes tellg the file size. A failed open gives -1, which is clamped
        // to 0, so a missing file reads as an empty string.
        std::string bytes(size_t(std::max<std::streamoff>(in.tellg(), 0)), '\0');
        in.seekg(0);
        in.read(bytes.data(), std::streamsize(bytes.size()));
        return bytes;
    }

    TestHome home;
    std::filesystem::path drive, app;
    ScriptedPresenter presenter;
    MessageService messages{presenter, "Quenlo"};
    ScriptedAsker asker;
    FakeClock clock;
    TestPump pump{clock};
    updater::UpdaterModel model;
    std::vector<std::string> started;
    // Positional aggregate initialisation. Tests change downloadPort and folders afterwards
    // through ctx.
    updater::UpdaterContext ctx{{}, messages, asker, clock, pump, model, "quenlo", 80, 15, {}};
    updater::Updater* current = nullptr;
    updater::TaskFile lastTask;   // as the last run left it
    int retries = 0;
};

} // namespace vl::test
