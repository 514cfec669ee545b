// The built library exports exactly the native entry points that the Java side's contract lists.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// rfind with start position 0 can match only at the front, so this is a prefix test; a symbol with
// "Java_" further inside does not count.
bool IsJniName(const std::string &s) {
    return s.rfind("Java_", 0) == 0 || s.rfind("JNI_", 0) == 0;
}

// The first column of the contract's table of native entry points.
std::set<std::string> ContractEntries(const std::string &path) {
    // A file that cannot be opened ends the loop at once and gives an empty set, which the
    // caller's size check turns into a failure.
    std::ifstream in(path);
    std::set<std::string> out;
    std::string line;
    bool inTable = false;
    while (std::getline(in, line)) {
        // Each "## " heading sets or clears the flag, so the next such heading ends the table. The
        // match is exact: trailing blanks would leave the table unread.
        if (line.rfind("## ", 0) == 0) {
            inTable = line == "## Native entry points";
            continue;
        }
        if (!inTable || line.rfind("| `", 0) != 0)
            continue;
        // The row's opening is three characters long, so the name starts at 3: "| `Java_x` |" has
        // its closing backtick at 9 and gives substr(3, 6), "Java_x".
        const size_t end = line.find('`', 3);
        if (end != std::string::npos)
            out.insert(line.substr(3, end - 3));
    }
    return out;
}

// The library's defined dynamic symbols of the JNI kinds, through the toolchain's nm.
bool ExportedEntries(const std::string &nm, const std::string &library, std::set<std::string> &out) {
    // The quotes carry paths with spaces through the shell that popen starts.
    const std::string command = "'" + nm + "' -D --defined-only '" + library + "'";
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return false;
    char buf[1024];
    std::string text;
    while (size_t n = std::fread(buf, 1, sizeof buf, p))
        text.append(buf, n);
    // A shell that cannot find nm also ends with a nonzero status, so a missing tool is told apart
    // from a library without entries.
    if (pclose(p) != 0)
        return false;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string address, kind, name;
        // Lines with fewer than three words are skipped.
        if (words >> address >> kind >> name && IsJniName(name))
            out.insert(name);
    }
    return true;
}

TEST(JniExports, TheLibraryExportsExactlyTheContractsEntryPoints) {
#if defined(GAME_LIBRARY) && defined(GAME_NM) && defined(JAVA_CONTRACT)
    const std::set<std::string> contract = ContractEntries(JAVA_CONTRACT);
    // Without this floor, a renamed heading would leave an empty list to compare.
    ASSERT_GT(contract.size(), 10u) << JAVA_CONTRACT;
    for (const std::string &name : contract)
        EXPECT_TRUE(IsJniName(name)) << name;
    std::set<std::string> exported;
    ASSERT_TRUE(ExportedEntries(GAME_NM, GAME_LIBRARY, exported)) << GAME_NM << " " << GAME_LIBRARY;
    for (const std::string &name : contract)
        EXPECT_TRUE(exported.count(name)) << "listed, not exported: " << name;
    for (const std::string &name : exported)
        EXPECT_TRUE(contract.count(name)) << "exported, not listed: " << name;
#else
    GTEST_SKIP() << "this build makes no shared library";
#endif
}

} // namespace
