/*
 * Tests the test helpers themselves: the fake core shell, which logs calls as text and gives
 * preset answers, and the layout kit, which merges tables and writes them as ini files.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/core_shell_fake.h"
#include "support/files.h"
#include "support/layout_kit.h"
#include "ui/base/game_globals.h"

namespace {

TEST(FakeCoreShell, RecordsCallsAndAnswersByName) {
    testsupport::FakeCoreShell shell;
    g_pCoreShell = &shell;
    shell.Set("GetOwnValue", 7);
    shell.kind = 3;
    int kind = 0;
    EXPECT_EQ(g_pCoreShell->GetOwnValue(2), 7);
    // No answer was set for this name, so the fake gives 0.
    EXPECT_EQ(g_pCoreShell->OperationRequest(5, 6, -1), 0);
    EXPECT_EQ(g_pCoreShell->FindSpecialNPC("ab", nullptr, kind), 0);
    EXPECT_EQ(kind, 3);
    g_pCoreShell->Goto(1, 2);
    // The global points at a local object and must be cleared before that goes out of scope.
    g_pCoreShell = nullptr;
    EXPECT_EQ(shell.calls, (std::vector<std::string>{"GetOwnValue 2", "OperationRequest 5 6 -1", "FindSpecialNPC ab 0",
                                                     "Goto 1 2"}));
    EXPECT_EQ(shell.Named("Goto"), std::vector<std::string>{"Goto 1 2"});
}

TEST(LayoutKit, WritesPrefixedSectionsPerResolvedFile) {
    testsupport::TempDir dir;
    testsupport::LayoutTable table = {{"a.ini", {{"One", {{"Position", "1,2"}}}}}};
    // The bare a.ini and ui/config/a.ini name the same file, so their sections merge and two files
    // remain, not three.
    testsupport::MergeLayouts(table, {{"ui/config/a.ini", {{"Two", {{"Scale", "2"}}}}},
                                      {"spr/uigiaodien/game_world.ini", {{"Root", {{"Size", "3,4"}}}}}});
    ASSERT_EQ(table.size(), 2u);
    ASSERT_TRUE(testsupport::WriteLayoutFiles(dir.path(), table));
    EXPECT_EQ(testsupport::ReadText(dir.file("ui/config/a.ini")),
              "[VelmarossaMobile.One]\r\nPosition=1,2\r\n\r\n[VelmarossaMobile.Two]\r\nScale=2\r\n\r\n");
    EXPECT_EQ(testsupport::ReadText(dir.file("spr/uigiaodien/game_world.ini")),
              "[VelmarossaMobile.Root]\r\nSize=3,4\r\n\r\n");
}

} // namespace
