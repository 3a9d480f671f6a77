/*
 * Checks that each delete command turns the selected row into the expected removal request. It
 * also checks that the confirmation text built from that request says what will go. A command that
 * is not a delete, such as Find, yields no request.
 */
#include "removal/DeleteConfirm.h"
#include "report/ReportTestFixture.h"

namespace vl::test {
namespace {

using namespace report;
using removal::DeleteRequest;

class DeleteConfirm : public ReportFixture {};

TEST_F(DeleteConfirm, EachCommandDescribesWhatGoes)
{
    const int scan = AddScan("Temp File#", AddCategory("Temporary Files"), 80, "TMP");
    const std::string file = File("junk/a.tmp", std::string(2048, 'x'));
    Found(file, scan);
    ASSERT_TRUE(Build());
    report.SetTag(Position(file), kTagDelete, true);
    // DeleteAll is aimed at the category row, so its tree position is looked up from the category
    // key.
    const int32_t category = report.Tree().PositionOf(report.Tree().FindKey("catTemporary Files"));
    struct Case {
        ReportCommand command;
        int32_t selected;
        DeleteRequest request;
        std::string text;
    } cases[] = {
        {ReportCommand::DeleteReport, 3, {-1, false}, "Remove 1 delete tagged file consuming 2 Kb in the entire report."},
        {ReportCommand::DeleteAll, category, {category, true},
         "Remove all delete tagged files under the category Temporary Files"},
        {ReportCommand::DeleteFile, Position(file), {Position(file), false}, "Remove a single file:\r\n\r\n" + file},
    };
    for (const Case& c : cases) {
        // For DeleteReport the selection 3 plays no part: the expected request is -1 with false,
        // the whole report.
        const auto request = removal::RequestFor(c.command, c.selected);
        ASSERT_TRUE(request);
        EXPECT_EQ(*request, c.request);
        EXPECT_EQ(removal::DeleteDescription(report, *request), c.text);
    }
    EXPECT_FALSE(removal::RequestFor(ReportCommand::Find, 1));
}

} // namespace
} // namespace vl::test
