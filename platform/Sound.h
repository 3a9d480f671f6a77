#pragma once
#include <string_view>

namespace vl::platform {

// Plays a sound file (Windows-style path) without waiting; nothing happens when the file
// does not exist or no player is available.
void PlaySoundAsync(std::string_view path);

} // namespace vl::platform
