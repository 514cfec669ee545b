/*
 * Checks how story scripts are rewritten into jumps and then stepped line by line. The Blocker
 * tests feed text to KLubCmpl_Blocker and compare what comes back. The StoryScripts tests mostly
 * write script files, start them with g_NewStoryScript and drive the global list by hand: one
 * Activate call is one pass, so the number of calls is part of what is checked. Scripts report
 * through g_ScriptValueSet, which the tests read after a pass. The last test covers such a value
 * store by itself, including load and save.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/lub_blocker.h"
#include "base/script_value_set.h"
#include "base/step_lua_script.h"
#include "support/script_fixture.h"
#include "support/script_services_recorder.h"

namespace {

// GetBuffer hands over an array that the caller must release with delete[]. The string is built
// from the returned length, so it does not depend on a terminator.
std::string Rewrite(const std::string &src) {
    KLubCmpl_Blocker b;
    EXPECT_TRUE(b.LoadText(src.data(), static_cast<int>(src.size())));
    char *text = nullptr;
    int len = b.GetBuffer(text);
    std::string out(text, len);
    delete[] text;
    return out;
}

// Expects bare line feeds: text that already has CR LF would come out with two carriage returns
// per line.
std::string Crlf(const std::string &lf) {
    std::string out;
    for (char c : lf) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

TEST(Blocker, WorkedExampleIsExact) {
    // The label counters are static and keep counting across the tests of one process, so the
    // expected numbers are taken relative to their values before the rewrite.
    int r = KLubCmpl_Blocker::GetReturnLabelCount() + 1;
    int n = KLubCmpl_Blocker::GetBranchLabelCount() + 1;
    std::string got = Rewrite(Crlf("function main()\nif A then\nX\nelseif B then\nY\nelse\nZ\nend\nW\nend;--main\n"));
    auto A = [](int k) { return "AutoLabel" + std::to_string(k); };
    std::string R = "ReturnLabel" + std::to_string(r);
    // Each condition becomes a one-line if that jumps, and the bodies move behind Exit() so that
    // plain stepping cannot fall into them. With n = 1 and r = 1, X sits at AutoLabel1, Y at
    // AutoLabel2 and Z at AutoLabel3, and each body jumps back to ReturnLabel1, just before W. The
    // CR LF input comes back with bare line feeds.
    std::string want = "function main()\n"
                       "if A then  Goto(\"" + A(n) + "\") end;\n"
                       "if B then  Goto(\"" + A(n + 1) + "\") else Goto(\"" + A(n + 2) + "\") end;\n"
                       "\nLabel(\"" + R + "\");\n"
                       "W\n"
                       "Exit();\n"
                       "\nLabel(\"" + A(n) + "\");\nX\nGoto(\"" + R + "\");\n"
                       "\nLabel(\"" + A(n + 1) + "\");\nY\nGoto(\"" + R + "\");\n"
                       "\nLabel(\"" + A(n + 2) + "\");\nZ\nGoto(\"" + R + "\");\n"
                       "end;--main\n";
    EXPECT_EQ(got, want);
}

TEST(Blocker, LabelsAreNeverReused) {
    int r = KLubCmpl_Blocker::GetReturnLabelCount();
    int n = KLubCmpl_Blocker::GetBranchLabelCount();
    Rewrite("function main()\nif a then\nx()\nelse\ny()\nend\nif b then\nx()\nelse\ny()\nend\nend;--main\n");
    // Two if/else blocks take one return label and two branch labels each, which gives 2 and 4.
    EXPECT_EQ(KLubCmpl_Blocker::GetReturnLabelCount(), r + 2);
    EXPECT_EQ(KLubCmpl_Blocker::GetBranchLabelCount(), n + 4);
}

TEST(Blocker, NestedAndUntouchedShapes) {
    // The nested if is rewritten once the walk reaches the moved body.
    std::string nested = Rewrite("function main()\nif a then\nif b then\nx()\nend\nend\nend;--main\n");
    EXPECT_EQ(nested.find("\nif b then\n"), std::string::npos) << nested;
    EXPECT_NE(nested.find("if b then  Goto("), std::string::npos) << nested;

    // Shapes the rewriter leaves alone: a lone end, a word that merely starts with end, an if
    // closed on its own line, and an if/elseif chain without else.
    const char *untouched[] = {
        "function main()\nend\nx()\nend;--main\n",
        "function main()\nending = 1\nend;--main\n",
        "function main()\nif a then x() end\nend;--main\n",
        "function main()\nif a then\nx()\nelseif b then\ny()\nend\nend;--main\n",
    };
    for (const char *src : untouched) {
        std::string s = src;
        // Even untouched text gains one line: Exit() goes in directly before the closing line of
        // main.
        std::string want = s.substr(0, s.find("end;--main")) + "Exit();\n" + "end;--main\n";
        EXPECT_EQ(Rewrite(src), want) << src;
    }
    // "end" inside a word does not make a one-line if.
    std::string friendIf = Rewrite("function main()\nif friend then\nSendMessage(\"legend\", \"x\")\nend\nend;--main\n");
    EXPECT_NE(friendIf.find("if friend then  Goto(\"AutoLabel"), std::string::npos) << friendIf;
    EXPECT_TRUE(g_LineHasEndWord("if a then b() end"));
    EXPECT_FALSE(g_LineHasEndWord("if a == \"end\" then -- end"));
    EXPECT_FALSE(g_LineHasEndWord("if legend then"));
}

// Runs scripts from a data directory through the global list. TearDown empties that list while
// data and game still exist, because gtest calls it before the fixture's members are destroyed.
class StoryScripts : public ::testing::Test {
protected:
    testsupport::ScriptDataDir data;
    testsupport::ScriptServicesRecorder game;

    void TearDown() override { g_StoryScriptList.Clear(); }

    KStepLuaScript *Script(double h) { return g_StoryScriptList.GetScriptByHandle(h); }
    int Count() { return static_cast<int>(g_StoryScriptList.GetNodeCount()); }
    // A name that is not in the set reads as 0, not as -999; -999 would show that GetValue left
    // the output untouched.
    int Value(const char *name) {
        int v = -999;
        g_ScriptValueSet.GetValue(name, &v);
        return v;
    }
};

TEST_F(StoryScripts, PlainBodyRunsInOneActivation) {
    data.write("\\script\\plain.lua", Crlf("function main()\nSetValue(\"p1\", 1)\n\nSetValue(\"p2\", 2)\nend;--main\n"));
    double h = g_NewStoryScript("plain.lua");
    ASSERT_NE(h, 0);
    EXPECT_EQ(Script(h)->GetState(), KStepLuaScript::STATE_RUNNING);
    g_StoryScriptList.Activate();
    EXPECT_EQ(Value("p1"), 1);
    EXPECT_EQ(Value("p2"), 2);
    // A finished script stays in the list as STATE_DONE until the next pass takes it out, so its
    // handle can still be looked up here.
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(Script(h)->GetState(), KStepLuaScript::STATE_DONE);
    g_StoryScriptList.Activate();
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(g_NewStoryScript(""), 0);
    EXPECT_EQ(g_NewStoryScript("../plain.lua"), 0);
    EXPECT_EQ(g_NewStoryScript("missing.lua"), 0);
}

TEST_F(StoryScripts, WaitRepeatsItsLine) {
    // Wait() ends the pass and keeps the position on the same line, so the count runs again: w is
    // 1 after the first pass, 2 after the second and 3 in the third, where the condition is false
    // and SetValue is reached. w is a Lua global, so it survives between passes.
    data.write("\\script\\wait.lua",
               Crlf("function main()\nw = (w or 0) + 1 if w < 3 then Wait() end\nSetValue(\"w\", w)\nend;--main\n"));
    ASSERT_NE(g_NewStoryScript("wait.lua"), 0);
    g_StoryScriptList.Activate();
    g_StoryScriptList.Activate();
    EXPECT_EQ(Count(), 1);
    g_StoryScriptList.Activate();
    EXPECT_EQ(Value("w"), 3);
    g_StoryScriptList.Activate();
    EXPECT_EQ(Count(), 0);
}

TEST_F(StoryScripts, EventsAndMessages) {
    // The value of order tells the two possible sequences apart. Handler first gives 1 and then 1
    // + 10 = 11; if main went on first, the handler would overwrite the sum and leave 1.
    data.write("\\script\\waiter.lua",
               Crlf("function OnGo(sender, data) SetValue(\"got\", data) SetValue(\"order\", 1) end\n"
                    "function main()\nWaitForEvent(\"Go\")\nSetValue(\"order\", GetValue(\"order\") + 10)\n"
                    "end;--main\n"));
    data.write("\\script\\sender.lua",
               Crlf("function main()\nSendMessage(\"Go\", \"d\")\nSetValue(\"st\", GetScriptState(12345))\n"
                    "SetValue(\"goto\", type(SetGoToPos))\nend;--main\n"));
    double waiter = g_NewStoryScript("waiter.lua");
    ASSERT_NE(waiter, 0);
    g_StoryScriptList.Activate();
    EXPECT_EQ(Script(waiter)->GetState(), KStepLuaScript::STATE_WAIT_EVENT);
    ASSERT_NE(g_NewStoryScript("sender.lua"), 0);
    g_StoryScriptList.Activate(); // the waiter still waits; the sender queues Go
    EXPECT_EQ(Script(waiter)->GetState(), KStepLuaScript::STATE_WAIT_EVENT);
    g_StoryScriptList.Activate(); // the handler first, then stepping in the same activation
    char text[104];
    g_ScriptValueSet.GetValue("got", text);
    EXPECT_STREQ(text, "d");
    EXPECT_EQ(Value("order"), 11);
    EXPECT_EQ(Value("st"), -1);
    g_ScriptValueSet.GetValue("goto", text);
    EXPECT_STREQ(text, "nil");
    g_StoryScriptList.Activate();
    EXPECT_EQ(Count(), 0);
}

TEST_F(StoryScripts, NewScriptAndDirectMessages) {
    data.write("\\script\\parent.lua",
               Crlf("function main()\nh = NewScript(\"child.lua\")\nSetValue(\"st\", GetScriptState(h))\n"
                    "SendScriptMessage(h, \"Ping\", \"x\")\nSetValue(\"none\", type(NewScript(\"\")))\n"
                    "end;--main\n"));
    // The child stores ping + 1 with 0 as the default, so the final 1 shows that its main ran
    // before Ping was handled. The handler sets from only when the sender's handle is positive.
    data.write("\\script\\child.lua",
               Crlf("function OnPing(s, d) SetValue(\"ping\", d) if s > 0 then SetValue(\"from\", 1) end end\n"
                    "function main()\nSetValue(\"child\", GetValue(\"ping\", 0) + 1)\nend;--main\n"));
    ASSERT_NE(g_NewStoryScript("parent.lua"), 0);
    g_StoryScriptList.Activate(); // the parent makes the child, which is stepped in the same pass
    EXPECT_EQ(Value("st"), KStepLuaScript::STATE_RUNNING);
    char text[104];
    g_ScriptValueSet.GetValue("none", text);
    EXPECT_STREQ(text, "nil");
    // The message sent in the first pass is delivered in this one, although the child's main has
    // already run its line.
    g_StoryScriptList.Activate();
    g_ScriptValueSet.GetValue("ping", text);
    EXPECT_STREQ(text, "x");
    EXPECT_EQ(Value("from"), 1);
    EXPECT_EQ(Value("child"), 1);
}

TEST_F(StoryScripts, LinesAndLabelsAreBounded) {
    std::string longLine = "x = 1 --" + std::string(200, 'c');
    std::string src = "function main()\n" + longLine + "\n\n\nLabel(\"" + std::string(60, 'L') + "\")\ny = 2\nend;--main\n";
    KStepLuaScript s(KLuaScript::NoState{});
    ASSERT_EQ(s.GetExeBuffer(src.data(), static_cast<int>(src.size())), 1);
    s.SetPosToMainStart();
    char line[104];
    // The 208-byte line is cut to 103 bytes plus the terminator. The rest is dropped: the next
    // call returns the following line, not the remainder.
    ASSERT_EQ(s.GetNextLine(s.GetExeText(), line), 1);
    EXPECT_EQ(std::string(line), longLine.substr(0, 103));
    ASSERT_EQ(s.GetNextLine(s.GetExeText(), line), 1); // empty lines are skipped
    EXPECT_EQ(std::string(line).substr(0, 6), "Label(");
    // Labels are cut to 45 bytes: a longer label still finds the line of its first 45 bytes.
    s.SetPosToMainStart();
    // An unknown label leaves the position where it was, so the first line of main comes next.
    s.GotoLabel("nowhere");
    ASSERT_EQ(s.GetNextLine(s.GetExeText(), line), 1);
    EXPECT_EQ(std::string(line), longLine.substr(0, 103));
    std::string src2 = "function main()\nLabel(\"" + std::string(45, 'L') + "\")\ny = 2\nend;--main\n";
    ASSERT_EQ(s.GetExeBuffer(src2.data(), static_cast<int>(src2.size())), 1);
    // The 60 letters are cut to 45 and then match. The position ends up behind the label line, so
    // y = 2 is read next.
    s.GotoLabel(std::string(60, 'L').c_str());
    ASSERT_EQ(s.GetNextLine(s.GetExeText(), line), 1);
    EXPECT_STREQ(line, "y = 2");
    // The last line without a line feed gets CR LF.
    std::string tail = "function main()\nz = 3";
    KStepLuaScript t(KLuaScript::NoState{});
    EXPECT_EQ(t.GetExeBuffer(tail.data(), static_cast<int>(tail.size())), 0); // no end of main
}

TEST_F(StoryScripts, BlocksBranch) {
    data.write("\\script\\if.lua",
               Crlf("function main()\nv = GetValue(\"sel\")\nif v == 1 then\nSetValue(\"br\", \"one\")\n"
                    "elseif v == 2 then\nSetValue(\"br\", \"two\")\nelse\nSetValue(\"br\", \"other\")\nend\n"
                    "if friend then\nSetValue(\"fr\", 1)\nend\nSetValue(\"after\", 1)\nend;--main\n"));
    const char *want[] = {"other", "one", "two"};
    for (int sel = 0; sel < 3; ++sel) {
        // The value set outlives each script, so after and fr are put back to 0; otherwise a
        // result of the previous round could pass for a new one.
        g_ScriptValueSet.SetValue("sel", sel);
        g_ScriptValueSet.SetValue("after", 0);
        g_ScriptValueSet.SetValue("fr", 0);
        ASSERT_NE(g_NewStoryScript("if.lua"), 0);
        g_StoryScriptList.Activate();
        char text[104];
        g_ScriptValueSet.GetValue("br", text);
        EXPECT_STREQ(text, want[sel]);
        EXPECT_EQ(Value("after"), 1);
        EXPECT_EQ(Value("fr"), 0); // friend is nil: the body must not run
        g_StoryScriptList.Activate();
        EXPECT_EQ(Count(), 0);
    }
}

TEST(ScriptValueSet, KindsDuplicatesAndFiles) {
    testsupport::ScriptDataDir data;
    KScriptValueSet set;
    EXPECT_EQ(set.SetValue("a", 5), 0);
    char text[104] = "x";
    // The name a holds an integer, so asking for a string fails and clears the buffer.
    EXPECT_EQ(set.GetValue("a", text), 0);
    EXPECT_STREQ(text, "");
    int v = -1;
    EXPECT_EQ(set.GetValue("A", &v), 0);
    EXPECT_EQ(v, 0);
    // SetValue returns 1 when it changed an existing name and 0 when it added a new one.
    EXPECT_EQ(set.SetValue("a", 6), 1);
    set.GetValue("a", &v);
    EXPECT_EQ(v, 6);
    set.SetValue("long", std::string(120, 'l').c_str());
    set.GetValue("long", text);
    EXPECT_EQ(std::string(text), std::string(103, 'l'));

    std::string file = data.write("\\vals.ini", "[Other]\r\nk=v\r\n[StringValue]\r\ns=one\r\n[IntegerValue]\r\nn=7\r\n");
    KScriptValueSet loaded;
    EXPECT_EQ(loaded.Load("\\missing.ini"), 0);
    EXPECT_EQ(loaded.Load("\\vals.ini"), 1);
    // Loading does not replace: the second load adds another s and another n, so both lists hold
    // two entries.
    EXPECT_EQ(loaded.Load("\\vals.ini"), 1);
    EXPECT_EQ(loaded.m_StringList.GetNodeCount(), 2);
    EXPECT_EQ(loaded.m_IntegerList.GetNodeCount(), 2);
    // With duplicates, setting and reading both use the first match, so 8 is read back although
    // the file's 7 was loaded twice.
    loaded.SetValue("n", 8); // the first copy
    loaded.GetValue("n", &v);
    EXPECT_EQ(v, 8);
    loaded.AddValue("t", "new");
    EXPECT_EQ(loaded.Save("\\vals.ini"), 1);
    std::string saved = testsupport::ReadText(file);
    EXPECT_NE(saved.find("[Other]\r\nk=v\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("t=new\r\n"), std::string::npos) << saved;
    KScriptValueSet again;
    again.Load("\\vals.ini");
    again.GetValue("t", text);
    EXPECT_STREQ(text, "new");
}

} // namespace
