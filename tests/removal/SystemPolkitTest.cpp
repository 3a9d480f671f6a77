// The removal of system files as a desktop user meets it: vlscan run as an unprivileged user on
// a fixture below the tests' root, pkexec asking polkitd on a system bus of the test's own
// (tests/removal/private_polkit.sh), and the tests' helper, whose allow-list serves that root,
// in the place of the packaged one. The machine's bus, polkit actions and rules stay as they are.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/SystemRoot.h"
#include "support/TestHome.h"

namespace vl::test {
namespace {

namespace fs = std::filesystem;

// An unprivileged user every system has; its home is a folder of the test.
constexpr uid_t kUser = 65534;

std::string Quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Everything below a folder: a file's bytes, a folder as "/", a link as "-> target".
std::map<std::string, std::string> Tree(const fs::path& top)
{
    std::map<std::string, std::string> tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top)) {
        const std::string name = fs::relative(entry.path(), top).string();
        if (entry.is_symlink()) tree[name] = "-> " + fs::read_symlink(entry.path()).string();
        else if (entry.is_directory()) tree[name] = "/";
        else tree[name] = TestHome::ReadFile(entry.path());
    }
    return tree;
}

struct Outcome {
    int code = -1;
    std::string output;   // both streams
};

class SystemRemovalAsUser : public ::testing::Test {
protected:
    SystemRoot root;
    TestHome home;
    fs::path program = home.Root() / "program";
    fs::path polkit = home.Root() / "polkit";

    void SetUp() override
    {
        if (geteuid() != 0) GTEST_SKIP() << "runs as root only: it starts polkitd and runs vlscan as user " << kUser;
        home.MapDrive('C', root.Path());
        // The home, the program and the temporary folder lie on a drive of their own.
        home.MapDrive('D', home.Root());
        home.MapSystemFolder("Windows", root / "usr");
        home.MapSystemFolder("System", root / "usr/lib");
        // The program folder is root's, as an installed one is: the user cannot swap the helper
        // that pkexec runs as root.
        fs::create_directories(program);
        for (const char* name : {"vlscan", "zlibvl.so", "vlpro.pak", "vlpro.dat", "vlreg.dat"})
            fs::copy_file(DistFolder() / name, program / name);
        fs::copy_file(VL_TEST_SYSTEM_HELPER, program / "velmora-system-clean");
        // The packaged action, naming this helper.
        fs::create_directories(polkit / "actions");
        fs::create_directories(polkit / "rules");
        std::string policy = TestHome::ReadFile(SourceFolder() / "packaging/example.velmora.clean-system-waste.policy");
        const std::string packaged = "/usr/libexec/velmora/velmora-system-clean";
        ASSERT_NE(policy.find(packaged), std::string::npos);
        policy.replace(policy.find(packaged), packaged.size(), (program / "velmora-system-clean").string());
        TestHome::WriteFile(polkit / "actions/example.velmora.clean-system-waste.policy", policy);
        // The user reaches the program and the polkit folders, and owns its home.
        fs::permissions(home.Root(), fs::perms(0755));
        for (const char* own : {"home", "run", "tmp"})
            for (const fs::directory_entry& e : fs::recursive_directory_iterator(home.Root() / own))
                ASSERT_EQ(lchown(e.path().c_str(), kUser, kUser), 0) << e.path();
        for (const char* own : {"home", "run", "tmp"}) ASSERT_EQ(chown((home.Root() / own).c_str(), kUser, kUser), 0);
    }

    // A desktop's system waste, the system's own files beside it, and the user's.
    void WriteFixture()
    {
        for (const char* name : {"var/cache/apt/archives/vim_9.0_amd64.deb", "var/cache/apt/archives/partial/vim.deb",
                                 "var/log/journal/0123abcd/system@0005f-0001-0002.journal",
                                 "var/log/journal/0123abcd/system.journal", "var/log/syslog", "var/log/syslog.2.gz",
                                 "var/crash/_usr_bin_vim.0.crash", "var/lib/dpkg/status", "etc/passwd"})
            TestHome::WriteFile(root / name, std::string("\x13\x37 bytes of ") + name + "\n");
        TestHome::WriteFile(root / "var/cache/apt/archives/lock", "");
        // An archived journal of two months ago, and the journal's own program (as root's, that
        // only root may change) that says what its clean-up freed.
        fs::last_write_time(root / "var/log/journal/0123abcd/system@0005f-0001-0002.journal",
                            fs::file_time_type::clock::now() - std::chrono::hours(24 * 60));
        const fs::path journalctl = TestHome::WriteFile(
            root / "usr/bin/journalctl",
            "#!/bin/sh\necho \"Vacuuming done, freed 2.0M of archived journals from /var/log/journal.\"\n");
        fs::permissions(journalctl, fs::perms(0755));
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(root.Path()))
            if (e.is_directory()) fs::permissions(e.path(), fs::perms(0755));
    }

    // vlscan --remove over the root as the user (or as root), detached from any terminal, so
    // that pkexec has no terminal to ask on.
    Outcome RemoveAs(bool asUser, const std::string& rules, const std::string& options)
    {
        const fs::path out = home.Root() / "out.txt";
        std::string command;
        if (asUser) {
            fs::remove_all(polkit / "rules");
            fs::create_directories(polkit / "rules");
            if (!rules.empty()) TestHome::WriteFile(polkit / "rules/10-velmora-test.rules", rules);
            for (const fs::directory_entry& e : fs::recursive_directory_iterator(polkit))
                fs::permissions(e.path(), fs::perms(e.is_directory() ? 0755 : 0644));
            command = Quoted((SourceFolder() / "tests/removal/private_polkit.sh").string()) + " " +
                      Quoted((polkit / "actions").string()) + " " + Quoted((polkit / "rules").string()) +
                      " -- setpriv --reuid=" + std::to_string(kUser) + " --regid=" + std::to_string(kUser) +
                      " --clear-groups ";
        }
        command += "setsid --wait env -i PATH=/usr/bin:/bin";
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                                 "XDG_RUNTIME_DIR", "TMPDIR"})
            command += std::string(" ") + name + "=" + Quoted(std::getenv(name));
        command += " " + Quoted((program / "vlscan").string()) + " --remove --yes " + options + " " +
                   Quoted(root.Path().string()) +
                   " >" + Quoted(out.string()) + " 2>&1 </dev/null";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, TestHome::ReadFile(out)};
    }
};

TEST_F(SystemRemovalAsUser, PolkitDecidesWhetherTheSystemFilesGoAndNothingElseChanges)
{
    const std::string grant = R"(polkit.addRule(function(action, subject) {
    if (action.id == "example.velmora.clean-system-waste" && subject.user == "nobody") return polkit.Result.YES;
});
)";
    const std::string deny = R"(polkit.addRule(function(action, subject) {
    if (action.id == "example.velmora.clean-system-waste") return polkit.Result.NO;
});
)";
    // The files Safe Search Delete-tags and the helper's list takes; crash reports are below
    // its threshold and stay.
    const std::vector<std::string> waste = {"var/cache/apt/archives/vim_9.0_amd64.deb",
                                            "var/cache/apt/archives/partial/vim.deb",
                                            "var/log/journal/0123abcd/system@0005f-0001-0002.journal"};
    const std::string deleted = "Deleted for good as system files: 3 files";
    const std::string freed = "The journal's own clean-up freed 2.00 Mb of journal files older than 4 weeks.";
    struct Case {
        const char* name;
        bool asUser;
        std::string rules;
        std::string options;
        bool removed;
        std::vector<std::string> said;   // in the output
    } cases[] = {
        {"granted", true, grant, "", true, {deleted, freed}},
        {"denied", true, deny, "", false,
         {"The 4 system files were not removed: the system's policy does not allow you to remove them (polkit "
          "refused the action example.velmora.clean-system-waste)"}},
        // No rule: the administrator's password is needed, and there is no agent nor terminal to ask it.
        {"nobody to ask", true, "", "", false,
         {"no polkit authentication agent is running",
          "sudo vlscan --remove " + (root / "var/cache/apt/archives").string() + " " +
              (root / "var/log/journal").string()}},
        {"left out", true, grant, "--no-system", false, {"4 system files left out: they stay Delete-tagged."}},
        {"run as root", false, "", "", true, {deleted, freed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const fs::directory_entry& e : fs::directory_iterator(root.Path())) fs::remove_all(e.path());
        WriteFixture();
        std::map<std::string, std::string> expected = Tree(root.Path());
        if (c.removed)
            for (const std::string& name : waste) expected.erase(name);

        const Outcome run = RemoveAs(c.asUser, c.rules, c.options);
        if (run.code == 77 && run.output.find("private_polkit: cannot run here") != std::string::npos)
            GTEST_SKIP() << run.output;
        EXPECT_EQ(run.code, c.removed || c.options == "--no-system" ? 0 : 1) << run.output;
        for (const std::string& words : c.said) EXPECT_NE(run.output.find(words), std::string::npos) << run.output;
        EXPECT_EQ(Tree(root.Path()), expected) << run.output;
    }
}

} // namespace
} // namespace vl::test
