#pragma once
// What the updater's window shows, and the seams through which the engine waits and asks.
// The engine owns the model and changes it; the window repaints from it and forwards its
// buttons to Updater::Cancel.

#include <functional>
#include <string>
#include <string_view>

namespace vl::updater {

enum class Face { None, About, Download, Simple };

struct UpdaterModel {
    Face face = Face::None;
    bool visible = false;
    bool busyCursor = false;
    std::string caption;
    std::string description;   // the line under the overall bar
    int overallPercent = 0;
    int filePercent = 0;
    // Called after every change; the window repaints from the fields above.
    std::function<void()> changed;

    void Changed() const
    {
        if (changed) changed();
    }
};

// "Let pending window and socket events run". Waiting loops use WaitForEvents, which
// returns after handling at least one event or after a short wait, so that they can check
// their deadlines without spinning; long work (inflating a package) uses RunPending, which
// never waits.
class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void RunPending() = 0;
    virtual void WaitForEvents() = 0;
};

// The three-way question of the transfer ("Communication Fail"): Messages only asks Yes/No.
enum class Answer { Yes, No, Cancel };
class YesNoCancelAsker {
public:
    virtual ~YesNoCancelAsker() = default;
    virtual Answer AskYesNoCancel(std::string_view text, std::string_view title) = 0;
};

} // namespace vl::updater
