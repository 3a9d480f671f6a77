// A removal with system files among the Delete-tagged ones: they go to the system clean-up
// helper in one run after the user's own files, and the Removal Report says what became of
// them whatever pkexec and the helper answered. The helper here is a runner of the test's own.

#include <filesystem>
#include <optional>

#include "removal/RemovalEngine.h"
#include "removal/SystemCleaner.h"
#include "report/ReportTestFixture.h"

namespace vl::test {
namespace {

using namespace report;
using removal::RemovalEngine;
using removal::SystemRunStatus;

struct QuietRemovalView : removal::RemovalView {
    std::vector<std::string> progress;
    void Begin(std::string_view, std::string_view) override {}
    void PhaseBar(int64_t, int64_t) override {}
    void ProgressText(std::string_view text) override { progress.emplace_back(text); }
    void End() override {}
};

struct Case {
    const char* name;
    int status;   // pkexec's, or the helper's
    std::string err;
    bool leaveOut;
    // In the Removal Report or a "Delete" message; "{root}" stands for the root.
    std::vector<std::string> said;
    bool debDeleted;   // the helper deleted the package (and kept the journal: it is open)
};

class SystemRemoval : public ReportFixture, public ::testing::WithParamInterface<Case> {
protected:
    QuietRemovalView removalView;
    RemovalEngine engine{report, settings, messages.service, pacing, removalView};
    std::string root = (drive / "sys").string();
    std::string user, deb, journal;

    void SetUp() override
    {
        const int temp = AddScan("Temp File#", AddCategory("Temporary Files"), 80, "TMP");
        const int system = AddCategory("System Files");
        const int packages = AddScan("Package Download#", system, 80, "DEB");
        const int journals = AddScan("Archived Journal File#", system, 80, "JOURNAL");
        user = File("junk/a.tmp", "12345678");
        deb = File("sys/var/cache/apt/archives/vim_9.0_amd64.deb", std::string(1000, 'd'));
        journal = File("sys/var/log/journal/0123/system@1-2-3.journal", std::string(3000, 'j'));
        Found(user, temp);
        Found(deb, packages);
        Found(journal, journals);
        ASSERT_TRUE(Build());
        for (const std::string& path : {user, deb, journal}) report.SetTag(Position(path), kTagDelete, true);
    }

    // The Removal Report and the "Delete" messages, in the order shown.
    std::string Shown() const
    {
        std::string text;
        for (const auto& r : messages.presenter.shown)
            if (r.title == "Removal Report" || r.title == "Delete") text += r.text + "\n";
        return text;
    }
};

TEST_P(SystemRemoval, GoInOneRunAfterTheUsersOwnAndTheReportSaysWhatBecameOfThem)
{
    const Case& c = GetParam();
    std::optional<std::string> request;
    const removal::SystemCleaner cleaner(root, true, [&](const std::string& text) {
        // The user's own file is in the Trash before anyone is asked for a password.
        EXPECT_FALSE(std::filesystem::exists(Host(user)));
        request = text;
        std::string out;
        if (c.debDeleted) {
            std::filesystem::remove(Host(deb));
            out = "ready\ndeleted 1000 " + Host(deb).string() + "\nkept open " + Host(journal).string() + "\n";
        }
        return removal::ClassifySystemRun(c.status, out, c.err);
    });
    engine.SetSystemCleaner(&cleaner, c.leaveOut);
    const auto summary = engine.StartDeletion(-1, false);

    EXPECT_FALSE(std::filesystem::exists(Host(user)));
    EXPECT_EQ(request.has_value(), !c.leaveOut);
    if (request) {
        std::string error;
        const auto parsed = removal::ParseSystemRequest(*request, error);
        ASSERT_TRUE(parsed) << error;
        ASSERT_EQ(parsed->files.size(), 2u);
        EXPECT_EQ(parsed->files[0].path, Host(deb).string());
        EXPECT_EQ(parsed->files[1].path, Host(journal).string());
        EXPECT_FALSE(parsed->journalVacuum);
    }
    const std::string shown = Shown();
    for (std::string words : c.said) {
        for (size_t at = words.find("{root}"); at != std::string::npos; at = words.find("{root}"))
            words.replace(at, 6, root);
        EXPECT_NE(shown.find(words), std::string::npos) << words << "\n in:\n" << shown;
    }
    EXPECT_EQ(Entry(deb) == kNoEntry, c.debDeleted);
    EXPECT_EQ(std::filesystem::exists(Host(deb)), !c.debDeleted);
    EXPECT_NE(Entry(journal), kNoEntry);
    EXPECT_TRUE(std::filesystem::exists(Host(journal)));
    // What was not removed waits, still Delete-tagged, for another try.
    EXPECT_EQ(Picture(journal), kPictureDelete);
    EXPECT_EQ(summary.system.errors, c.leaveOut ? 0 : c.debDeleted ? 1 : 2);
    EXPECT_EQ(summary.errorCount, summary.system.errors);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SystemRemoval,
    ::testing::Values(
        Case{"helper_deleted_one_and_kept_one", 1, "", false,
             {"Deleted for good as system files: One file (1000 Bytes)\r\n    C:\\sys\\var\\cache\\apt\\archives\\vim_9.0_amd64.deb",
              "system@1-2-3.journal was not removed by the system clean-up: a running program holds it open."},
             true},
        Case{"polkit_refused", 127,
             "Error executing command as another user: Not authorized\n\nThis incident has been reported.\n", false,
             {"The 2 system files were not removed: the system's policy does not allow you to remove them (polkit "
              "refused the action example.velmora.clean-system-waste)."},
             false},
        Case{"authentication_dismissed", 126, "Error executing command as another user: Request dismissed\n", false,
             {"The 2 system files were not removed: the authentication was cancelled."}, false},
        Case{"nobody_to_ask", 127,
             "Error creating textual authentication agent: Error opening current controlling terminal for the "
             "process (`/dev/tty'): No such device or address\n",
             false,
             {"no polkit authentication agent is running",
              "run:\r\n    sudo vlscan --remove {root}/var/cache/apt/archives {root}/var/log/journal"},
             false},
        Case{"helper_refused_its_input", 2, "velmora-system-clean: line 2: a file needs its device\n", false,
             {"the system clean-up failed: velmora-system-clean: line 2: a file needs its device"}, false},
        Case{"left_out", 0, "", true, {"2 system files left out: they stay Delete-tagged."}, false}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

} // namespace
} // namespace vl::test
