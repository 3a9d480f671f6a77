#pragma once
// The event pump of the running program: the Qt event loop, woken at least every 50 ms so
// that waiting loops see their deadlines pass even when nothing happens.

#include <QTimer>

#include "updater/UpdaterModel.h"

namespace vl::updater {

class QtEventPump : public EventPump {
public:
    QtEventPump();
    void RunPending() override;
    void WaitForEvents() override;

private:
    QTimer tick_;
};

} // namespace vl::updater
