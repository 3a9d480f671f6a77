#pragma once
// Symbols the control library offers to its hosts; everything else stays inside it.

#include <QtCore/qglobal.h>

#if defined(ORLUNDE_BUILDING)
#define ORLUNDE_EXPORT Q_DECL_EXPORT
#else
#define ORLUNDE_EXPORT Q_DECL_IMPORT
#endif
