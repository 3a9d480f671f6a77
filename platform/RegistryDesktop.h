#pragma once
// Registry values computed from the Linux desktop (see Registry.h). Consulted when the
// per-user registry file holds no such value.

#include <optional>
#include <string_view>

#include "platform/Registry.h"

namespace vl::platform {

std::optional<RegValue> DesktopRegistryValue(RegRoot root, std::string_view key, std::string_view name);
bool DesktopRegistryKeyExists(RegRoot root, std::string_view key);

} // namespace vl::platform
