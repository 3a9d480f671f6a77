// vlregc: compiles the readable scan registry sources into "vlpro.dat" and "vlreg.dat", and
// prints any pair of registry files as the programs load and order them.
//
//   vlregc [--search FOLDER]... --out FOLDER BASE.toml UPDATE.toml
//   vlregc --dump VLPRO.DAT [VLREG.DAT]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

#include "RegistrySource.h"
#include "kernel/Helpers.h"
#include "platform/Drives.h"
#include "platform/Text.h"
#include "scanreg/RegistryFile.h"
#include "scanreg/RegistryLoader.h"

namespace fs = std::filesystem;
using namespace vl;

namespace {

// Exit code 2 marks a usage error, apart from 1 for a failed compile or load.
int Usage()
{
    std::cerr << "usage: vlregc [--search FOLDER]... --out FOLDER BASE.toml UPDATE.toml\n"
                 "       vlregc --dump VLPRO.DAT [VLREG.DAT]\n";
    return 2;
}

// Prints loader messages to stderr and counts them; LoadPair counts any message as a failed load.
class ConsoleMessages : public Messages {
public:
    void ShowMessage(std::string_view text, std::string_view title, uint32_t) override
    {
        std::cerr << "vlregc: message" << (title.empty() ? "" : " (" + std::string(title) + ")") << ": " << text << "\n";
        ++count;
    }
    // Every question is printed, counted through ShowMessage, and answered no.
    bool AskQuestion(std::string_view text, std::string_view title, uint32_t tag) override
    {
        ShowMessage(text, title, tag);
        return false;
    }
    int count = 0;
};

// Prints each loader fault to stderr and counts it, and any fault fails LoadPair.
class ConsoleCrash : public CrashReporter {
public:
    void ReportCrash(const ErrorRecord& r) override
    {
        std::cerr << "vlregc: fault " << r.number << " in " << r.location << " (step " << r.line << ", " << r.value1
                  << ", " << r.value2 << "): " << r.description << "\n";
        ++count;
    }
    int count = 0;
};

// Escapes quotes and backslashes with a backslash and control bytes as \xHH, so a tab shows as
// \x09. Bytes from 0x80 up pass unchanged.
std::string Quote(std::string_view text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Prints booleans as True and False in the dump.
const char* Flag(bool flag) { return flag ? "True" : "False"; }

// Prints elements 1 through count, skipping element 0, and stops at the end of the list: a list of
// size 3 with count 5 prints elements 1 and 2.
std::string Parts(const std::vector<std::string>& list, int count)
{
    std::string out = "[";
    for (int k = 1; k <= count && k < static_cast<int>(list.size()); ++k) out += (k > 1 ? ", " : "") + Quote(list[k]);
    return out + "]";
}

// Prints the set indexes between the larger of from and flags.First() and flags.Last(), as in
// {2,5}.
std::string SetIndexes(const FlagList& flags, int from)
{
    std::string out = "{";
    bool first = true;
    for (int k = std::max(from, flags.First()); k <= flags.Last(); ++k)
        if (flags[k]) {
            out += (first ? "" : ",") + std::to_string(k);
            first = false;
        }
    return out + "}";
}

// Joins the names of set flags with '|', or gives "none" when no flag is set. Position i of names
// must describe MatchFlags[i].
template <size_t N>
std::string FlagNames(const std::array<bool, N>& flags, const char* const (&names)[N])
{
    std::string out;
    for (size_t i = 0; i < N; ++i)
        if (flags[i]) out += (out.empty() ? "" : "|") + std::string(names[i]);
    return out.empty() ? "none" : out;
}

// Positions must line up with the indexes of ScanDef::MatchFlags.
const char* const kScanFlagNames[10] = {"MatchLocation",  "MatchUserFolder",  "MatchName",      "MatchExtension",
                                        "MatchNamePrefix", "MatchNameContains", "MatchSizeAbove", "MatchSizeBelow",
                                        "MatchSizeEqual", "MatchContent"};
// Positions must line up with the indexes of SafetyCheck::MatchFlags.
const char* const kCheckFlagNames[5] = {"MatchExtension", "MatchName", "MatchLocation", "MatchLocationContains",
                                        "MatchContent"};

// Prints each table in index order, starting at 1, as the loader left it.
void Print(const ScanRegistry& r, std::ostream& out)
{
    out << "OverrideSlots " << r.OverrideSlots << "\n";
    for (int i = 1; i <= r.Icons.Count(); ++i) {
        const IconEntry& e = r.Icons[i];
        out << "Icon " << i << ": Name=" << Quote(e.Name) << " AddAsNew=" << Flag(e.AddAsNew)
            << " Bytes=" << e.Data.size() << " Picture=" << e.Picture.width() << "x" << e.Picture.height() << "\n";
    }
    for (int i = 1; i <= r.Categories.Count(); ++i) {
        const Category& c = r.Categories[i];
        out << "Category " << i << ": Name=" << Quote(c.Name) << " IconName=" << Quote(c.IconName)
            << " Description=" << Quote(c.Description) << " Details=" << Quote(c.Details)
            << " Selected=" << Flag(c.Selected) << " AddAsNew=" << Flag(c.AddAsNew) << "\n";
    }
    for (int i = 1; i <= r.Scans.Count(); ++i) {
        const ScanDef& s = r.Scans[i];
        out << "Scan " << i << ": Name=" << Quote(s.Name) << " CategoryIndex=" << s.CategoryIndex
            << " MatchFlags=" << FlagNames(s.MatchFlags, kScanFlagNames) << " Names=" << Parts(s.Names, s.NameCount)
            << " Locations=" << Parts(s.Locations, s.LocationCount) << " IncludeSubfolders=" << Flag(s.IncludeSubfolders)
            << " SizeValue=" << s.SizeValue << " ContentOffset=" << s.ContentOffset
            << " ContentSignature=" << Quote(s.ContentSignature) << " SafetyPercent=" << s.SafetyPercent
            << " Selected=" << Flag(s.Selected) << " Overrides=" << SetIndexes(s.Overrides, 1)
            << " IgnoredChecks=" << SetIndexes(s.IgnoredChecks, IgnoredAdjustment::kFirst)
            << " IconName=" << Quote(s.IconName) << " BrowseNote=" << Quote(s.BrowseNote)
            << " FolderRegRoot=" << s.FolderRegRoot << " FolderRegKey=" << Quote(s.FolderRegKey)
            << " FolderRegValue=" << Quote(s.FolderRegValue) << " MarkerFile1=" << Quote(s.MarkerFile1)
            << " MarkerFile2=" << Quote(s.MarkerFile2) << " FolderSubPath=" << Quote(s.FolderSubPath)
            << " ProblemText=" << Quote(s.ProblemText) << " SituationText=" << Quote(s.SituationText)
            << " Reserved=" << s.Reserved1 << "," << s.Reserved2 << "," << s.Reserved3 << "," << s.Reserved4 << ","
            << s.Reserved5 << "," << s.Reserved6 << " AddAsNew=" << Flag(s.AddAsNew) << "\n";
    }
    for (int i = 1; i <= r.SafetyChecks.Count(); ++i) {
        const SafetyCheck& c = r.SafetyChecks[i];
        out << "SafetyCheck " << i << ": Name=" << Quote(c.Name) << " MatchFlags=" << FlagNames(c.MatchFlags, kCheckFlagNames)
            << " Percent=" << c.Percent << " IncludeSubfolders=" << Flag(c.IncludeSubfolders)
            << " FileNames=" << Parts(c.FileNames, c.FileNameCount) << " Locations=" << Parts(c.Locations, c.LocationCount)
            << " ContentStrings=" << Parts(c.ContentStrings, c.ContentCount) << " IconName=" << Quote(c.IconName)
            << " InfoText=" << Quote(c.InfoText) << " AddAsNew=" << Flag(c.AddAsNew) << "\n";
    }
}

// A reported folder is upper-cased and given a trailing backslash; the fallback is used exactly as
// written.
std::string SystemFolder(const std::optional<std::string>& folder, const char* fallback)
{
    return folder ? WithTrailingBackslash(ToUpper(*folder)) : std::string(fallback);
}

// Loads a pair of files the way the programs do, copied as "vlpro.dat" and "vlreg.dat" into a
// scratch program folder.
bool LoadPair(const fs::path& base, const std::optional<fs::path>& update, ScanRegistry& registry)
{
    // mkdtemp replaces the trailing XXXXXX in place, so pattern then holds the created folder's
    // name.
    std::string pattern = (fs::temp_directory_path() / "vlregc-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::cerr << "vlregc: cannot create a scratch folder\n";
        return false;
    }
    const fs::path scratch = pattern;
    // Removes the scratch folder on every return from here on, errors ignored.
    struct Cleanup {
        fs::path path;
        ~Cleanup()
        {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } cleanup{scratch};

    std::error_code ec;
    fs::copy_file(base, scratch / "vlpro.dat", ec);
    if (!ec) {
        // Without an update file, a vlreg.dat is written holding only a header and OverrideSlots
        // 9999, with no records.
        if (update) fs::copy_file(*update, scratch / "vlreg.dat", ec);
        else std::ofstream(scratch / "vlreg.dat", std::ios::binary) << RegistryFileHeader("20") << OverrideSlotsField(9999);
    }
    if (ec) {
        std::cerr << "vlregc: " << ec.message() << "\n";
        return false;
    }
    platform::Drives& drives = platform::Drives::Get();
    // The loader works with Windows-style paths, so the scratch folder must map to a drive.
    auto folder = drives.ToWindows(scratch.string());
    if (!folder) {
        std::cerr << "vlregc: the scratch folder " << scratch << " lies on no drive\n";
        return false;
    }
    Folders folders;
    folders.AppFolder = WithTrailingBackslash(*folder);
    // The system's temporary folder, as the programs use it: "%wintempdir%" shows as they see it.
    folders.TempFolder = SystemFolder(drives.TempPath(), folders.AppFolder.c_str());
    folders.WindowsFolder = SystemFolder(drives.WindowsDirectory(), "C:\\WINDOWS\\");
    folders.SystemFolder = SystemFolder(drives.SystemDirectory(), "C:\\WINDOWS\\SYSTEM\\");

    ConsoleMessages messages;
    ConsoleCrash crash;
    RegistryLoadHooks hooks{messages, crash, {}, {}, false};
    RegistryLoadResult result = LoadRegistry(registry, folders, hooks);
    // Counts as loaded only when the loader reports success and no message or fault was raised.
    return result == RegistryLoadResult::Loaded && messages.count == 0 && crash.count == 0;
}

// The registry is printed even when loading failed, and the exit code still reports the failure.
int Dump(const std::vector<std::string>& files)
{
    if (files.empty() || files.size() > 2) return Usage();
    ScanRegistry registry;
    std::optional<fs::path> update;
    if (files.size() == 2) update = files[1];
    bool loaded = LoadPair(files[0], update, registry);
    Print(registry, std::cout);
    return loaded ? 0 : 1;
}

// Writes both files only after both sources compile, then loads them back the way the programs
// would.
int Compile(const fs::path& out, const std::vector<std::string>& sources, const std::vector<fs::path>& search)
{
    if (sources.size() != 2) return Usage();
    tools::SourceFile base, update;
    try {
        tools::CompileSources(sources[0], sources[1], search, base, update);
    } catch (const std::exception& e) {
        std::cerr << "vlregc: " << e.what() << "\n";
        return 1;
    }
    std::error_code ec;
    fs::create_directories(out, ec);
    const std::pair<const char*, std::string> files[] = {{"vlpro.dat", tools::FileBytes(base, false)},
                                                         {"vlreg.dat", tools::FileBytes(update, true)}};
    for (const auto& [name, bytes] : files) {
        // trunc replaces a file left by an earlier run; flush is checked because it reports a
        // failed open or write.
        std::ofstream file(out / name, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file.flush()) {
            std::cerr << "vlregc: cannot write " << (out / name) << "\n";
            return 1;
        }
    }
    // Read back what was written, so a file the programs would refuse never ships.
    ScanRegistry check;
    if (!LoadPair(out / "vlpro.dat", out / "vlreg.dat", check)) {
        std::cerr << "vlregc: the written registry does not load\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // --dump is recognised only as the first argument. Otherwise --out and --search take the next
    // argument, the last --out wins, and a trailing option without a value or any other option
    // starting with "--" gives the usage text.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage();
    if (args[0] == "--dump") return Dump(std::vector<std::string>(args.begin() + 1, args.end()));
    std::optional<fs::path> out;
    std::vector<fs::path> search;
    std::vector<std::string> sources;
    for (size_t i = 0; i < args.size(); ++i) {
        if ((args[i] == "--out" || args[i] == "--search") && i + 1 < args.size()) {
            if (args[i] == "--out") out = args[++i];
            else search.push_back(args[++i]);
        } else if (args[i].rfind("--", 0) == 0) {
            return Usage();
        } else {
            sources.push_back(args[i]);
        }
    }
    if (!out) return Usage();
    return Compile(*out, sources, search);
}
