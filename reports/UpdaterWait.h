#pragma once
// The windows' side of waiting for the updater: events run while its process lives, and the
// busy cursor shows meanwhile.

#include "reports/UpdaterLink.h"

namespace vl {

// Hooks for UpdaterLink that let window events run for 50 ms between looks at the updater
// and show the busy cursor over every window of the program.
reports::UpdaterLinkHooks WindowUpdaterHooks(reports::ProcessStarter& starter);

} // namespace vl
