/*
 * Drives one update run from the command line to cleanup. Run calls Startup, which claims the
 * single instance, loads the zlib library, parses the command line and reads the task file.
 * Startup then has SelectEntries, PrepareEntries and LoadVariables shape the entries and the
 * request body. RunTasks downloads every selected entry, installs each one, posts the server
 * request and starts the follow-up program. Every stop is a thrown Quit, raised by Fail and Wait
 * and caught in Run, so each of these paths ends in QuitUpdater. QuitUpdater closes the socket,
 * deletes the temporary downloads and may start the abandonment program.
 */
#include "updater/Updater.h"

#include "kernel/Helpers.h"
#include "platform/DataFolder.h"
#include "platform/Drives.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "platform/VersionNote.h"

namespace vl::updater {
namespace {

// The offending name is appended after the blank line; used wherever a task name fails
// StaysInFolder.
const char* const kOutsideFolder =
    "The task names a file outside the folder it belongs in, so it was not processed:\r\n\r\n";
// Shown by ProgramFolderTarget when a program-folder target would have to be replaced in a folder
// the user cannot write.
const char* const kPackageManaged =
    "This installation of Velmora Professional belongs to the system, so Quenlo does not replace its files."
    "\r\n\r\nUpdates come from the system's package manager.";

// Major decides first; minor counts only on equal majors. Example: step 2.1 is newer than 1.9 and
// 2.0, but not newer than 2.1.
bool IsNewer(const VersionStep& step, int major, int minor)
{
    return step.major > major || (step.major == major && step.minor > minor);
}

} // namespace

// Rejects only components exactly equal to ".."; names such as "..a", "x.." or "." pass. Example:
// "sub\..\x" fails, "sub\x.." stays in the folder.
bool StaysInFolder(std::string_view name)
{
    // An empty name or one starting with a separator would name the folder itself or a rooted
    // path.
    if (name.empty() || name.front() == '\\' || name.front() == '/') return false;
    if (name.find(':') != std::string_view::npos) return false;   // "C:\..." or "C:name"
    size_t start = 0;
    // Running while start <= size checks the last component, even an empty one after a trailing
    // separator. Example: "a\.." checks "a", then ".." at start 2 and fails; start = end + 1 then
    // passes size and ends the loop.
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

std::optional<std::string> MakeTempName(std::string_view tempFolder)
{
    return platform::GetTempFileName(tempFolder, "QNL");
}

// The path is mapped to its host form first; an unmappable path gives no version, just as an
// unreadable note does.
std::optional<platform::FileVersion> GetProductVersion(std::string_view path)
{
    const auto host = platform::Drives::Get().ToHost(path);
    if (!host) return std::nullopt;
    return platform::ReadVersionNote(*host);
}

// Only a missing program folder is an error. The data folder falls back to the program folder, and
// the Windows, system and temporary folders stay empty when the platform reports none.
std::optional<Folders> ComputeUpdaterFolders(std::string* problem)
{
    auto& drives = platform::Drives::Get();
    // Named as the programs that start the updater name it, so the task and variables files
    // they leave are found where they put them.
    const auto app = platform::ProgramFolderOf(platform::ProgramFolder());
    if (!app) {
        if (problem) *problem = "No drive letter is free for the program folder.";
        return std::nullopt;
    }
    Folders f;
    f.AppFolder = *app;
    f.DataFolder = platform::DataFolderOf(platform::ProgramFolder()).value_or(f.AppFolder);
    // Upper-cased with a trailing backslash, so PrepareEntries can append entry names directly.
    if (auto w = drives.WindowsDirectory()) f.WindowsFolder = ToUpper(WithTrailingBackslash(*w));
    if (auto s = drives.SystemDirectory()) f.SystemFolder = ToUpper(WithTrailingBackslash(*s));
    if (auto t = drives.TempPath()) f.TempFolder = ToUpper(WithTrailingBackslash(*t));
    return f;
}

Updater::Updater(UpdaterContext& context) : ctx_(context) {}

// Detaches from the socket's events before the socket member is destroyed, so the socket stops
// calling back into this object.
Updater::~Updater()
{
    if (socket_) socket_->SetEvents(nullptr);
}

// Only the normal path clears the description and quits as completed. A Quit thrown anywhere
// carries its own result; the About screen, for example, ends through Quit{false}, so Run returns
// false.
bool Updater::Run(std::string_view commandLine)
{
    try {
        Startup(commandLine);
        RunTasks();
        ctx_.model.description.clear();
        ctx_.model.Changed();
        QuitUpdater(true);
        return true;
    } catch (const Quit& quit) {
        QuitUpdater(quit.completed);
        return quit.completed;
    }
}

// The busy cursor is cleared before the dialog so the message is not shown under a wait cursor.
// The throw makes Fail never return, which later lines rely on after checks such as a missing
// host.
void Updater::Fail(std::string_view text, std::string_view title)
{
    ctx_.model.busyCursor = false;
    ctx_.model.Changed();
    ctx_.messages.ShowMessage(text, title);
    throw Quit{false};
}

// Cancel takes effect only after pending events have been pumped, so a button pressed while
// waiting ends the run at the next Wait.
void Updater::Wait()
{
    ctx_.pump.WaitForEvents();
    if (cancel_) throw Quit{false};
}

// The single-instance lock comes first, so a second copy stops before touching files. The zlib
// library and the socket exist before the About screen is possible, and the task file is read only
// after the command line parses.
void Updater::Startup(std::string_view commandLine)
{
    const std::string title(kUpdaterTitle);
    instance_ = std::make_unique<platform::SingleInstance>(ctx_.instanceName);
    if (!instance_->Acquired())
        Fail(title + " is already open.  Use Alt+Tab to switch to the running instance.");

    ctx_.model.busyCursor = true;
    ctx_.model.Changed();
    const Folders& f = ctx_.folders;
    // Created when missing because MakeTempName puts every download there.
    if (!f.TempFolder.empty() && !IsFolder(f.TempFolder)) platform::CreateFolder(f.TempFolder);

    const std::string zlibPath = f.AppFolder + platform::HostProgramName("zlibvl.dll");
    const auto zlibHost = platform::Drives::Get().ToHost(zlibPath);
    // Loaded only when the file exists and its path maps to the host; either failure leaves
    // zlibLibrary_ null and leads to the reinstall message.
    if (PathExists(zlibPath) && zlibHost) zlibLibrary_ = platform::ZlibLibrary::Load(*zlibHost);
    if (!zlibLibrary_)
        Fail(title + " has not been setup correctly.\r\n\r\nPlease reinstall " + title + " to resolve this error.",
             "Initialization Error");
    zlib_ = std::make_unique<clsZLib>(*zlibLibrary_, ctx_.messages);
    // Unpacking reports through Zip_Progress, which also pumps events and aborts on cancel.
    zlib_->Progress = [this](int16_t percent) { Zip_Progress(percent); };
    socket_ = std::make_unique<CSocketMaster>(sockets_);
    // Data notifications from the socket reach DataArrival through the private CSocketMasterEvents
    // base.
    socket_->SetEvents(this);

    command_ = ParseCommandLine(commandLine);
    if (command_.mode == CommandLine::Mode::About) {
        ShowAbout();
        return;
    }
    if (command_.syntaxError) Fail("Parameter Syntax error");
    Crc32Table();

    const std::string taskPath = f.DataFolder + command_.fileName;
    // The task name is relative to the data folder; an empty name, a missing path and a folder all
    // give the same message.
    if (command_.fileName.empty() || !PathExists(taskPath) || IsFolder(taskPath))
        Fail("File not found:\r\n\r\n" + command_.fileName);
    // ReadTaskFile is handed the messages, so no further message is shown here.
    if (!ReadTaskFile(taskPath, task_, ctx_.messages)) throw Quit{false};
    // Lets QuitUpdater honour the task's abandonment program; before this point task_ holds
    // nothing read.
    taskRead_ = true;

    TaskHeader& h = task_.header;
    // Programs are started from the program folder only; a task that points elsewhere starts
    // nothing at all, not even on abandonment.
    for (const std::string* program : {&h.runAfter, &h.runOnAbandon}) {
        // A name is checked only when its flag is set; an unused name is never looked at.
        const bool used = program == &h.runAfter ? (h.flags & kRunAfter) : (h.flags & kRunOnAbandon);
        if (used && !StaysInFolder(*program)) {
            const std::string name = *program;
            // Both run flags are cleared before Fail, so QuitUpdater starts no program for this
            // task.
            h.flags &= uint16_t(~(kRunAfter | kRunOnAbandon));
            Fail(kOutsideFolder + name);
        }
    }

    // A version-list task cannot pick its steps without the caller's version.
    if ((h.flags & kVersionList) && !command_.hasVersion) Fail("Parameter Syntax error");
    // The command-line mode is stored in the task flags, which is where Simple() reads it.
    if (command_.mode == CommandLine::Mode::Simple) h.flags |= kSimpleMode;
    SelectEntries();
    // With kNoFileTasks, entries keep their selection but are neither checked here nor used by
    // RunTasks.
    if (!(h.flags & kNoFileTasks)) PrepareEntries();
    LoadVariables();

    ctx_.model.face = Simple() ? Face::Simple : Face::Download;
    ctx_.model.caption = h.caption;
    ctx_.model.overallPercent = 0;
    ctx_.model.filePercent = 0;
    ctx_.model.visible = true;
    ctx_.model.busyCursor = false;
    ctx_.model.Changed();
}

// The loop ends only when Wait throws Quit{false} after Cancel, so the About screen always reports
// not completed.
void Updater::ShowAbout()
{
    ctx_.model.face = Face::About;
    ctx_.model.caption = "About Quenlo";
    ctx_.model.visible = true;
    ctx_.model.busyCursor = false;
    ctx_.model.Changed();
    // Only "Okay" ends it.
    for (;;) Wait();
}

// k is the position of the first step newer than the caller's version, plus one, and entries whose
// step is k or more are selected. Example: steps 1.0, 1.5, 2.0 and caller 1.2 give k = 2. When no
// step is newer, k stays 0 and the version is refused.
void Updater::SelectEntries()
{
    if (task_.header.flags & kVersionList) {
        size_t k = 0;
        for (size_t i = 0; i < task_.steps.size(); ++i) {
            if (IsNewer(task_.steps[i], command_.major, command_.minor)) {
                k = i + 1;
                break;
            }
        }
        if (k == 0) Fail("Version Syntax error");
        for (TaskEntry& e : task_.entries)
            if (e.step >= k) e.flags |= kSelected;
    } else {
        for (TaskEntry& e : task_.entries) e.flags |= kSelected;
    }
}

// Before anything is downloaded, this turns each selected target into a full path and drops
// entries whose installed version already meets the requirement. It also completes relative URLs
// and proves that an existing target can be renamed.
void Updater::PrepareEntries()
{
    const Folders& f = ctx_.folders;
    for (TaskEntry& e : task_.entries) {
        if (!(e.flags & kSelected)) continue;
        // A target must stay in its folder; without a folder flag it is taken relative to
        // the program folder, where the callers start the updater.
        if (!StaysInFolder(e.target)) Fail(kOutsideFolder + e.target);
        // The first matching folder flag wins: Windows, then system, then temporary.
        if (e.flags & kInWindowsFolder) e.target = f.WindowsFolder + e.target;
        else if (e.flags & kInSystemFolder) e.target = f.SystemFolder + e.target;
        else if (e.flags & kInTempFolder) e.target = f.TempFolder + e.target;
        else e.target = ProgramFolderTarget(e.target);

        const bool exists = PathExists(e.target) && !IsFolder(e.target);
        if ((e.flags & kVersionGate) && exists) {
            // A file without a readable version counts as older, so it is replaced.
            const auto v = GetProductVersion(e.target);
            // Compares major, then minor, then revision. Example: with 3.2.5 required, an
            // installed 3.2.7 is not older and is deselected, while 3.1.9 keeps the entry.
            const bool notOlder = v && (v->major > e.requiredMajor ||
                                        (v->major == e.requiredMajor && v->minor > e.requiredMinor) ||
                                        (v->major == e.requiredMajor && v->minor == e.requiredMinor &&
                                         v->revision >= e.requiredRevision));
            if (notOlder) {
                e.flags &= uint16_t(~kSelected);
                continue;
            }
        }
        // Prefixed only after the version check, so deselected entries keep the URL as read.
        if (e.flags & kRelativeUrl) e.url = task_.header.baseAddress + e.url;
        // Renames the file to the first unused numbered name and back, to show it can be moved
        // before any download. Example: with "a.dll1" present the probe is "a.dll2". If the rename
        // back fails, both paths are named so the user can find the file.
        if (exists) {
            int n = 1;
            while (PathExists(e.target + std::to_string(n))) ++n;
            const std::string probe = e.target + std::to_string(n);
            const std::string refused =
                "The following file that requires updating can not be modified.  Check security priviledges with "
                "your system administrator or restart your computer.\r\n\r\n";
            if (!platform::RenameNoReplace(e.target, probe)) Fail(refused + e.target);
            if (!platform::RenameNoReplace(probe, e.target)) Fail(refused + e.target + "\r\n\r\n" + probe);
        }
    }
}

std::string Updater::ProgramFolderTarget(const std::string& name)
{
    const Folders& f = ctx_.folders;
    // The files written beside the programs follow them to the data folder; the programs
    // themselves are replaced only where the user may write, never in a package's folder.
    if (platform::IsDataFileName(name)) return f.DataFolder + name;
    // Fail never returns, so the program folder is used only when it is writable.
    if (!f.ProgramFolderWritable()) Fail(kPackageManaged, "Quenlo");
    return f.AppFolder + name;
}

void Updater::LoadVariables()
{
    TaskHeader& h = task_.header;
    // The body is built only for a server request sent as a POST; without a variables file the
    // template is sent as it stands.
    if (!(h.flags & kServerRequest) || !(h.flags & kPostBody)) return;
    body_ = h.bodyTemplate;
    if (!(h.flags & kVariablesFile)) return;
    // The values are sent to the server: only a file of the program folder may supply them.
    if (!StaysInFolder(h.variablesFile)) Fail(kOutsideFolder + h.variablesFile);
    const std::string path = ctx_.folders.DataFolder + h.variablesFile;
    if (!PathExists(path) || IsFolder(path)) Fail("Unable to process request due to unfinalized request.");
    std::string reason;
    const auto bytes = platform::ReadWholeFile(path, &reason);
    if (!bytes) Fail("Unable to read the request's variables file:\r\n\r\n" + path + "\r\n\r\n" + reason);
    const auto variables = ParseVariables(*bytes);
    if (!variables) Fail("The request's variables file is damaged:\r\n\r\n" + path);
    body_ = SubstituteVariables(h.bodyTemplate, *variables, true);
}

void Updater::RunTasks()
{
    TaskHeader& h = task_.header;
    if (!(h.flags & kNoFileTasks)) {
        for (TaskEntry& e : task_.entries) {
            if (!(e.flags & kSelected)) continue;
            // Every temporary file exists before the first download starts.
            auto temp = MakeTempName(ctx_.folders.TempFolder);
            if (!temp) Fail("Unable to create a temporary file in:\r\n\r\n" + ctx_.folders.TempFolder);
            e.tempFile = *temp;
            // Each entry is worth 100 points for its download and 100 for its installation.
            // Example: three entries give 600, and after two downloads the bar shows 200 * 100 /
            // 600 = 33%.
            totalPoints_ += 200;
        }
        for (size_t i = 0; i < task_.entries.size(); ++i) {
            TaskEntry& e = task_.entries[i];
            if (!(e.flags & kSelected)) continue;
            ctx_.model.description =
                ((e.flags & kHasDescription) && !Simple()) ? "Downloading " + e.description : std::string();
            ctx_.model.filePercent = 0;
            ctx_.model.Changed();
            // index_ is 1-based; DownloadFile, InstallFile and the data handler read entry index_
            // - 1.
            index_ = int(i + 1);
            // Restarts for each file, so the retry question depends on that file's failures alone.
            fileDownloadRetry_ = 0;
            DownloadFile();
            if (!Simple()) {
                points_ += 100;
                MoveOverallBar();
            }
        }
        for (size_t i = 0; i < task_.entries.size(); ++i) {
            TaskEntry& e = task_.entries[i];
            if (!(e.flags & kSelected)) continue;
            ctx_.model.description =
                ((e.flags & kHasDescription) && !Simple()) ? "Installing " + e.description : "Installing...";
            ctx_.model.Changed();
            index_ = int(i + 1);
            InstallFile();
            if (!Simple()) {
                points_ += 100;
                MoveOverallBar();
            }
        }
    }
    // The server request and the follow-up program run even when the task has no file tasks.
    if (h.flags & kServerRequest) PostData();
    if (h.flags & kRunAfter) StartProgram(h.runAfter);
}

// extraPoints counts unpacking progress inside the current file's installation share. Example: 300
// of 600 points plus 50 gives 58%. With no total the bar is left alone rather than dividing by
// zero.
void Updater::MoveOverallBar(int extraPoints)
{
    if (totalPoints_ <= 0) return;
    ctx_.model.overallPercent = int((points_ + extraPoints) * 100 / totalPoints_);
    ctx_.model.Changed();
}

// A supplied callback gets the Windows-style path; otherwise the name and the folder are mapped to
// host paths and the program is started in the program folder. A failure is reported, not thrown,
// so quitting can carry on.
bool Updater::StartProgram(const std::string& name)
{
    const std::string path = ctx_.folders.AppFolder + name;
    bool started = false;
    if (ctx_.startProgram) {
        started = ctx_.startProgram(path);
    } else {
        auto& drives = platform::Drives::Get();
        const auto host = drives.ToHost(platform::HostProgramName(path));
        const auto folder = drives.ToHost(ctx_.folders.AppFolder);
        started = host && folder && platform::StartProgram(*host, {}, *folder).has_value();
    }
    if (!started) ctx_.messages.ShowMessage("The following program could not be started:\r\n\r\n" + path);
    return started;
}

// The window is hidden and the socket detached and closed before pending events are run. Only then
// are the temporary downloads deleted.
void Updater::QuitUpdater(bool completed)
{
    ctx_.model.visible = false;
    ctx_.model.busyCursor = false;
    ctx_.model.Changed();
    if (socket_) {
        socket_->SetEvents(nullptr);
        socket_->CloseSck();
        socket_.reset();
    }
    zlib_.reset();
    ctx_.pump.RunPending();
    for (const TaskEntry& e : task_.entries)
        if (!e.tempFile.empty() && PathExists(e.tempFile)) platform::DeleteFile(e.tempFile);
    // Runs only for an uncompleted run after the task was read, and only if the flag survived the
    // folder check in Startup.
    if (!completed && taskRead_ && (task_.header.flags & kRunOnAbandon)) StartProgram(task_.header.runOnAbandon);
}

} // namespace vl::updater
