// vlscan's terminal side on its own: what a name may show, and messages off a terminal.

#include <sstream>

#include <gtest/gtest.h>

#include "cli/Console.h"
#include "cli/ReportOutput.h"

namespace vl::cli {
namespace {

// Each case must come out exactly as `shown`: an escaped byte becomes a backslash, x and two
// upper-case hex digits, and valid UTF-8 passes as it is.
TEST(TerminalText, ControlsAndBytesThatAreNoUtf8AreEscaped)
{
    struct Case {
        const char* name;
        std::string text;
        // Only when this is set do CR LF and LF stay line breaks, both written as a single LF; a
        // lone CR is still escaped, as the last case shows.
        bool keepLineBreaks;
        std::string shown;
    } cases[] = {
        {"plain and UTF-8", "C:\\tmp\\caf\xC3\xA9 \xE2\x82\xAC.tmp", false, "C:\\tmp\\caf\xC3\xA9 \xE2\x82\xAC.tmp"},
        {"escape sequence", "a\x1b[2Jb\x07", false, "a\\x1B[2Jb\\x07"},
        {"DEL and C1 CSI", "x\x7fy\xC2\x9Bz", false, "x\\x7Fy\\xC2\\x9Bz"},
        {"no UTF-8", "caf\xE9\xFF", false, "caf\\xE9\\xFF"},
        {"cut sequence", "\xE2\x82", false, "\\xE2\\x82"},
        {"overlong and surrogate", "\xC0\xAF\xED\xA0\x80", false, "\\xC0\\xAF\\xED\\xA0\\x80"},
        {"four bytes", "\xF0\x9F\x98\x80 \xF4\x90\x80\x80", false, "\xF0\x9F\x98\x80 \\xF4\\x90\\x80\\x80"},
        {"line breaks in a name", "a\r\nb\n", false, "a\\x0D\\x0Ab\\x0A"},
        {"line breaks of a message", "one\r\ntwo\nthree\rfour", true, "one\ntwo\nthree\\x0Dfour"},
    };
    for (const Case& c : cases) EXPECT_EQ(TerminalText(c.text, c.keepLineBreaks), c.shown) << c.name;
}

TEST(TerminalPresenter, OffATerminalARepeatedMessageIsShownOnceThenCounted)
{
    std::ostringstream out;
    TerminalPresenter presenter(AnswerMode::Ask, false, out);
    MessageService messages(presenter);
    messages.SetSoundPlayer(nullptr);
    // Five messages share tag 4 and one caption but differ in the file name, so only the first
    // (f0) is printed and the other four are counted under the caption.
    for (int i = 0; i < 5; ++i)
        messages.ShowMessage("The following file has been removed:\r\n\r\nC:\\x\\f" + std::to_string(i),
                             "File no long available", 4);
    messages.ShowMessage("Untagged", "Plain", 0);
    messages.ShowMessage("Untagged", "Plain", 0);
    EXPECT_FALSE(messages.AskQuestion("Go on?", "Question", 9));
    EXPECT_FALSE(messages.AskQuestion("Go on?", "Question", 9));
    // Writes one count line per repeated caption, giving the number of times after the first.
    presenter.PrintRepeats();

    const std::string text = out.str();
    EXPECT_NE(text.find("C:\\x\\f0"), std::string::npos);
    EXPECT_EQ(text.find("C:\\x\\f1"), std::string::npos);
    // The CR LF pairs of the message text reach the stream as plain line breaks.
    EXPECT_EQ(text.find("\r"), std::string::npos);
    // Tag 0 is never counted: both messages are printed as caption, colon, text, parted by an
    // empty line.
    EXPECT_NE(text.find("Plain: Untagged\n\nPlain: Untagged"), std::string::npos) << "tag 0 is always shown";
    EXPECT_NE(text.find("vlscan: \"File no long available\" came 4 more times (only the first was shown)\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("vlscan: \"Question\" came 1 more time (only the first was shown)\n"), std::string::npos)
        << text;
}

TEST(TerminalPresenter, WithYesEveryRepeatedQuestionIsAnsweredYes)
{
    std::ostringstream out;
    TerminalPresenter presenter(AnswerMode::Yes, true, out);
    MessageService messages(presenter);
    messages.SetSoundPlayer(nullptr);
    EXPECT_TRUE(messages.AskQuestion("Remove?", "Remove Files", 7));
    // This call also returns true, yet the expected output holds one question block, so the repeat
    // is answered without being printed again.
    EXPECT_TRUE(messages.AskQuestion("Remove?", "Remove Files", 7));
    EXPECT_EQ(out.str(), "\nRemove Files: Remove?\nYes (--yes)\n");
}

TEST(ReportOutput, Base64AndJsonTextForBytesThatAreNoUtf8)
{
    EXPECT_EQ(Base64(""), "");
    // One byte gives two characters and two pad signs, two bytes give three and one, three bytes
    // give four and none.
    EXPECT_EQ(Base64("f"), "Zg==");
    EXPECT_EQ(Base64("fo"), "Zm8=");
    EXPECT_EQ(Base64("foo"), "Zm9v");
    EXPECT_EQ(Base64("/tmp/caf\xE9\xFF"), "L3RtcC9jYWbp/w==");
    nlohmann::json doc = {{"path", "caf\xE9"}};
    // The stray byte does not make JsonText fail: the expected text holds a three-byte sequence in
    // its place, and the dump indents by two blanks.
    EXPECT_EQ(JsonText(doc), "{\n  \"path\": \"caf\xEF\xBF\xBD\"\n}");
}

} // namespace
} // namespace vl::cli
