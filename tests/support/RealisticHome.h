#pragma once
// A home folder as people have it, built by code: browsers and Electron applications, Flatpak
// and snap applications, games, IDEs, several tool chains, git projects, documents, photos,
// mail and keys, with the waste they leave beside what the user values: real git work trees
// whose build output git ignores or tracks, a project being worked on this week, and a Trash
// whose records date some files past the 30 days' grace and some within it. Hard cases sit among
// them: "*.tmp", "*.bak", "*~", "*.log" and "core" files that are the user's own, in documents,
// git projects and configuration, and applications that keep history in ~/.cache.
//
// Sizes are those of a used home (a browser cache of hundreds of megabytes, a heap dump of
// gigabytes); large files are sparse, so the home takes little disk. The drive root holds
// "home" (the HOME of a TestHome), "tmp" and "var/tmp".

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vl::test {

struct HomeFile {
    std::string path;    // below the drive root, "/"-separated
    uint64_t bytes = 0;
    std::string kind;    // the kind of waste, or of valuable
    bool valuable = false;
};

// Writes the home below `root` and returns its files.
std::vector<HomeFile> BuildRealisticHome(const std::filesystem::path& root);

// What a clean-up did to the files of one kind.
struct KindFigures {
    uint64_t bytes = 0, files = 0;                 // all files of the kind
    uint64_t deletedBytes = 0, deletedFiles = 0;   // Delete-tagged (or deleted by the blunt rule)
    uint64_t found = 0;                            // listed in the report at all
    int highestPercent = -1;                       // of the kind's files that were listed
};

struct HomeMeasurement {
    std::map<std::string, KindFigures> waste, valuables;
    KindFigures Total(bool valuable) const;
};

// A Safe Search of the home mapped as drive C: with the shipped scan registry of
// `programFolder` ("vlpro.dat", "vlreg.dat"), then the Tag Wizard with its defaults.
// `appRoot` is a folder outside the home for the program folder's copy.
HomeMeasurement MeasureSafeSearch(const std::filesystem::path& root, const std::filesystem::path& programFolder,
                                  const std::vector<HomeFile>& files);

// "Delete everything in ~/.cache and the Trash".
HomeMeasurement MeasureEmptyCacheAndTrash(const std::vector<HomeFile>& files);

} // namespace vl::test
