/*
 * Turns the two TOML registry sources into the record bodies that FileBytes lays out as registry
 * files. CompileSources parses both files and checks their top-level and field keys. A first walk
 * over every record builds one NameIndex per table in merged load order. A second walk turns each
 * record into a SourceRecord through IconData, ScanBodyOf, CategoryBodyOf or CheckBodyOf,
 * resolving name references against those indexes. RecordReader wraps one record table and turns
 * each type mismatch, range breach or unknown name into a SourceError carrying file and line; both
 * walks use ForEachRecord, so they see records in the same order.
 */
#include "RegistrySource.h"

#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include <toml++/toml.h>

#include "scanreg/RegistryFile.h"
#include "scanreg/RegistryLoader.h"

namespace vl::tools {
namespace {

namespace fs = std::filesystem;

const char* const kTables[] = {"icon", "scan", "category", "safety_check"};   // indexed by RecordType

// Maps the flag names accepted in a scan's MatchFlags array to the positions set in
// ScanDef::MatchFlags; a name not listed here fails the record.
const std::map<std::string, int> kScanFlags = {
    {"MatchLocation", ScanMatch::MatchLocation},         {"MatchUserFolder", ScanMatch::MatchUserFolder},
    {"MatchName", ScanMatch::MatchName},                 {"MatchExtension", ScanMatch::MatchExtension},
    {"MatchNamePrefix", ScanMatch::MatchNamePrefix},     {"MatchNameContains", ScanMatch::MatchNameContains},
    {"MatchSizeAbove", ScanMatch::MatchSizeAbove},       {"MatchSizeBelow", ScanMatch::MatchSizeBelow},
    {"MatchSizeEqual", ScanMatch::MatchSizeEqual},       {"MatchContent", ScanMatch::MatchContent},
};
// Same role for safety checks: names accepted in MatchFlags map to positions in
// SafetyCheck::MatchFlags.
const std::map<std::string, int> kCheckFlags = {
    {"MatchExtension", CheckMatch::MatchExtension},
    {"MatchName", CheckMatch::MatchName},
    {"MatchLocation", CheckMatch::MatchLocation},
    {"MatchLocationContains", CheckMatch::MatchLocationContains},
    {"MatchContent", CheckMatch::MatchContent},
};
// Names that IgnoredChecks accepts in place of a safety check reference; each maps to a fixed
// index in the IgnoredChecks flag list.
const std::map<std::string, int> kAdjustments = {
    {"ReadOnly", IgnoredAdjustment::ReadOnly},
    {"System", IgnoredAdjustment::System},
    {"Hidden", IgnoredAdjustment::Hidden},
    {"WorkTree", IgnoredAdjustment::WorkTree},
};
// The predefined registry root keys written as signed 32-bit numbers; the first is spelled
// -2147483647 - 1 because 2147483648 is not an int literal.
const std::map<std::string, int64_t> kRoots = {
    {"HKEY_CLASSES_ROOT", -2147483647 - 1}, {"HKEY_CURRENT_USER", -2147483647},
    {"HKEY_LOCAL_MACHINE", -2147483646},    {"HKEY_USERS", -2147483645},
};

// Allowed field names per record type, in the same RecordType order as kTables; any other key in a
// record fails in the first pass of CompileSources. Both UntouchedDays and Reserved4 are listed,
// and ScanBodyOf refuses a record that gives both.
const std::set<std::string> kKeys[] = {
    {"Name", "AddAsNew", "File"},
    {"Name", "AddAsNew", "BrowseNote", "Category", "CategoryIndex", "Reserved1", "IncludeSubfolders", "NameList",
     "SizeValue", "FolderRegKey", "FolderRegRoot", "FolderRegValue", "MarkerFile1", "MarkerFile2", "LocationList",
     "FolderSubPath", "ContentOffset", "ContentSignature", "IconName", "ProblemText", "SituationText", "Reserved2",
     "Reserved3", "Overrides", "MatchFlags", "Selected", "SafetyPercent", "IgnoredChecks", "Reserved4", "UntouchedDays", "Reserved5",
     "Reserved6"},
    {"Name", "AddAsNew", "IconName", "Description", "Details", "Selected"},
    {"Name", "AddAsNew", "InfoText", "IncludeSubfolders", "FileNameList", "LocationList", "IconName", "ContentList",
     "Percent", "MatchFlags"},
};

// Merged indexes of the names of one table, in load order.
struct NameIndex {
    // Names in the order they received indexes, duplicates included when added as new.
    std::vector<std::string> names;   // position + 1 = index
    // Name to the index of its first occurrence; emplace never overwrites, so later duplicates
    // keep resolving to the earliest record.
    std::map<std::string, int> first;

    // A record not added as new whose name is already known merges into that record and takes no
    // index. For example Add("A", false), Add("B", false), Add("A", true) gives names A, B, A with
    // A resolving to 1 and B to 2, and a further Add("A", false) changes nothing.
    void Add(const std::string& name, bool addAsNew)
    {
        if (!addAsNew && first.count(name)) return;
        names.push_back(name);
        first.emplace(name, static_cast<int>(names.size()));
    }
};

// Typed access to one record table, where an absent key yields a fallback and a present key of the
// wrong type fails. It holds a reference to the table, so the parsed document must outlive it.
class RecordReader {
public:
    RecordReader(const toml::table& table, const fs::path& file) : table_(table), file_(file) {}

    // Formats the position for error messages as file:line, the line being where the record's
    // table starts.
    std::string Where() const
    {
        std::ostringstream out;
        out << file_.string() << ":" << table_.source().begin.line;
        return out.str();
    }
    [[noreturn]] void Fail(const std::string& what) const { throw SourceError(Where() + ": " + what); }

    // Absent key gives an empty text; a present key that is not a string fails instead of
    // converting.
    std::string Text(const char* key) const
    {
        const toml::node* node = table_.get(key);
        if (!node) return {};
        if (auto s = node->value<std::string>()) return *s;
        Fail(std::string(key) + " must be a text");
    }
    // A "|"-separated list, written as one text or as an array of texts.
    std::string List(const char* key) const
    {
        const toml::node* node = table_.get(key);
        if (!node || node->is_string()) return Text(key);
        const toml::array* array = node->as_array();
        if (!array) Fail(std::string(key) + " must be a text or an array of texts");
        std::string joined;
        for (const toml::node& part : *array) {
            auto s = part.value<std::string>();
            if (!s) Fail(std::string(key) + " must hold texts only");
            if (!joined.empty() || &part != &(*array)[0]) joined += '|';
            joined += *s;
        }
        return joined;
    }
    // Only a TOML boolean is accepted; an absent key returns fallback.
    bool Flag(const char* key, bool fallback = false) const
    {
        const toml::node* node = table_.get(key);
        if (!node) return fallback;
        if (auto b = node->value<bool>()) return *b;
        Fail(std::string(key) + " must be true or false");
    }
    // The fallback is returned as given when the key is absent and is not checked against min and
    // max; a present value outside [min, max] or not an integer fails.
    int64_t Number(const char* key, int64_t min, int64_t max, int64_t fallback = 0) const
    {
        const toml::node* node = table_.get(key);
        if (!node) return fallback;
        auto v = node->value<int64_t>();
        if (!v || *v < min || *v > max) Fail(std::string(key) + " must be a whole number from " + std::to_string(min) +
                                              " to " + std::to_string(max));
        return *v;
    }
    // Returns nullptr when absent so callers can skip the loop; a present non-array fails.
    const toml::array* Array(const char* key) const
    {
        const toml::node* node = table_.get(key);
        if (!node) return nullptr;
        if (!node->is_array()) Fail(std::string(key) + " must be an array");
        return node->as_array();
    }
    const toml::table& Table() const { return table_; }

private:
    const toml::table& table_;
    fs::path file_;
};

// Bounds for fields the model stores as 16- and 32-bit integers, passed to Number so the later
// narrowing casts cannot wrap.
constexpr int64_t kMin16 = std::numeric_limits<int16_t>::min(), kMax16 = std::numeric_limits<int16_t>::max();
constexpr int64_t kMin32 = std::numeric_limits<int32_t>::min(), kMax32 = std::numeric_limits<int32_t>::max();

// An index given as a number or as the name of a record of the table.
int Reference(const RecordReader& r, const toml::node& node, const NameIndex& index, const char* what)
{
    if (auto n = node.value<int64_t>()) return static_cast<int>(*n);
    if (auto s = node.value<std::string>()) {
        auto found = index.first.find(*s);
        if (found == index.first.end()) r.Fail(std::string("no ") + what + " named \"" + *s + "\"");
        return found->second;
    }
    r.Fail(std::string(what) + " references are names or numbers");
}

struct Parsed {
    fs::path path;
    toml::table root;
};

// Converts a TOML parse error into a SourceError of the form file:line: description, the one error
// type CompileSources raises.
Parsed ParseFile(const fs::path& path)
{
    try {
        return Parsed{path, toml::parse_file(path.string())};
    } catch (const toml::parse_error& e) {
        std::ostringstream out;
        out << path.string() << ":" << e.source().begin.line << ": " << e.description();
        throw SourceError(out.str());
    }
}

// Tries the file beside the source first and then each search folder in the order given; the first
// candidate that opens supplies the raw bytes.
std::string IconData(const RecordReader& r, const fs::path& sourceFolder, const std::vector<fs::path>& search)
{
    std::string file = r.Text("File");
    if (file.empty()) r.Fail("an icon needs File");
    std::vector<fs::path> candidates{sourceFolder / file};
    for (const fs::path& folder : search) candidates.push_back(folder / file);
    for (const fs::path& candidate : candidates) {
        std::ifstream in(candidate, std::ios::binary);
        if (!in) continue;
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    r.Fail("icon file \"" + file + "\" not found");
}

// Reads every scan field into a ScanDef and serializes it with ScanBody. Category and scan
// references resolve through indexes, which must already hold the merged names of both files.
std::string ScanBodyOf(const RecordReader& r, const NameIndex indexes[4])
{
    ScanDef s;
    s.BrowseNote = r.Text("BrowseNote");
    // A Category name takes precedence; CategoryIndex is read only when Category is absent.
    if (const toml::node* category = r.Table().get("Category"))
        s.CategoryIndex = static_cast<int16_t>(Reference(r, *category, indexes[RecordCategory], "category"));
    else
        s.CategoryIndex = static_cast<int16_t>(r.Number("CategoryIndex", kMin16, kMax16));
    s.Reserved1 = static_cast<int16_t>(r.Number("Reserved1", kMin16, kMax16));
    s.IncludeSubfolders = r.Flag("IncludeSubfolders");
    s.NameList = r.List("NameList");
    s.SizeValue = static_cast<int32_t>(r.Number("SizeValue", kMin32, kMax32));
    s.FolderRegKey = r.Text("FolderRegKey");
    // FolderRegRoot may be a root key name from kRoots or a raw number; a text that names no root
    // fails.
    if (auto root = r.Table().get("FolderRegRoot"); root && root->is_string()) {
        auto found = kRoots.find(*root->value<std::string>());
        if (found == kRoots.end()) r.Fail("FolderRegRoot names no root key");
        s.FolderRegRoot = static_cast<int32_t>(found->second);
    } else {
        s.FolderRegRoot = static_cast<int32_t>(r.Number("FolderRegRoot", kMin32, kMax32));
    }
    s.FolderRegValue = r.Text("FolderRegValue");
    s.MarkerFile1 = r.Text("MarkerFile1");
    s.MarkerFile2 = r.Text("MarkerFile2");
    s.LocationList = r.List("LocationList");
    s.FolderSubPath = r.Text("FolderSubPath");
    s.ContentOffset = static_cast<int32_t>(r.Number("ContentOffset", kMin32, kMax32));
    s.ContentSignature = r.Text("ContentSignature");
    s.IconName = r.Text("IconName");
    s.ProblemText = r.Text("ProblemText");
    s.SituationText = r.Text("SituationText");
    s.Reserved2 = static_cast<int16_t>(r.Number("Reserved2", kMin16, kMax16));
    s.Reserved3 = static_cast<int16_t>(r.Number("Reserved3", kMin16, kMax16));
    // Overrides accept scan indexes 1 to kMax16, given by name or number.
    s.Overrides = FlagList(0, kMax16);
    if (const toml::array* overrides = r.Array("Overrides"))
        for (const toml::node& node : *overrides) {
            int k = Reference(r, node, indexes[RecordScan], "scan");
            if (k < 1 || k > kMax16) r.Fail("Overrides index out of range");
            s.Overrides.Set(k, true);
        }
    if (const toml::array* flags = r.Array("MatchFlags"))
        for (const toml::node& node : *flags) {
            // A non-text entry becomes "", which no flag maps to, so it fails as an unknown flag.
            auto found = kScanFlags.find(node.value<std::string>().value_or(""));
            if (found == kScanFlags.end()) r.Fail("unknown scan match flag");
            s.MatchFlags[found->second] = true;
        }
    s.Selected = r.Flag("Selected");
    s.SafetyPercent = static_cast<int16_t>(r.Number("SafetyPercent", 0, 100));
    if (const toml::array* ignored = r.Array("IgnoredChecks"))
        for (const toml::node& node : *ignored) {
            // An adjustment name wins over a safety check of the same name; any other entry
            // resolves as a safety check reference, and either result must lie within
            // IgnoredAdjustment::kFirst..kLast.
            auto adjustment = kAdjustments.find(node.value<std::string>().value_or(""));
            int k = adjustment != kAdjustments.end() ? adjustment->second
                                                     : Reference(r, node, indexes[RecordSafetyCheck], "safety check");
            if (k < IgnoredAdjustment::kFirst || k > IgnoredAdjustment::kLast) r.Fail("IgnoredChecks index out of range");
            s.IgnoredChecks.Set(k, true);
        }
    // The field the model keeps as Reserved4, named for what the safety evaluation makes of it.
    if (r.Table().contains("UntouchedDays") && r.Table().contains("Reserved4"))
        r.Fail("UntouchedDays and Reserved4 are one field");
    // UntouchedDays is range-checked to 0..3650, while Reserved4 accepts any 16-bit value.
    s.Reserved4 = r.Table().contains("UntouchedDays")
                      ? static_cast<int16_t>(r.Number("UntouchedDays", 0, 3650))
                      : static_cast<int16_t>(r.Number("Reserved4", kMin16, kMax16));
    s.Reserved5 = static_cast<int16_t>(r.Number("Reserved5", kMin16, kMax16));
    s.Reserved6 = static_cast<int16_t>(r.Number("Reserved6", kMin16, kMax16));
    return ScanBody(s);
}

// Serializes a safety check with SafetyCheckBody; it references no other records, so it needs no
// index.
std::string CheckBodyOf(const RecordReader& r)
{
    SafetyCheck c;
    c.InfoText = r.Text("InfoText");
    c.IncludeSubfolders = r.Flag("IncludeSubfolders");
    c.FileNameList = r.List("FileNameList");
    c.LocationList = r.List("LocationList");
    c.IconName = r.Text("IconName");
    c.ContentList = r.List("ContentList");
    c.Percent = static_cast<int16_t>(r.Number("Percent", kMin16, kMax16));
    if (const toml::array* flags = r.Array("MatchFlags"))
        for (const toml::node& node : *flags) {
            auto found = kCheckFlags.find(node.value<std::string>().value_or(""));
            if (found == kCheckFlags.end()) r.Fail("unknown safety check match flag");
            c.MatchFlags[found->second] = true;
        }
    return SafetyCheckBody(c);
}

// Serializes a category with CategoryBody; only these four fields are read besides the Name and
// AddAsNew that kKeys also allows.
std::string CategoryBodyOf(const RecordReader& r)
{
    Category c;
    c.IconName = r.Text("IconName");
    c.Description = r.Text("Description");
    c.Details = r.Text("Details");
    c.Selected = r.Flag("Selected");
    return CategoryBody(c);
}

template <class Visit>
void ForEachRecord(const Parsed& parsed, Visit visit)
{
    // Tables are visited in a fixed order, icon, category, safety check, scan, whatever order they
    // take in the file, while records of one table keep their file order. FileBytes writes records
    // in this order.
    for (int type : {RecordIcon, RecordCategory, RecordSafetyCheck, RecordScan}) {
        const toml::node* node = parsed.root.get(kTables[type]);
        if (!node) continue;
        const toml::array* array = node->as_array();
        if (!array) throw SourceError(parsed.path.string() + ": " + kTables[type] + " must be an array of tables");
        for (const toml::node& item : *array) {
            const toml::table* table = item.as_table();
            if (!table) throw SourceError(parsed.path.string() + ": " + kTables[type] + " entries must be tables");
            visit(type, RecordReader(*table, parsed.path));
        }
    }
}

// Allows version and the four record tables in either file, and OverrideSlots only in the update
// file.
void CheckTopLevel(const Parsed& parsed, bool update)
{
    for (const auto& [key, value] : parsed.root) {
        std::string k(key.str());
        bool known = k == "version" || (update && k == "OverrideSlots");
        for (const char* table : kTables) known = known || k == table;
        if (!known) throw SourceError(parsed.path.string() + ": unknown key \"" + k + "\"");
    }
}

} // namespace

void CompileSources(const fs::path& base, const fs::path& update, const std::vector<fs::path>& searchFolders,
                    SourceFile& baseOut, SourceFile& updateOut)
{
    // Both files are parsed before any is checked, so a syntax error in either stops compilation
    // before output is touched.
    const Parsed parsed[2] = {ParseFile(base), ParseFile(update)};
    CheckTopLevel(parsed[0], false);
    CheckTopLevel(parsed[1], true);

    // First the names as the loader will merge them, so references can be resolved.
    NameIndex indexes[4];
    // Base before update, matching the order in which the merged indexes are to be assigned.
    for (const Parsed& p : parsed)
        ForEachRecord(p, [&](int type, const RecordReader& r) {
            for (const auto& [key, value] : r.Table())
                if (!kKeys[type].count(std::string(key.str())))
                    r.Fail("unknown field \"" + std::string(key.str()) + "\" in " + kTables[type]);
            std::string name = r.Text("Name");
            if (name.empty()) r.Fail("every record needs a Name");
            // Retired scan names are kept out of the index, so they take no index and cannot be
            // referenced. The second pass still writes their records.
            if (type == RecordScan && IsRetiredScanName(name)) return;
            indexes[type].Add(name, r.Flag("AddAsNew"));
        });

    SourceFile* outs[2] = {&baseOut, &updateOut};
    for (int f = 0; f < 2; ++f) {
        SourceFile& out = *outs[f];
        // Resets the output so nothing from an earlier call survives, including the version
        // default of "20".
        out = SourceFile{};
        if (const toml::node* version = parsed[f].root.get("version")) {
            auto text = version->value<std::string>();
            if (!text || text->size() != 2) throw SourceError(parsed[f].path.string() + ": version must be two characters");
            out.version = *text;
        }
        if (const toml::node* slotNode = parsed[f].root.get("OverrideSlots")) {
            auto v = slotNode->value<int64_t>();
            // Range 0 to kMax16, the range the Overrides flag list uses.
            if (!v || *v < 0 || *v > kMax16) throw SourceError(parsed[f].path.string() + ": OverrideSlots out of range");
            out.overrideSlots = static_cast<int>(*v);
        }
        const fs::path folder = parsed[f].path.parent_path();
        // Icon files resolve relative to the folder of the source that names them.
        ForEachRecord(parsed[f], [&](int type, const RecordReader& r) {
            SourceRecord record{type, r.Text("Name"), r.Flag("AddAsNew"), {}};
            switch (type) {
            case RecordIcon: record.body = IconData(r, folder, searchFolders); break;
            case RecordScan: record.body = ScanBodyOf(r, indexes); break;
            case RecordCategory: record.body = CategoryBodyOf(r); break;
            default: record.body = CheckBodyOf(r); break;
            }
            out.records.push_back(std::move(record));
        });
    }
    // Counts merged scan indexes, retired names excluded.
    const int scans = static_cast<int>(indexes[RecordScan].names.size());
    // An update without OverrideSlots gets one slot per scan, at least one: 12 scans give 12, none
    // gives 1.
    if (updateOut.overrideSlots < 0) updateOut.overrideSlots = std::max(scans, 1);
    if (updateOut.overrideSlots < scans)
        throw SourceError(update.string() + ": OverrideSlots " + std::to_string(updateOut.overrideSlots) +
                          " is below the number of scans, " + std::to_string(scans));
    // Overrides are written up to their last set index; none may lie beyond OverrideSlots.
    for (const SourceFile* out : outs)
        for (const SourceRecord& record : out->records)
            if (record.type == RecordScan) {
                // Skips the first twenty text fields of the scan body and compares the 16-bit
                // number that follows with OverrideSlots.
                FieldReader fields(record.body);
                for (int i = 0; i < 20; ++i) fields.Text();
                if (fields.Number16() > updateOut.overrideSlots)
                    throw SourceError("scan \"" + record.name + "\" overrides a scan beyond OverrideSlots");
            }
}

// Lays out the header, then the OverrideSlots field for the update file only, then each record as
// a header carrying the body size followed by the body, then the end marker.
std::string FileBytes(const SourceFile& source, bool update)
{
    std::string bytes = RegistryFileHeader(source.version);
    if (update) bytes += OverrideSlotsField(source.overrideSlots);
    for (const SourceRecord& record : source.records)
        bytes += RecordHeaderBytes(record.type, record.name, record.addAsNew, record.body.size()) + record.body;
    return bytes + EndRecord();
}

} // namespace vl::tools
