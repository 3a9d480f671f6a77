#pragma once
// The main program's own pictures among the windows' pictures (kernel/Pictures.h).

#include <QIcon>

namespace vl {

// The program icon in 16, 32 and 48 pixels.
QIcon ProgramIcon();
// A picture of the main program's windows by its name ("scan-filter", "mark-done").
QIcon KernelIcon(const char* name);

} // namespace vl
