#pragma once
// Registry values computed from the Linux desktop (see Registry.h). Consulted when the
// per-user registry file holds no such value.

#include <optional>
#include <string>
#include <string_view>

#include "platform/Registry.h"

namespace vl::platform {

std::optional<RegValue> DesktopRegistryValue(RegRoot root, std::string_view key, std::string_view name);
bool DesktopRegistryKeyExists(RegRoot root, std::string_view key);

// The generic icon name of the MIME type that a key of the classes root names ("image/png" gives
// "image-x-generic"), which the desktop shows when its theme lacks the type's own icon; empty
// for any other key.
std::string MimeGenericIconName(std::string_view classKey);

} // namespace vl::platform
