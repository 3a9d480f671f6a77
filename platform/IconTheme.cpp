/*
 * Finds the picture files for an icon name the way the desktop does, by reading each theme's
 * index.theme from the base folders. IconThemeChain follows the Inherits lists depth first,
 * visiting each theme once, and then adds the fallback theme. FindThemeIcon reads the index of
 * each theme in that chain again. In each theme it probes every listed folder, under every base
 * folder, with each of three extensions, and returns every file of the first name found. Only when
 * no theme holds any of the names does it look for loose pictures directly in the base folders.
 */
#include "platform/IconTheme.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>

#include "platform/Text.h"
#include "platform/Xdg.h"

namespace vl::platform {

namespace {

constexpr const char* kFallbackTheme = "hicolor";
constexpr const char* kExtensions[] = {".png", ".svg", ".xpm"};

// stat follows links, so a link to a regular file counts; a dangling link or a folder does not.
bool IsFile(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Splits on commas and trims each item, dropping empty ones: "a, ,b," gives "a" and "b", and an
// empty text gives nothing.
std::vector<std::string> CommaList(std::string_view text)
{
    std::vector<std::string> items;
    size_t start = 0;
    while (start <= text.size()) {
        // With no comma left, find gives npos and min clamps it to the end, so the last item is
        // taken and start passes the end, which stops the loop.
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view item = TrimBlanks(text.substr(start, comma - start));
        if (!item.empty())
            items.emplace_back(item);
        start = comma + 1;
    }
    return items;
}

// What a theme's index.theme says: its parents and its folders with their sizes.
struct ThemeIndex {
    std::vector<std::string> inherits;
    struct Folder {
        std::string name;
        int size = 0;
        bool scalable = false;
    };
    std::vector<Folder> folders;
};

// The index of the first base folder that holds the theme; false when none does.
bool ReadThemeIndex(const std::string& theme, const std::vector<std::string>& baseFolders, ThemeIndex& index)
{
    // A theme's name is one folder name: nothing may lead it out of the base folder.
    if (theme.empty() || theme == "." || theme == ".." || theme.find('/') != std::string::npos)
        return false;
    // The first base folder that holds the theme's index.theme supplies its index; FilesOf still
    // probes the theme's folders under every base folder.
    for (const std::string& base : baseFolders) {
        std::ifstream in(base + "/" + theme + "/index.theme");
        if (!in)
            continue;
        // Keys before any header go to the section named "", and a repeated key keeps its last
        // value.
        std::map<std::string, std::map<std::string, std::string>> sections;
        std::string section, line;
        while (std::getline(in, line)) {
            const std::string_view text = TrimBlanks(line);
            if (text.empty() || text.front() == '#')
                continue;
            if (text.front() == '[' && text.back() == ']') {
                section = std::string(text.substr(1, text.size() - 2));
                continue;
            }
            const size_t equals = text.find('=');
            if (equals == std::string_view::npos)
                continue;
            sections[section][std::string(TrimBlanks(text.substr(0, equals)))] =
                std::string(TrimBlanks(text.substr(equals + 1)));
        }
        // operator[] creates the section when it is missing, so a file without an [Icon Theme]
        // header still counts as found, with no parents and no folders.
        const auto& head = sections["Icon Theme"];
        if (auto it = head.find("Inherits"); it != head.end())
            index.inherits = CommaList(it->second);
        std::vector<std::string> folders;
        for (const char* key : {"Directories", "ScaledDirectories"})
            if (auto it = head.find(key); it != head.end())
                for (std::string& f : CommaList(it->second))
                    folders.push_back(std::move(f));
        for (const std::string& name : folders) {
            // Folder names may hold a slash ("48x48/apps") but not "..", which keeps the paths
            // FilesOf builds inside the theme's folder.
            if (name.find("..") != std::string::npos)
                continue;
            ThemeIndex::Folder folder{name, 0, false};
            const auto& keys = sections[name];
            if (auto it = keys.find("Size"); it != keys.end())
                folder.size = std::atoi(it->second.c_str());
            if (auto it = keys.find("Type"); it != keys.end())
                folder.scalable = it->second == "Scalable";
            index.folders.push_back(std::move(folder));
        }
        return true;
    }
    return false;
}

// Depth first: if A inherits B and C, and B inherits C, the chain is A, B, C. A theme is marked
// seen before it is read, so one that is not found is never tried again and a loop of inheritance
// ends.
void AddChain(const std::string& theme, const std::vector<std::string>& baseFolders, std::vector<std::string>& chain,
              std::set<std::string>& seen)
{
    if (!seen.insert(theme).second)
        return;
    ThemeIndex index;
    if (!ReadThemeIndex(theme, baseFolders, index))
        return;
    chain.push_back(theme);
    for (const std::string& parent : index.inherits)
        AddChain(parent, baseFolders, chain, seen);
}

// Order is folder, then base folder, then extension; each existing combination adds one file, so
// the same folder under two base folders can give two entries.
std::vector<ThemeIconFile> FilesOf(const std::string& theme, const ThemeIndex& index, const std::string& name,
                                   const std::vector<std::string>& baseFolders)
{
    std::vector<ThemeIconFile> files;
    for (const ThemeIndex::Folder& folder : index.folders)
        for (const std::string& base : baseFolders)
            for (const char* extension : kExtensions) {
                const std::string path = base + "/" + theme + "/" + folder.name + "/" + name + extension;
                if (IsFile(path))
                    files.push_back({path, folder.size, folder.scalable});
            }
    return files;
}

// An icon name is one file name without its extension.
bool UsableName(const std::string& name)
{
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

} // namespace

std::vector<std::string> IconBaseFolders()
{
    std::vector<std::string> folders{HomeFolder() + "/.icons", XdgDataHome() + "/icons"};
    for (const std::string& dir : XdgDataDirs())
        folders.push_back(dir + "/icons");
    folders.emplace_back("/usr/share/pixmaps");
    return folders;
}

std::vector<std::string> IconThemeChain(const std::string& theme, const std::vector<std::string>& baseFolders)
{
    std::vector<std::string> chain;
    std::set<std::string> seen;
    AddChain(theme, baseFolders, chain, seen);
    // When the theme already reached the fallback through inheritance, seen skips it here and it
    // keeps its earlier place.
    AddChain(kFallbackTheme, baseFolders, chain, seen);
    return chain;
}

std::vector<ThemeIconFile> FindThemeIcon(const std::vector<std::string>& names, const std::string& theme,
                                         const std::vector<std::string>& baseFolders)
{
    for (const std::string& inTheme : IconThemeChain(theme, baseFolders)) {
        ThemeIndex index;
        if (!ReadThemeIndex(inTheme, baseFolders, index))
            continue;
        // Names are tried inside each theme, so a later name in the user's theme wins over the
        // first name in the fallback theme.
        for (const std::string& name : names) {
            if (!UsableName(name))
                continue;
            std::vector<ThemeIconFile> files = FilesOf(inTheme, index, name, baseFolders);
            if (!files.empty())
                return files;
        }
    }
    // Reached also when the chain is empty; a loose picture is marked by size 0, and only the
    // first match is returned.
    for (const std::string& name : names) {
        if (!UsableName(name))
            continue;
        for (const std::string& base : baseFolders)
            for (const char* extension : kExtensions)
                if (IsFile(base + "/" + name + extension))
                    return {{base + "/" + name + extension, 0, false}};
    }
    return {};
}

} // namespace vl::platform
