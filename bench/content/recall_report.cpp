// How much of a realistic home's waste the shipped definitions find: a Safe Search with the
// default Tag Wizard over the test home of tests/support/RealisticHome, beside the blunt rule
// "delete everything in ~/.cache and the Trash". Prints, per kind of waste, the share of bytes
// and files Delete-tagged, and per kind of valuable how many were found and Delete-tagged.
// Run by hand: recall_report [PROGRAM_FOLDER]   (default: the build's dist folder)

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/RealisticHome.h"
#include "support/TestHome.h"

namespace {

using namespace vl::test;

std::string Share(uint64_t part, uint64_t whole)
{
    char text[16];
    std::snprintf(text, sizeof text, "%5.1f %%", whole ? 100.0 * double(part) / double(whole) : 0.0);
    return text;
}

void PrintWaste(const HomeMeasurement& ours, const HomeMeasurement& blunt)
{
    std::printf("%-34s %10s %6s | %9s %9s | %9s %9s\n", "kind of waste", "MiB", "files", "bytes", "files", "bytes",
                "files");
    std::printf("%-34s %10s %6s | %19s | %19s\n", "", "", "", "Safe Search + wizard", "~/.cache + Trash");
    auto row = [&](const std::string& kind, const KindFigures& a, const KindFigures& b) {
        std::printf("%-34s %10.1f %6llu | %9s %9s | %9s %9s\n", kind.c_str(), double(a.bytes) / 1048576.0,
                    (unsigned long long)a.files, Share(a.deletedBytes, a.bytes).c_str(),
                    Share(a.deletedFiles, a.files).c_str(), Share(b.deletedBytes, b.bytes).c_str(),
                    Share(b.deletedFiles, b.files).c_str());
    };
    for (const auto& [kind, k] : ours.waste) row(kind, k, blunt.waste.at(kind));
    row("all waste", ours.Total(false), blunt.Total(false));
}

void PrintValuables(const HomeMeasurement& ours, const HomeMeasurement& blunt)
{
    std::printf("\n%-34s %6s | %6s %8s %8s | %8s\n", "kind of valuable", "files", "found", "tagged", "highest",
                "deleted");
    std::printf("%-34s %6s | %24s | %8s\n", "", "", "Safe Search + wizard", "blunt");
    auto row = [&](const std::string& kind, const KindFigures& a, const KindFigures& b) {
        std::printf("%-34s %6llu | %6llu %8llu %7d%% | %8llu\n", kind.c_str(), (unsigned long long)a.files,
                    (unsigned long long)a.found, (unsigned long long)a.deletedFiles, std::max(a.highestPercent, 0),
                    (unsigned long long)b.deletedFiles);
    };
    for (const auto& [kind, k] : ours.valuables) row(kind, k, blunt.valuables.at(kind));
    row("all valuables", ours.Total(true), blunt.Total(true));
}

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path program = argc > 1 ? std::filesystem::absolute(argv[1]) : DistFolder();
    TestHome home;
    const auto root = home.Root() / "drive";
    const std::vector<HomeFile> files = BuildRealisticHome(root);
    const HomeMeasurement ours = MeasureSafeSearch(root, program, files);
    const HomeMeasurement blunt = MeasureEmptyCacheAndTrash(files);
    std::printf("%zu files; scan registry of %s\n\n", files.size(), program.c_str());
    PrintWaste(ours, blunt);
    PrintValuables(ours, blunt);
    return 0;
}
