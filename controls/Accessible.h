#pragma once
// The controls as assistive technology sees them (Qt's accessibility interface, which the
// desktop's AT-SPI bridge serves): each reports its role, its name (the caption as shown, the
// access key's "&" removed), its state and the actions a screen reader or a test client may
// call. A host's own accessibleName, when set, names the control instead.

#include "controls/Export.h"

namespace orlunde {

// Installs the library's accessibility factory; every control's constructor calls it, and
// only the first call installs it.
ORLUNDE_EXPORT void InstallAccessibility();

} // namespace orlunde
