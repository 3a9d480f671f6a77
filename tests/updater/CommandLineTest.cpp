/*
 * Checks ParseCommandLine against a table of command lines and checks that JoinArguments puts
 * single blanks between arguments. For each line it compares the mode and the syntax-error flag,
 * and for well-formed lines other than About it also compares the version and the file name.
 */
#include <gtest/gtest.h>

#include "updater/CommandLine.h"

using vl::updater::CommandLine;
using vl::updater::ParseCommandLine;

TEST(UpdaterCommandLine, Forms)
{
    using M = CommandLine::Mode;
    // The version and file fields of a row are compared only when the row is neither a syntax
    // error nor About, so in those rows the zeros and "" are never checked.
    struct Case {
        const char* line;
        M mode;
        bool syntaxError;
        bool hasVersion;
        int major, minor;
        const char* file;
    };
    // For example, "/E:2.41 version.dat" gives Download with major 2, minor 41 and file
    // "version.dat". "/S:0.255" accepts a minor of 255, while "/E:256.1" is rejected for a major
    // of 256. A lowercase "/s" or an unknown switch falls back to About without a syntax error.
    const Case cases[] = {
        {"/S feedback.qnl", M::Simple, false, false, 0, 0, "feedback.qnl"},
        {"/E comctl.qnl", M::Download, false, false, 0, 0, "comctl.qnl"},
        {"/E:2.41 version.dat", M::Download, false, true, 2, 41, "version.dat"},
        {"/S:0.255 my file.qnl", M::Simple, false, true, 0, 255, "my file.qnl"},
        {"/E:2.41version.dat", M::Download, true, true, 0, 0, ""},    // no blank after the minor
        {"/E:2 file", M::Download, true, true, 0, 0, ""},             // no point
        {"/E:2 file.qnl", M::Download, true, true, 0, 0, ""},         // the point belongs to the name
        {"/E:256.1 v.dat", M::Download, true, true, 0, 0, ""},
        {"/E:2.x v.dat", M::Download, true, true, 0, 0, ""},
        {"/E:.41 v.dat", M::Download, true, true, 0, 0, ""},
        {"/s feedback.qnl", M::About, false, false, 0, 0, ""},         // compared exactly
        {"", M::About, false, false, 0, 0, ""},
        {"/X x", M::About, false, false, 0, 0, ""},
    };
    for (const Case& c : cases) {
        const CommandLine cl = ParseCommandLine(c.line);
        EXPECT_EQ(cl.mode, c.mode) << c.line;
        EXPECT_EQ(cl.syntaxError, c.syntaxError) << c.line;
        if (c.syntaxError || c.mode == M::About) continue;
        EXPECT_EQ(cl.hasVersion, c.hasVersion) << c.line;
        EXPECT_EQ(cl.major, c.major) << c.line;
        EXPECT_EQ(cl.minor, c.minor) << c.line;
        EXPECT_EQ(cl.fileName, c.file) << c.line;
    }
}

TEST(UpdaterCommandLine, ArgumentsJoinAsTyped)
{
    // The arguments are joined with one blank and no quoting.
    EXPECT_EQ(vl::updater::JoinArguments({"/E:2.41", "version.dat"}), "/E:2.41 version.dat");
}
