#pragma once
// The buttons' click sound: the navigating sound of the user's scheme, played by the
// platform (the control library itself plays nothing).

#include <string>

namespace vl {

void ConnectButtonSound(const std::string& navigatingSound);

} // namespace vl
