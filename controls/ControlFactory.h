#pragma once
// Hosts create the controls by class identifier, "Orlunde_Interface_Plugin." followed by the
// class name, as the windows of the suite name their buttons.

#include <QString>
#include <QStringList>

#include "controls/Export.h"

class QWidget;

namespace orlunde {

inline constexpr const char* kLibraryName = "Orlunde_Interface_Plugin";

// A new control of the class, or nullptr for an identifier the library does not know. The
// identifier is matched without regard to ASCII case, as class identifiers are.
ORLUNDE_EXPORT QWidget* CreateControl(const QString& classId, QWidget* parent = nullptr);
// Every class identifier the library answers.
ORLUNDE_EXPORT QStringList ControlClasses();

} // namespace orlunde

// The same for hosts that load the library at run time and look the entry up by name.
extern "C" ORLUNDE_EXPORT QWidget* orlunde_create_control(const char* classId, QWidget* parent);
