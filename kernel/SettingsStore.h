#pragma once
// The per-user settings store: values are texts addressed by application, section and key
// (keys ignore ASCII case). It lives in $XDG_CONFIG_HOME/velmora/settings and is rewritten
// whole through a new file renamed over the old one, so a crash never leaves it half written.
// A store that exists but cannot be read reads as empty (every key takes its default) and is
// never written: a write would replace every setting it holds, the drive map's neighbours
// included, by the few being saved.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vl {

class SettingsStore {
public:
    // The store of the current user (path from the environment at construction).
    SettingsStore();
    explicit SettingsStore(std::string hostPath);

    std::optional<std::string> Get(std::string_view application, std::string_view section, std::string_view key) const;
    std::string Get(std::string_view application, std::string_view section, std::string_view key,
                    std::string_view fallback) const;
    // Writes one value; false (with the reason) when the store could not be written.
    bool Set(std::string_view application, std::string_view section, std::string_view key, std::string_view value,
             std::string* error = nullptr);
    // Writes many values of one section with one rewrite of the file.
    bool SetMany(std::string_view application, std::string_view section,
                 const std::vector<std::pair<std::string, std::string>>& values, std::string* error = nullptr);
    bool DeleteApplication(std::string_view application, std::string* error = nullptr);

    const std::string& Path() const { return path_; }

    struct Entry {
        std::string key;     // as first written
        std::string value;
    };
    // "<application>\<section>" lower-cased -> (its name as written, lower-cased key -> entry)
    struct Group {
        std::string name;
        std::map<std::string, Entry> entries;
    };
    using Table = std::map<std::string, Group>;

    // The file's text as a table and back; lines that are no group and no value are left out.
    static Table Parse(std::string_view text);
    static std::string Serialise(const Table& table);

private:
    // The store as on disk; parsed again only when the file changed, since start-up reads
    // well over a hundred keys one by one. A file that cannot be read gives an empty table
    // and sets `readError_`.
    const Table& Load() const;
    // The table to change and write back, or none (with the reason) when the file could not be read.
    std::optional<Table> LoadForWrite(std::string* error) const;
    bool Save(const Table& table, std::string* error) const;

    std::string path_;
    struct FileStamp {
        bool exists = false;
        long long size = 0, mtimeSec = 0, mtimeNsec = 0, inode = 0;
        bool operator==(const FileStamp&) const = default;
    };
    mutable bool cached_ = false;
    mutable FileStamp stamp_;
    mutable Table table_;
    mutable std::string readError_;   // why the file on disk could not be read; empty when it could
};

// Conversions of stored texts to the forms of the settings. A text that does not convert
// gives no value, so the reader falls back to the key's default.
std::optional<bool> FlagFromText(std::string_view text);
std::optional<int16_t> IntegerFromText(std::string_view text);
std::optional<int32_t> LongFromText(std::string_view text);
std::optional<float> RealFromText(std::string_view text);
inline std::string FlagText(bool flag) { return flag ? "True" : "False"; }
std::string RealText(float value);

} // namespace vl
