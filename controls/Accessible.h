#pragma once
// The controls as assistive technology sees them (Qt's accessibility interface, which the
// desktop's AT-SPI bridge serves): each reports its role, its name (the caption as shown, the
// access key's "&" removed), its state and the actions a screen reader or a test client may
// call. A host's own accessibleName, when set, names the control instead.

#include <QRect>

#include "controls/Export.h"

class QWidget;

namespace orlunde {

// Installs the library's accessibility factory; every control's constructor calls it, and
// only the first call installs it.
ORLUNDE_EXPORT void InstallAccessibility();

// A control's place as the desktop counts it, for assistive technology: `global` (in Qt's
// screen coordinates, as QWidget::mapToGlobal gives them) in the desktop's own pixels. The
// bridge to the desktop hands rect() on unchanged, so at a scale factor other than 1 a reader's
// pointer or a test's click would land elsewhere; each screen keeps its top-left corner in both.
ORLUNDE_EXPORT QRect DesktopPixels(const QWidget* widget, const QRect& global);

} // namespace orlunde
