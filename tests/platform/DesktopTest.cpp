// The desktop's programs: the default text editor by the association rules, the Exec line of
// its entry (never through a shell), and the file manager over a private session bus.

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QThread>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/Desktop.h"
#include "support/TestHome.h"

namespace vl::platform {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts it back afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (old) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (had_) ::setenv(name_, old_.c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// A stand-in program's script that records with `printf` into `out`. It writes beside `out`
// and renames, so the file appears only once it is whole.
std::string RecordingScript(const std::string& printf_args, const fs::path& out)
{
    const std::string part = out.string() + ".part";
    return "#!/bin/sh\nprintf " + printf_args + " > '" + part + "' && mv '" + part + "' '" + out.string() + "'\n";
}

// Waits for the file a started program records (RecordingScript): once it is there, it is whole.
std::string WaitForFile(const fs::path& path)
{
    for (int i = 0; i < 500 && !fs::exists(path); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return test::TestHome::ReadFile(path);
}

// A test home whose system folders are its own too, so the machine's entries stay out.
class DesktopTest : public ::testing::Test {
protected:
    test::TestHome home;
    fs::path system = home.Root() / "usr-share";
    ScopedEnv dataDirs{"XDG_DATA_DIRS", system.string()};
    ScopedEnv configDirs{"XDG_CONFIG_DIRS", (home.Root() / "etc-xdg").string()};
    ScopedEnv desktop{"XDG_CURRENT_DESKTOP", "Test"};

    fs::path UserApps() const { return home.Home() / ".local/share/applications"; }

    static void Entry(const fs::path& file, const std::string& exec, const std::string& extra = {})
    {
        test::TestHome::WriteFile(file, "[Desktop Entry]\nType=Application\nName=" + file.stem().string() +
                                            "\nExec=" + exec + "\n" + extra + "[Other Group]\nExec=wrong\n");
    }
    std::string Default() const
    {
        const auto entry = DefaultApplication("text/plain");
        return entry ? fs::path(entry->path).filename().string() : "<none>";
    }
};

TEST_F(DesktopTest, TheDefaultApplicationByTheAssociationRules)
{
    EXPECT_EQ(Default(), "<none>");
    // Listed by type only: found by looking at the entries.
    Entry(system / "applications/viewer.desktop", "viewer %f", "MimeType=image/png;text/plain;\n");
    EXPECT_EQ(Default(), "viewer.desktop");
    // An added association comes first.
    test::TestHome::WriteFile(home.Root() / "etc-xdg/mimeapps.list",
                              "[Added Associations]\ntext/plain=pad.desktop;\n");
    Entry(system / "applications/pad.desktop", "pad %U");
    EXPECT_EQ(Default(), "pad.desktop");
    // A default of the user's own folders comes before everything; one that is not installed,
    // or not runnable, is passed over.
    Entry(UserApps() / "org.example-editor.desktop", "editor %f", "TryExec=no-such-program-anywhere\n");
    Entry(UserApps() / "vendor/writer.desktop", "writer %f");
    test::TestHome::WriteFile(home.Home() / ".config/mimeapps.list",
                              "[Default Applications]\ntext/plain=missing.desktop;org.example-editor.desktop;"
                              "vendor-writer.desktop;\n");
    EXPECT_EQ(Default(), "writer.desktop");
    // The desktop's own list is read before the general one.
    test::TestHome::WriteFile(home.Home() / ".config/test-mimeapps.list",
                              "[Default Applications]\ntext/plain=pad.desktop\n");
    EXPECT_EQ(Default(), "pad.desktop");
    // A removal by the user takes an entry out of the system's associations.
    fs::remove(home.Home() / ".config/test-mimeapps.list");
    test::TestHome::WriteFile(home.Home() / ".config/mimeapps.list",
                              "[Removed Associations]\ntext/plain=pad.desktop;viewer.desktop\n");
    EXPECT_EQ(Default(), "<none>");
}

TEST_F(DesktopTest, ExecLinesBecomeArgumentLists)
{
    DesktopEntry entry;
    entry.path = "/usr/share/applications/edit.desktop";
    entry.name = "Edit";
    entry.icon = "accessories-text-editor";
    const std::string file = "/tmp/a b;$(touch x).txt";
    struct Case {
        const char* exec;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"edit %f", {"edit", file}},
        {"edit %U", {"edit", "file:///tmp/a%20b;$(touch%20x).txt"}},
        {"\"/opt/My Editor/edit\" --new %F", {"/opt/My Editor/edit", "--new", file}},
        {"edit %i --title=%c %k", {"edit", "--icon", "accessories-text-editor", "--title=Edit", entry.path, file}},
        {"edit", {"edit", file}},
        {"edit --ratio=100%% %d %f", {"edit", "--ratio=100%", file}},
        {"edit \"say \\\"hi\\\" \\\\ \\$HOME\" %f", {"edit", "say \"hi\" \\ $HOME", file}},
    };
    for (const Case& c : cases) {
        entry.exec = c.exec;
        const auto args = ExecArguments(entry, file);
        ASSERT_TRUE(args) << c.exec;
        EXPECT_EQ(*args, c.args) << c.exec;
    }
    for (const char* bad : {"edit \"unclosed %f", "", "   "}) {
        entry.exec = bad;
        EXPECT_FALSE(ExecArguments(entry, file)) << bad;
    }
}

TEST_F(DesktopTest, TheTextEditorGetsTheFileAsOneArgument)
{
    // Any file is opened in the editor of text/plain, whatever its own type.
    const fs::path script = home.Root() / "bin/fake-editor";
    const fs::path out = home.Root() / "editor-args";
    test::TestHome::WriteFile(script, RecordingScript("'%s|' \"$@\"", out));
    fs::permissions(script, fs::perms::owner_all);
    Entry(UserApps() / "fake.desktop", "\"" + script.string() + "\" --line 1 %f", "MimeType=text/plain;\n");
    const fs::path file = home.Root() / "odd name; $(touch pwned).png";
    test::TestHome::WriteFile(file, "x");

    const auto started = SystemDesktop().OpenInTextEditor(file.string());
    EXPECT_TRUE(started.ok);
    EXPECT_EQ(started.program, script.string());
    EXPECT_EQ(WaitForFile(out), "--line|1|" + file.string() + "|");
    EXPECT_FALSE(fs::exists(home.Root() / "pwned")) << "no shell read the name";

    fs::remove(UserApps() / "fake.desktop");
    EXPECT_FALSE(SystemDesktop().OpenInTextEditor(file.string()).ok) << "no editor installed";
}

// The file manager of the test: records what it was asked to show.
class FileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    explicit FileManager(std::shared_ptr<QStringList> shown) : shown_(std::move(shown)) {}
public slots:
    void ShowItems(const QStringList& uris, const QString&) { *shown_ << uris; }

private:
    std::shared_ptr<QStringList> shown_;
};

TEST_F(DesktopTest, TheFileManagerShowsTheFileOrTheFolderOpens)
{
    // A private session bus, so the test talks to no one else's file manager.
    FILE* daemon = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
    ASSERT_NE(daemon, nullptr);
    char address[512] = {}, pid[64] = {};
    ASSERT_NE(std::fgets(address, sizeof address, daemon), nullptr);
    ASSERT_NE(std::fgets(pid, sizeof pid, daemon), nullptr);
    ::pclose(daemon);
    struct Stop {
        int pid;
        ~Stop() { ::kill(pid, SIGTERM); }
    } stop{std::atoi(pid)};
    std::string bus = address;
    bus.erase(bus.find_last_not_of("\r\n") + 1);
    const ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", bus);

    // The opener of the fallback is a stand-in that records its argument.
    const fs::path bin = home.Root() / "bin";
    const fs::path out = home.Root() / "opened";
    test::TestHome::WriteFile(bin / "xdg-open", RecordingScript("'%s' \"$1\"", out));
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const ScopedEnv path("PATH", bin.string() + ":" + std::getenv("PATH"));

    int argc = 1;
    char name[] = "desktop_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const fs::path file = home.Root() / "docs/a report.tmp";
    test::TestHome::WriteFile(file, "x");

    // No file manager on the bus: the folder opens in its default application.
    EXPECT_TRUE(SystemDesktop().ShowInFileManager(file.string()));
    EXPECT_EQ(WaitForFile(out), (home.Root() / "docs").string());

    // One that offers FileManager1 shows the file itself, selected.
    // It answers on a thread of its own, since the call waits for the reply.
    QThread thread;
    auto shown = std::make_shared<QStringList>();
    auto* manager = new FileManager(shown);
    manager->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, manager, &QObject::deleteLater);
    thread.start();
    QDBusConnection connection = QDBusConnection::connectToBus(QString::fromStdString(bus), QStringLiteral("fm"));
    ASSERT_TRUE(connection.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), manager,
                                          QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    fs::remove(out);
    EXPECT_TRUE(SystemDesktop().ShowInFileManager(file.string()));
    thread.quit();
    thread.wait();
    EXPECT_EQ(*shown, QStringList{QStringLiteral("file://%1").arg(QString::fromStdString(file.string()).replace(' ', "%20"))});
    EXPECT_FALSE(fs::exists(out)) << "the folder did not open as well";
    QDBusConnection::disconnectFromBus(QStringLiteral("fm"));
}

} // namespace
} // namespace vl::platform

#include "DesktopTest.moc"
