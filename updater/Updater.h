#pragma once
// The updater's engine: start-up, the selection and preparation of the file tasks,
// RunTasks (every download before any installation), the HTTP exchange, the package checks,
// InstallFile and QuitUpdater. It waits on the program's one thread through an EventPump,
// measures deadlines with a Clock and reaches the user through Messages; the window only
// shows the UpdaterModel and forwards its buttons to Cancel().

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kernel/Clock.h"
#include "kernel/Folders.h"
#include "kernel/Messages.h"
#include "platform/SingleInstance.h"
#include "platform/VersionNote.h"
#include "platform/ZlibLoader.h"
#include "updater/CSocketMaster.h"
#include "updater/CommandLine.h"
#include "updater/HttpResponse.h"
#include "updater/TaskFile.h"
#include "updater/UpdaterModel.h"
#include "updater/clsZLib.h"
#include "updater/modSocketMaster.h"

namespace vl::updater {

inline constexpr std::string_view kUpdaterTitle = "Quenlo";

// Everything the engine needs from the program that runs it.
struct UpdaterContext {
    Folders folders;                    // Windows-style, each ending in "\"
    Messages& messages;                 // ShowInfo and AskYesNo
    YesNoCancelAsker& asker;            // the "Communication Fail" question
    const Clock& clock;
    EventPump& pump;
    UpdaterModel& model;
    std::string instanceName = "quenlo";
    uint16_t downloadPort = 80;         // file downloads always use the HTTP port
    double deadlineSeconds = 15;
    // Starts a program (Windows-style path) in a normal window without waiting; the default
    // starts it through the platform in the program folder.
    std::function<bool(const std::string& windowsPath)> startProgram;
};

// The parts of a task URL.
enum class UrlPart { Host, Path };
// Removes a leading "HTTP://" (any case) from the stored URL, then returns the host (text
// before the first "/") or the path (from it on); no value when the URL has no "/".
std::optional<std::string> SplitUrl(std::string& url, UrlPart which);

// True when a name from a task file stays inside the folder it is put in: not absolute,
// no drive, no ".." component.
bool StaysInFolder(std::string_view name);

// A new empty file with the prefix "QNL" in the temporary folder; its name, or no value.
std::optional<std::string> MakeTempName(std::string_view tempFolder);

// The product version of a file (its version note): major, minor and revision.
std::optional<platform::FileVersion> GetProductVersion(std::string_view path);

// The updater's folders as the platform reports them.
std::optional<Folders> ComputeUpdaterFolders(std::string* problem = nullptr);

// The file a GET or POST request sends, byte for byte.
std::string BuildGetRequest(std::string_view host, std::string_view path);
std::string BuildPostRequest(std::string_view host, std::string_view path, std::string_view body);

class Updater : private CSocketMasterEvents {
public:
    explicit Updater(UpdaterContext& context);
    ~Updater() override;
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // Start-up, RunTasks and QuitUpdater; true when the tasks were completed.
    bool Run(std::string_view commandLine);

    // "Okay" and "Cancel": quit (not completed) at the next point where events run.
    void Cancel() { cancel_ = true; }

    // State for the window and the tests.
    const TaskFile& Task() const { return task_; }
    const CommandLine& Command() const { return command_; }
    int Index() const { return index_; }
    int FileDownloadRetry() const { return fileDownloadRetry_; }

private:
    struct Quit {
        bool completed;
    };
    enum RequestKind { kFileDownload = 1, kServer = 2, kRedirected = 4 };
    enum class Failure { None, NotFound, Unexpected };

    void Startup(std::string_view commandLine);
    void ShowAbout();
    void SelectEntries();
    void PrepareEntries();
    void LoadVariables();
    std::string ProgramFolderTarget(const std::string& name);
    void RunTasks();
    void QuitUpdater(bool completed);
    [[noreturn]] void Fail(std::string_view text, std::string_view title = {});
    void Wait();
    bool StartProgram(const std::string& name);

    // HTTP exchange.
    void DownloadFile();
    void PostData();
    void Exchange(RequestKind kind);
    void ConnectSocket(const std::string& host, long port);
    void DataArrival(long bytesTotal) override;
    void Net_DataArrival(long bytesTotal);

    // Packages and installation.
    bool StorePackage(TaskEntry& entry);
    void InstallFile();
    void Zip_Progress(int16_t percent);
    void MoveOverallBar(int extraPoints = 0);

    bool Simple() const { return (task_.header.flags & kSimpleMode) != 0; }

    UpdaterContext& ctx_;
    std::unique_ptr<platform::SingleInstance> instance_;
    std::unique_ptr<platform::ZlibLibrary> zlibLibrary_;
    std::unique_ptr<clsZLib> zlib_;
    modSocketMaster sockets_;
    std::unique_ptr<CSocketMaster> socket_;
    CommandLine command_;
    TaskFile task_;
    bool taskRead_ = false;
    bool cancel_ = false;
    std::string body_;

    int index_ = 0;
    int fileDownloadRetry_ = 0;
    long totalPoints_ = 0;
    long points_ = 0;

    // Exchange state.
    RequestKind kind_ = kFileDownload;
    std::string response_;
    size_t headSearched_ = 0;   // bytes of response_ already searched for the end of the head
    bool headerParsed_ = false;
    bool done_ = false;
    uint64_t expected_ = 0;
    double deadline_ = 0;
    Failure failure_ = Failure::None;
};

} // namespace vl::updater
