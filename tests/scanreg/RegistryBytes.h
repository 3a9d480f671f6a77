/*
 * Builds the bytes of registry files for reader tests. Every field is followed by a DEL byte. A
 * record is a 100-byte header holding type, name, add-as-new flag and body length, followed by the
 * body itself. End writes the type -1 header that closes a file. FileHead and UpdateHead give the
 * file prelude, and UpdateHead appends an override slot count. CategoryBody, ScanBytes and
 * CheckBody lay out body fields in a fixed order, with fixed placeholder values for fields the
 * tests do not vary.
 */
#pragma once
// Registry files written byte by byte, independent of the library's own writer, so a fault
// shared by reader and writer cannot hide.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace vl::test {

// The separator ends every field, including the last, so Fields({"a", "b"}) gives "a", DEL, "b",
// DEL.
inline constexpr char DEL = 127;

inline std::string Fields(std::initializer_list<std::string_view> fields)
{
    std::string out;
    for (std::string_view f : fields) {
        out += f;
        out += DEL;
    }
    return out;
}

// A 100-byte record header; the bytes after the last field are `padding`.
inline std::string Header(std::string_view type, std::string_view name, std::string_view addAsNew,
                          std::string_view length, char padding = ' ')
{
    // resize pads a short header to 100 bytes with `padding` and would cut off a longer one.
    std::string h = "#RH#" + Fields({type, name, addAsNew, length});
    h.resize(100, padding);
    return h;
}

inline std::string Record(int type, std::string_view name, std::string_view body, bool addAsNew = false)
{
    // The length field is body.size() in decimal, and the add-as-new field is "1" or empty.
    return Header(std::to_string(type), name, addAsNew ? "1" : "", std::to_string(body.size())) + std::string(body);
}

inline std::string End()
{
    return Header("-1", "", "", "0");
}

inline std::string FileHead(std::string_view version = "20")
{
    return "\x01\x02\x03\x04VLREG" + std::string(version) + "\x1a";
}

inline std::string UpdateHead(std::string_view overrideSlots = "   20", std::string_view version = "21")
{
    // The slot count follows the head with no separator, as a five-character field by default.
    return FileHead(version) + std::string(overrideSlots);
}

inline std::string CategoryBody(std::string_view icon = "", std::string_view selected = "1")
{
    return Fields({icon, "Description", "Details", selected});
}

// A scan body with every field; flags are written as "1" (set) or "" (clear).
struct ScanBytes {
    std::string browse;
    std::string category = "1";
    std::string includeSubfolders;
    std::string names = "*.tmp";
    std::string size = "0";
    std::string locations;
    std::string icon;
    std::string match = "0000000000";   // '1' sets MatchFlags(i)
    std::string selected = "1";
    std::string percent = "80";
    std::string overrideCount = "0";
    std::vector<std::string> overrides;   // Overrides(1..n) as written
    std::vector<int> ignored;             // IgnoredChecks indexes set, -5 .. 255

    // overrideCount is written as given, independent of how many overrides follow, so a test can
    // make the two disagree.
    std::string Body() const
    {
        std::string b = Fields({browse, category, "0", includeSubfolders, names, size, "", "0", "", "", "",
                                locations, "", "0", "", icon, "Problem", "Situation", "0", "0", overrideCount});
        for (const std::string& o : overrides) b += Fields({o});
        // One field per character, so the length of `match` sets how many match flags are written
        // (10 by default).
        for (char c : match) b += Fields({c == '1' ? "1" : ""});
        b += Fields({selected, percent, "0"});
        // 261 flag fields, one for each index from -5 to 255 in ascending order, each set if the
        // index appears in `ignored`.
        for (int k = -5; k <= 255; ++k) {
            bool set = false;
            for (int i : ignored) set = set || i == k;
            b += Fields({set ? "1" : ""});
        }
        return b + Fields({"0", "0", "0"});
    }
};

inline std::string CheckBody(std::string_view locations, std::string_view match = "00000",
                             std::string_view includeSubfolders = "", std::string_view names = "",
                             std::string_view contents = "", std::string_view percent = "-10")
{
    std::string b = Fields({"Info", includeSubfolders, names, locations, "", contents, percent});
    // As in ScanBytes, each character of `match` gives one flag field, 5 by default.
    for (char c : match) b += Fields({c == '1' ? "1" : ""});
    return b;
}

} // namespace vl::test
