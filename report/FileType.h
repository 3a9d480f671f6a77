#pragma once
// "Type Of File:" on the File Properties page: the file's type and icon from the system
// registry's classes (HKEY_CLASSES_ROOT), which on this system answer from the shared MIME
// database (platform/RegistryDesktop.h): ".txt" names "text/plain", whose key holds the
// description and whose "DefaultIcon" names the icon.

#include <string>
#include <string_view>

namespace vl::report {

inline constexpr const char* kUnknownFileType = "Unknown File Type";

struct FileTypeInfo {
    bool known = false;
    std::string typeText;      // the label's text; kUnknownFileType when not known
    std::string iconSource;    // for ShowFileIcon: a file (optionally ",index") or an icon name
    std::string genericIcon;   // the desktop's icon name for the type's kind, tried after the own
};

// The extension is the file name from its first "." on, lower-cased (".tar.gz"); a name
// without "." is of unknown type. The chain of class keys is followed until one has an icon;
// a chain that comes back to a key it has seen, or runs longer than any real one, is unknown.
// A known type keeps its text even when no icon can be drawn for it.
FileTypeInfo FileTypeOf(std::string_view fullPath);

} // namespace vl::report
