#pragma once
// The desktop's programs that the report's commands start: the user's text editor (the default
// application of text/plain, whatever the file's own type), the file manager showing a file,
// and the default application of a document, folder or address. Programs are started with
// their arguments as a list, never through a shell. Paths here are host paths.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vl::platform {

class Desktop {
public:
    virtual ~Desktop() = default;

    struct Started {
        bool ok = false;
        std::string program;   // the program that was (or would have been) started; may be empty
    };
    // The file in the default application of text/plain.
    virtual Started OpenInTextEditor(const std::string& hostFile) = 0;
    // The file manager with the file selected (FileManager1 ShowItems over D-Bus), or else
    // the file's folder in its default application.
    virtual bool ShowInFileManager(const std::string& hostFile) = 0;
    // The default application of a file, folder or address (xdg-open).
    virtual bool OpenDefault(std::string_view target) = 0;
    // A program of the suite, detached, in a working folder.
    virtual bool StartProgram(const std::string& hostProgram, const std::vector<std::string>& arguments,
                              const std::string& hostWorkingFolder) = 0;
};

// The real desktop of this session.
Desktop& SystemDesktop();

// A desktop entry (.desktop file) as far as starting it goes.
struct DesktopEntry {
    std::string path;   // where it was found
    std::string name;
    std::string icon;
    std::string exec;
    bool terminal = false;
};

// Reads the [Desktop Entry] group; none when the file is missing, hidden, not an application,
// or names a TryExec program that is not installed.
std::optional<DesktopEntry> ReadDesktopEntry(const std::string& path);

// The default application of a MIME type by the freedesktop association rules: the
// "Default Applications" of the mimeapps.list files (desktop-specific ones first) in the config
// and data folders, then their "Added Associations", then the installed entries that list the
// type, leaving out "Removed Associations".
std::optional<DesktopEntry> DefaultApplication(std::string_view mimeType);

// The arguments of an entry's Exec line for one local file, the program first: quoting and
// escapes as the Desktop Entry rules have them; %f and %F become the file, %u and %U its
// file: address, %i the icon ("--icon" and the name), %c the name, %k the entry's path, %% a
// "%"; other field codes are dropped. A line without a file code gets the file at its end.
// None for a line that cannot be split (an unclosed quote) or is empty.
std::optional<std::vector<std::string>> ExecArguments(const DesktopEntry& entry, const std::string& hostFile);

} // namespace vl::platform
