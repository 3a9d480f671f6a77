/*
 * Checks how a feedback form becomes a message, and what `SendFeedback` does with the form. The
 * fields are checked in a fixed order: subject, then name, then details. A missing field gives a
 * single message, the focus on that field, no updater start and no `feedback.var`. After the
 * checks, the user is asked about the connection; No gives `Declined`. Yes hands four variables to
 * the updater through the fixture's `UpdaterLink`. The final outcome and messages follow whether
 * the updater could start and how it ended.
 */
#include <gtest/gtest.h>

#include "ReportsFixture.h"
#include "reports/Feedback.h"

namespace vl::reports::test {
namespace {

TEST(FeedbackMessage, AddressContactBoxAndDetails)
{
    // The form's fields are, in order: name, address, contact box, subject, details. An address is
    // put before the details, followed by CRLF CRLF. The contact request is added after the
    // address only when the box is ticked. An empty address, or one made only of blanks, leaves
    // the details alone whatever the box says.
    struct Case {
        const char* name;
        FeedbackForm form;
        std::string value;
    } cases[] = {
        {"address and contact box",
         {"Ann", "ann@example.org", true, "s", "It broke"},
         "aann@example.org (Please return contact)\r\n\r\nIt broke"},
        {"address without the box",
         {"Ann", "ann@example.org", false, "s", "It broke"},
         "aann@example.org\r\n\r\nIt broke"},
        {"no address, box ticked", {"Ann", "", true, "s", "It broke"}, "It broke"},
        {"an address of blanks is none", {"Ann", "   ", true, "s", "d"}, "d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FeedbackMessageValue(c.form), c.value);
    }
}

// Combines the fixture with a gtest `Test`; `Shown` gives the texts of every box the presenter
// displayed.
struct FeedbackTest : ReportsFixture, ::testing::Test {
    std::vector<std::string> Shown() const { return messages.presenter.Texts(); }
};

TEST_F(FeedbackTest, ChecksInOrderEachWithItsFieldAndNothingWritten)
{
    struct Case {
        const char* name;
        FeedbackForm form;
        FeedbackField focus;
        std::string message;
    } cases[] = {
        {"all blank", {"", "", false, "", ""}, FeedbackField::Subject, "Please provide a subject name"},
        {"subject of blanks", {"Ann", "", false, "  ", "d"}, FeedbackField::Subject, "Please provide a subject name"},
        {"subject but no name", {" ", "x@y", true, "Crash", "d"}, FeedbackField::Name, "Please provide a name"},
        {"no details", {"Ann", "", false, "Crash", "   "}, FeedbackField::Details, "Please provide a message"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The presenter's list is cleared for each case so that only that case's single message is
        // compared.
        messages.presenter.shown.clear();
        const SendResult result = SendFeedback(c.form, FeedbackKind::Bug, messages.service, link);
        EXPECT_EQ(result.outcome, SendResult::Outcome::Incomplete);
        EXPECT_EQ(result.focus, c.focus);
        EXPECT_EQ(Shown(), std::vector<std::string>{c.message});
        EXPECT_TRUE(updater.starts.empty());
        // A refused form writes no variables file.
        EXPECT_FALSE(Exists("feedback.var"));
    }
}

TEST_F(FeedbackTest, NoToTheConnectionQuestionSendsNothing)
{
    // The stale variables file must be gone even though the user says No. This shows it is deleted
    // before the question is asked.
    vl::test::TestHome::WriteFile(app / "feedback.var", "stale");
    messages.presenter.Answer(false);
    const SendResult result =
        SendFeedback({"Ann", "", false, "Idea", "More colours"}, FeedbackKind::Feedback, messages.service, link);
    EXPECT_EQ(result.outcome, SendResult::Outcome::Declined);
    ASSERT_EQ(messages.presenter.shown.size(), 1u);
    EXPECT_EQ(messages.presenter.shown[0].title, "Version Check");
    EXPECT_EQ(messages.presenter.shown[0].text,
              "You need to be connected to the internet to be able to send this information\r\n\r\nClick Yes to "
              "continue...");
    EXPECT_TRUE(updater.starts.empty());
    EXPECT_FALSE(Exists("feedback.var")) << "deleted before the question";
}

TEST_F(FeedbackTest, YesHandsTheFourValuesToTheUpdater)
{
    const SendResult result = SendFeedback({"Ann", "ann@example.org", true, "Crash & burn", "Step 1\r\nStep 2"},
                                           FeedbackKind::Bug, messages.service, link);
    EXPECT_EQ(result.outcome, SendResult::Outcome::Sent);
    ASSERT_EQ(updater.starts.size(), 1u);
    // The switch comes first and the task file name last.
    EXPECT_EQ(updater.starts[0].arguments, (std::vector<std::string>{"/S", "feedback.qnl"}));
    // The variables are subject, name, composed message and id, in that order. The message is
    // built as in `FeedbackMessageValue`; a Bug gives the id "3".
    EXPECT_EQ(updater.starts[0].variables,
              (updater::Variables{{"%subject%", "Crash & burn"},
                                  {"%username%", "Ann"},
                                  {"%message%", "aann@example.org (Please return contact)\r\n\r\nStep 1\r\nStep 2"},
                                  {"%id%", "3"}}));
    // After the updater has finished, neither request file is left in the program folder.
    EXPECT_FALSE(Exists("feedback.var"));
    EXPECT_FALSE(Exists("feedback.qnl"));
}

// Only a request the updater finished counts as sent. When the updater failed (it has told why
// in its own box) or never started, the form says the information was not sent and stays.
TEST_F(FeedbackTest, WhatTheUserIsToldFollowsWhatBecameOfTheRequest)
{
    // There are three cases. Exit code 0 counts as sent and shows nothing more. Exit code 1 counts
    // as not sent, with a short notice. A failed start also counts as not sent, and the notice
    // adds the updater's problem text, which ends with `failureText`.
    const struct {
        const char* name;
        bool canStart;
        std::optional<int> exitCode;
        SendResult::Outcome outcome;
        std::vector<std::string> told;   // after the connection question
    } cases[] = {
        {"the updater finished", true, 0, SendResult::Outcome::Sent, {}},
        {"the updater ended without sending", true, 1, SendResult::Outcome::NotSent,
         {"Your information was not sent."}},
        {"the updater could not be started", false, 0, SendResult::Outcome::NotSent,
         {"Your information was not sent.\r\n\r\nThe file quenlo could not be started.  The system returned the "
          "error:\r\n\r\nPermission denied"}},
    };
    updater.failureText = "Permission denied";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.presenter.shown.clear();
        updater.canStart = c.canStart;
        updater.exitCode = c.exitCode;
        const SendResult result =
            SendFeedback({"Ann", "", false, "Idea", "More colours"}, FeedbackKind::Feedback, messages.service, link);
        EXPECT_EQ(result.outcome, c.outcome);
        const std::vector<std::string> shown = Shown();
        ASSERT_FALSE(shown.empty());
        // The first box shown is the connection question, so only the boxes after it are compared.
        EXPECT_EQ(std::vector<std::string>(shown.begin() + 1, shown.end()), c.told);
        EXPECT_FALSE(Exists("feedback.var"));
        EXPECT_FALSE(Exists("feedback.qnl"));
    }
}

} // namespace
} // namespace vl::reports::test
