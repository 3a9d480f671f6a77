/*
 * Turns the feedback window's fields into a request for the updater and reports back what became
 * of it. SendFeedback checks that the subject, name and details hold more than blanks, asks
 * whether the user is online, then runs the feedback task with the subject, name, composed message
 * and kind as its variables. Every box is shown through Messages, while UpdaterLink writes, runs
 * and deletes the request files. The returned SendResult tells the window which field to focus, or
 * whether to close.
 */
#include "reports/Feedback.h"

#include "kernel/Messages.h"
#include "reports/UpdaterLink.h"

namespace vl::reports {
namespace {

constexpr std::string_view kNotSentText = "Your information was not sent.";

} // namespace

bool HasText(std::string_view text)
{
    // Only spaces count as blanks, so a tab or a line end is text. "" and "   " both give false.
    return text.find_first_not_of(' ') != std::string_view::npos;
}

std::string FeedbackMessageValue(const FeedbackForm& form)
{
    std::string value;
    // An address of spaces alone counts as none, and the message is then the details alone, with
    // no empty line before them.
    if (HasText(form.email)) {
        value = "a" + form.email;
        if (form.contact) value += " (Please return contact)";
        value += "\r\n\r\n";
    }
    return value + form.details;
}

std::string_view FeedbackCaption(FeedbackKind kind)
{
    return kind == FeedbackKind::Bug ? "Bug/Problem Report" : "Send Feedback/Suggestions";
}

SendResult SendFeedback(const FeedbackForm& form, FeedbackKind kind, Messages& messages, UpdaterLink& updater)
{
    struct Check {
        const std::string& text;
        FeedbackField field;
        std::string_view message;
    };
    // The order decides which gap is reported: with subject and name both blank, only the
    // subject's message shows and the focus goes to the subject.
    const Check checks[] = {
        {form.subject, FeedbackField::Subject, "Please provide a subject name"},
        {form.name, FeedbackField::Name, "Please provide a name"},
        {form.details, FeedbackField::Details, "Please provide a message"},
    };
    for (const Check& check : checks) {
        if (HasText(check.text)) continue;
        messages.ShowMessage(check.message);
        return {SendResult::Outcome::Incomplete, check.field};
    }

    // The files go before the question, so a No leaves no old request in the data folder. Run
    // deletes them again before writing.
    updater.DeleteRequestFiles("feedback.qnl");
    if (!messages.AskQuestion("You need to be connected to the internet to be able to send this information\r\n\r\n"
                              "Click Yes to continue...",
                              "Version Check"))
        return {SendResult::Outcome::Declined, FeedbackField::None};

    const updater::Variables variables = {{"%subject%", form.subject},
                                          {"%username%", form.name},
                                          {"%message%", FeedbackMessageValue(form)},
                                          {"%id%", std::to_string(static_cast<int>(kind))}};
    const UpdaterRun run = updater.Run("feedback.qnl", "/S", variables);
    // Only Done counts as sent; NotStarted and Failed both reach the message below.
    if (run.outcome == UpdaterRun::Outcome::Done) return {SendResult::Outcome::Sent, FeedbackField::None};
    // The updater tells why it failed in its own words; what it could not be started for is told here.
    messages.ShowMessage(std::string(kNotSentText) + (run.problem.empty() ? "" : "\r\n\r\n" + run.problem));
    return {SendResult::Outcome::NotSent, FeedbackField::None};
}

} // namespace vl::reports
