/*
 * Drives the message service through ScriptedMessages, whose presenter records each request and
 * plays scripted answers while a sound list records what was played. Empty or blank titles get a
 * default for each kind, and a question answered with the "assume Yes" box pressed is afterwards
 * answered yes without showing or sounding, for its own tag only; tag 0 is never suppressed.
 */
#include <gtest/gtest.h>

#include "support/ScriptedMessages.h"

namespace vl {
namespace {

TEST(MessageService, DefaultTitlesForEmptyAndBlank)
{
    test::ScriptedMessages m;
    m.service.ShowMessage("a");
    m.service.AskQuestion("b", "   ");
    m.service.ShowMessage("c", "Own");
    ASSERT_EQ(m.presenter.shown.size(), 3u);
    EXPECT_EQ(m.presenter.shown[0].title, "Velmora Professional Edition Message");
    EXPECT_EQ(m.presenter.shown[1].title, "Velmora Professional Edition Question");
    EXPECT_EQ(m.presenter.shown[2].title, "Own");
}

TEST(MessageService, SuppressedQuestionAnswersYesSilently)
{
    test::ScriptedMessages m;
    m.service.SetSounds("C:\\q.oga", "C:\\e.oga");
    m.presenter.Answer(false, true);   // "No", with "Automatically assume Yes" pressed in
    EXPECT_FALSE(m.service.AskQuestion("Sure?", "", 12));
    EXPECT_EQ(m.sounds, std::vector<std::string>{"C:\\q.oga"});
    m.presenter.Answer(false);
    EXPECT_TRUE(m.service.AskQuestion("Sure?", "", 12));
    EXPECT_EQ(m.presenter.shown.size(), 1u);
    EXPECT_EQ(m.sounds.size(), 1u);
    // Another tag is unaffected.
    m.presenter.Answer(false);
    EXPECT_FALSE(m.service.AskQuestion("Other?", "", 13));
}

TEST(MessageService, TagZeroCannotBeSuppressed)
{
    test::ScriptedMessages m;
    m.presenter.Answer(false, true);
    m.service.ShowMessage("x", "", 0);
    m.service.ShowMessage("x", "", 0);
    EXPECT_EQ(m.presenter.shown.size(), 2u);
    EXPECT_EQ(m.presenter.shown[0].tag, 0u);
}

// Questions play the first sound given to SetSounds and messages the second.
TEST(MessageService, MessagesPlayTheExclamationSound)
{
    test::ScriptedMessages m;
    m.service.SetSounds("C:\\q.oga", "C:\\e.oga");
    m.service.ShowMessage("x", "", 5);
    EXPECT_EQ(m.sounds, std::vector<std::string>{"C:\\e.oga"});
    EXPECT_EQ(m.presenter.shown[0].kind, MessageRequest::Kind::Message);
}

} // namespace
} // namespace vl
