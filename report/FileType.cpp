/*
 * Finds a file's type description and icon source by following default values of HKEY_CLASSES_ROOT
 * keys from the file's extension. Each key's default value names the next key, until one has a
 * DefaultIcon. A set of seen keys and kLongestChain stop loops.
 */
#include "report/FileType.h"

#include <set>

#include "kernel/Helpers.h"
#include "platform/RegistryDesktop.h"
#include "platform/Text.h"

namespace vl::report {

namespace {

// The registry's classes form short chains (extension, type, icon); a longer one is a loop.
constexpr int kLongestChain = 8;

std::string DefaultValue(const std::string& key)
{
    const auto value = ReadRegistryValue(platform::HKEY_CLASSES_ROOT, key, "");
    // A missing or numeric default value counts as empty, which ends the chain.
    return value && !value->isNumber ? value->text : std::string();
}

FileTypeInfo Unknown()
{
    return {false, kUnknownFileType, {}, {}};
}

} // namespace

FileTypeInfo FileTypeOf(std::string_view fullPath)
{
    const std::string name = FileNameOf(fullPath);
    const size_t dot = name.find('.');
    if (dot == std::string::npos) return Unknown();
    // From the first dot on: "a.tar.gz" gives ".tar.gz".
    std::string key = ToLower(std::string_view(name).substr(dot));
    std::string icon = DefaultValue(key + "\\DefaultIcon");
    std::string type = DefaultValue(key);
    std::set<std::string> seen{ToLower(key)};
    for (int hop = 0; hop < kLongestChain; ++hop) {
        // The type text comes from the same key as the icon, and "%1" in the icon source becomes
        // the full path.
        if (!icon.empty()) return {true, type, ReplaceText(icon, "%1", fullPath), platform::MimeGenericIconName(key)};
        key = DefaultValue(key);
        // Keys are compared lower-cased, so a key that returns in another case still counts as
        // seen.
        if (key.empty() || !seen.insert(ToLower(key)).second) return Unknown();
        icon = DefaultValue(key + "\\DefaultIcon");
        type = DefaultValue(key);
    }
    return Unknown();
}

} // namespace vl::report
