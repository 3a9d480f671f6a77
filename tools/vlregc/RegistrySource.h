#pragma once
// The readable source of a scan registry file: TOML with one table per record,
// [[icon]], [[category]], [[scan]] and [[safety_check]], whose keys are the field names of
// the model (Name, IconName, LocationList, MatchFlags, ...). See data/registry/vlpro.toml.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "scanreg/ScanRegistry.h"

namespace vl::tools {

class SourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SourceRecord {
    int type = 0;   // RecordType
    std::string name;
    bool addAsNew = false;
    std::string body;   // the record body as written to the file
};

struct SourceFile {
    std::string version = "20";
    int overrideSlots = -1;   // update file only; -1: as many as there are scans
    std::vector<SourceRecord> records;
};

// Reads both sources, resolving names (category of a scan, scans it overrides, checks it
// ignores) to their indexes in load order after merging, as the loader will see them.
// Icon files are looked up beside the source and then in each search folder.
void CompileSources(const std::filesystem::path& base, const std::filesystem::path& update,
                    const std::vector<std::filesystem::path>& searchFolders, SourceFile& baseOut,
                    SourceFile& updateOut);

// The bytes of "vlpro.dat" (update false) or "vlreg.dat".
std::string FileBytes(const SourceFile& source, bool update);

} // namespace vl::tools
