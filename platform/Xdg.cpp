/*
 * Resolves the freedesktop base folders from the environment on every call. When a variable gives
 * no usable value, the code falls back to fixed paths under HOME or to fixed system lists.
 */
#include "platform/Xdg.h"

#include <cstdlib>

namespace vl::platform {

namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string Base(const char* variable, const char* fallback)
{
    const std::string value = Environment(variable);
    // Only an absolute value is taken; a relative or empty value gives HOME followed by the
    // fallback.
    if (!value.empty() && value.front() == '/') return value;
    return HomeFolder() + fallback;
}

std::vector<std::string> List(const char* variable, const char* fallback)
{
    std::string value = Environment(variable);
    // The fallback applies only when the variable is unset or empty. A value made only of relative
    // entries yields an empty list.
    if (value.empty()) value = fallback;
    std::vector<std::string> dirs;
    size_t start = 0;
    // The <= lets the last piece be read: "/a::b:/c" gives "/a" and "/c", and the empty and
    // relative pieces are dropped.
    while (start <= value.size()) {
        size_t colon = value.find(':', start);
        if (colon == std::string::npos) colon = value.size();
        if (colon > start && value[start] == '/') dirs.push_back(value.substr(start, colon - start));
        start = colon + 1;
    }
    return dirs;
}

} // namespace

std::string HomeFolder()
{
    return Environment("HOME");
}

std::string XdgConfigHome()
{
    return Base("XDG_CONFIG_HOME", "/.config");
}

std::string XdgDataHome()
{
    return Base("XDG_DATA_HOME", "/.local/share");
}

std::string XdgCacheHome()
{
    return Base("XDG_CACHE_HOME", "/.cache");
}

std::string XdgStateHome()
{
    return Base("XDG_STATE_HOME", "/.local/state");
}

std::vector<std::string> XdgConfigDirs()
{
    return List("XDG_CONFIG_DIRS", "/etc/xdg");
}

std::vector<std::string> XdgDataDirs()
{
    return List("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
}

} // namespace vl::platform
