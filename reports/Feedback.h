#pragma once
// Feedback and bug reports from the Help menu: the form's rules and the hand-over to the
// updater. The window (frmFeedback) only collects the fields and forwards its buttons here.

#include <string>
#include <string_view>

namespace vl {
class Messages;
}

namespace vl::reports {

class UpdaterLink;

// The value sent as "%id%".
enum class FeedbackKind { CrashReport = 1, Feedback = 2, Bug = 3 };

struct FeedbackForm {
    std::string name;
    std::string email;
    bool contact = false; // "Please contact me by email in regards to this"
    std::string subject;
    std::string details;
};

// True when the text holds something other than blanks.
bool HasText(std::string_view text);

// "%message%": with an address, "a" + the address (+ " (Please return contact)" when the box
// is ticked) and an empty line before the details; without one, the details alone.
std::string FeedbackMessageValue(const FeedbackForm& form);

// The window's caption for a kind.
std::string_view FeedbackCaption(FeedbackKind kind);

enum class FeedbackField { None, Subject, Name, Details };

struct SendResult {
    enum class Outcome {
        Incomplete, // a field is missing: its message was shown, `focus` names it
        Declined,   // No to the connection question: the window stays open
        Sent,       // the updater did its work: the window closes
        NotSent,    // the updater could not be started or did not finish: said so, and the
                    // window stays open with what the user wrote
    };
    Outcome outcome = Outcome::Incomplete;
    FeedbackField focus = FeedbackField::None;
};

// The send button: the checks in order (subject, name, details), the connection question, the
// variables file and the updater, and what became of the request.
SendResult SendFeedback(const FeedbackForm& form, FeedbackKind kind, Messages& messages, UpdaterLink& updater);

} // namespace vl::reports
