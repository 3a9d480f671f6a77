/*
 * Compiles each registry scan once into a Compiled record of flags, upper-cased names and
 * locations, so that matching a file reads only plain data. SetFolder narrows the scans to
 * candidates_ for one folder, running the location and build output checks once per folder.
 * FirstClaim tries a file against those candidates in registry order: name, then size, then
 * content, reading through FileUnderTest only when a scan gets that far. SetFolder must come
 * before FirstClaim, since candidates_ starts empty.
 */
#include "scan/FileFilter.h"

#include "scanreg/MatchPatterns.h"
#include "scanreg/ScanRegistry.h"

namespace vl::scan {

FileFilter::FileFilter(const ScanRegistry& registry)
{
    const int count = registry.Scans.Count();
    scans_.reserve(size_t(count));
    // Scans are numbered from 1, so scans_[i] holds scan i + 1, the number FirstClaim returns and
    // IsActive converts back.
    for (int s = 1; s <= count; ++s) {
        const ScanDef& def = registry.Scans[s];
        Compiled c;
        c.active = def.Active;
        c.location = def.Has(ScanMatch::MatchLocation) || def.Has(ScanMatch::MatchUserFolder);
        c.includeSubfolders = def.IncludeSubfolders;
        // A scan has at most one name test and one size test: the first flag in this order wins,
        // so a scan with both MatchName and MatchExtension tests whole names only.
        if (def.Has(ScanMatch::MatchName)) c.name = NameTest::Equal;
        else if (def.Has(ScanMatch::MatchExtension)) c.name = NameTest::Extension;
        else if (def.Has(ScanMatch::MatchNamePrefix)) c.name = NameTest::Prefix;
        else if (def.Has(ScanMatch::MatchNameContains)) c.name = NameTest::Contains;
        if (def.Has(ScanMatch::MatchSizeEqual)) c.size = SizeTest::Equal;
        else if (def.Has(ScanMatch::MatchSizeAbove)) c.size = SizeTest::Above;
        else if (def.Has(ScanMatch::MatchSizeBelow)) c.size = SizeTest::Below;
        c.content = def.Has(ScanMatch::MatchContent);
        // A scan with no test at all never becomes a candidate.
        c.anyTest = c.location || c.name != NameTest::None || c.size != SizeTest::None || c.content;
        c.sizeValue = def.SizeValue;
        // Position 1 is the first byte; a position below it reads from the start.
        c.contentOffset = def.ContentOffset > 1 ? uint64_t(def.ContentOffset - 1) : 0;
        c.signature = def.ContentSignature;
        if (NamesBuildOutput(def)) c.buildOutput = &def;
        if (c.location)
            for (size_t k = 1; k < def.ScanLocations.size(); ++k) {
                c.locations.push_back(def.ScanLocations[k]);
                c.locationGlobs = c.locationGlobs || HasWildcard(def.ScanLocations[k]);
            }
        // Names run from 1 to NameCount, clipped to the vector; wildcards count only for the
        // equality test, and the other tests compare text as it is.
        if (c.name != NameTest::None)
            for (int k = 1; k <= def.NameCount && size_t(k) < def.Names.size(); ++k) {
                c.names.push_back(def.Names[size_t(k)]);
                c.nameGlobs = c.nameGlobs || (c.name == NameTest::Equal && HasWildcard(def.Names[size_t(k)]));
            }
        scans_.push_back(std::move(c));
    }
    candidates_.reserve(scans_.size());
    // A claim by an inactive scan records nothing, so the scans after the last active one are
    // never tried: whether they would claim a file or not, it goes unrecorded.
    for (size_t i = scans_.size(); i-- > 0 && !scans_[i].active;) scans_[i].anyTest = false;
    // Only scans that will still be tried decide whether unnamed files need their sizes.
    for (const Compiled& c : scans_)
        readsUnnamedSizes_ = readsUnnamedSizes_ || (c.anyTest && c.name == NameTest::None && c.size != SizeTest::None);
}

void FileFilter::SetFolder(std::string_view upperFolder, std::string_view hostFolder)
{
    // Cleared first so that no candidate carries over from the previous folder.
    candidates_.clear();
    for (size_t i = 0; i < scans_.size(); ++i) {
        const Compiled& c = scans_[i];
        if (!c.anyTest) continue;
        // Scans without a location test pass every folder.
        bool pass = !c.location;
        for (size_t k = 0; !pass && k < c.locations.size(); ++k) {
            const std::string& location = c.locations[k];
            // string_view equality and starts_with compare the lengths first.
            pass = c.locationGlobs ? LocationMatches(upperFolder, location, c.includeSubfolders)
                   : c.includeSubfolders ? upperFolder.starts_with(location)
                                         : upperFolder == location;
        }
        // A folder named like build output is it only when its project file confirms it.
        if (pass && c.buildOutput) pass = !hostFolder.empty() && markers_.RootOf(*c.buildOutput, upperFolder, hostFolder);
        // A build output scan reaches this point only with a non-empty host folder and a root that
        // markers_ confirmed, and its cache looks each host folder up once.
        if (pass) candidates_.push_back(uint16_t(i));
    }
}

std::string_view FileFilter::ExtensionOf(std::string_view name)
{
    // The last dot counts: "A.TAR.GZ" gives "GZ", "README" gives empty, ".PROFILE" gives
    // "PROFILE".
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {};
    return name.substr(dot + 1);
}

bool FileFilter::NamePasses(const Compiled& scan, std::string_view upperName, std::string_view extension) const
{
    switch (scan.name) {
    case NameTest::Equal:
        // When any name holds a wildcard, every name is matched with NameMatches; otherwise plain
        // equality is enough.
        if (scan.nameGlobs) {
            for (const std::string& n : scan.names)
                if (NameMatches(upperName, n)) return true;
            return false;
        }
        for (const std::string& n : scan.names)
            if (upperName == n) return true;
        return false;
    case NameTest::Extension:
        // The extension carries no dot, so a name "TMP" can match it and ".TMP" never does.
        for (const std::string& n : scan.names)
            if (extension == n) return true;
        return false;
    case NameTest::Prefix:
        for (const std::string& n : scan.names)
            if (upperName.starts_with(n)) return true;
        return false;
    case NameTest::Contains:
        for (const std::string& n : scan.names)
            if (upperName.find(n) != std::string_view::npos) return true;
        return false;
    case NameTest::None: break;
    }
    // NameTest::None passes, though FirstClaim calls this only for scans with a name test.
    return true;
}

int FileFilter::FirstClaim(std::string_view upperName, FileUnderTest& file) const
{
    // Taken once per file and shared by all candidates.
    const std::string_view extension = ExtensionOf(upperName);
    for (const uint16_t i : candidates_) {
        const Compiled& c = scans_[i];
        if (c.name != NameTest::None && !NamePasses(c, upperName, extension)) continue;
        int64_t size = 0;
        // Each scan with a size test asks the file for its size; a size that cannot be read ends
        // the search with kSizeUnreadable, even when a later scan would need no size.
        if (c.size != SizeTest::None) {
            const std::optional<int64_t> read = file.Size();
            if (!read) return kSizeUnreadable;
            size = *read;
        }
        // Above and Below are strict: with sizeValue 100, a 100-byte file fails both and passes
        // only Equal.
        switch (c.size) {
        case SizeTest::Equal:
            if (size != c.sizeValue) continue;
            break;
        case SizeTest::Above:
            if (size <= c.sizeValue) continue;
            break;
        case SizeTest::Below:
            if (size >= c.sizeValue) continue;
            break;
        case SizeTest::None: break;
        }
        if (c.content) {
            // A file that cannot be read, or is too short, does not hold the signature.
            const std::optional<std::string> bytes = file.Read(c.contentOffset, c.signature.size());
            // A short read returns fewer bytes, which then differ from the signature.
            if (!bytes || *bytes != c.signature) continue;
        }
        // The candidate's index plus one is the scan's number.
        return int(i + 1);
    }
    return 0;
}

} // namespace vl::scan
