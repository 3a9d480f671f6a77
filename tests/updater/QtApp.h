#pragma once
// Socket notifications need a Qt event dispatcher on the test's thread.

#include <QCoreApplication>

namespace vl::test {

inline void EnsureQtApp()
{
    static int argc = 1;
    static char name[] = "updater_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// A base class that makes sure of the application before any member is built (an event
// pump's timer needs it).
struct QtAppFirst {
    QtAppFirst() { EnsureQtApp(); }
};

} // namespace vl::test
