// A "BlackList" section of any bytes (up to the first 0xFF), loaded from a settings file, then
// friend events on the groups: at most BLACK_LIST_LOAD_MAX names loaded, every stored name within
// a role name, and the black list the same after saving and loading again.
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/ini_file.h"
#include "support/files.h"
#include "ui/chat/friend_groups.h"

namespace {

// One path serves all inputs and each input overwrites the file. The folder object is never
// deleted, so the path stays usable for the whole run.
const std::string &File() {
    static const std::string s_path = [] {
        static testsupport::TempDir *dir = new testsupport::TempDir();
        return dir->file("blacklist.ini");
    }();
    return s_path;
}

// The strlen comparison finds a black-list name with a NUL inside, which the size limit alone
// would let through. States are checked for length only, while members must also have a name.
void CheckNames(const KFriendGroups &g) {
    for (const auto &e : g.BlackList())
        if (e.first.empty() || e.first.size() > KFriendGroups::ROLE_NAME_MAX ||
            std::strlen(e.first.c_str()) != e.first.size())
            std::abort();
    for (int i = 0; i < g.GroupCount(); ++i) {
        for (const auto &m : g.Group(i)->members)
            if (m.first.empty() || m.first.size() > KFriendGroups::ROLE_NAME_MAX)
                std::abort();
        for (const auto &s : g.Group(i)->states)
            if (s.first.size() > KFriendGroups::ROLE_NAME_MAX)
                std::abort();
    }
}

// Deletes the name from each group except nKeep. An nKeep of -1 equals no index, so the name then
// leaves all groups.
void LeaveOthers(KFriendGroups &g, int nKeep, const char *pName) {
    for (int i = 0; i < g.GroupCount(); ++i)
        if (i != nKeep)
            g.DeleteFriend(i, pName);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // An empty input skips memchr, since its data pointer may be null.
    const uint8_t *cut = size ? static_cast<const uint8_t *>(std::memchr(data, 0xFF, size)) : nullptr;
    const size_t nFile = cut ? static_cast<size_t>(cut - data) : size;
    const std::string section(reinterpret_cast<const char *>(data), nFile);
    if (!testsupport::WriteFile(File(), "[BlackList]\n" + section))
        std::abort();
    KIniFile f;
    KFriendGroups g;
    if (f.Load(File().c_str())) {
        // The returned count must equal the size of the list, so a name repeated in the section
        // may not be counted twice.
        const int n = g.LoadPrivateSetting(&f, "Minh");
        if (n < 0 || n > KFriendGroups::BLACK_LIST_LOAD_MAX || g.BlackList().size() != static_cast<size_t>(n))
            std::abort();
    }
    CheckNames(g);
    // Events: kind, group, state, name length (0..31), name.
    size_t i = cut ? nFile + 1 : size;
    // An event needs its four leading bytes. The name is cut to the bytes that are left, so a
    // short last event still runs: a length byte of 40 asks for 40 % 32 = 8 bytes, or fewer at the
    // end. Without a 0xFF byte the index starts at size and no event runs.
    while (i + 4 <= size) {
        const int nKind = data[i] % 7, nGroup = data[i + 1] % 4, nState = data[i + 2] % 7;
        const size_t nLen = std::min<size_t>(data[i + 3] % 32, size - i - 4);
        const std::string name(reinterpret_cast<const char *>(data + i + 4), nLen);
        i += 4 + nLen;
        const char *p = name.c_str();
        switch (nKind) {
        case 0: // FriendInfo
            // The name leaves the other groups before it is added, so an event that moves a person
            // does not leave the name in two groups.
            LeaveOthers(g, nGroup, p);
            g.AddFriendInfo(nGroup, p, "data");
            g.FriendStatus(nGroup, p, nState);
            break;
        case 1: // AddPeople
            LeaveOthers(g, nGroup, p);
            g.AddFriendInfo(nGroup, p, "");
            g.FriendStatus(nGroup, p, KFriendGroups::STATE_ONLINE);
            break;
        case 2: // RemovePeople
            // The search result goes straight into the delete, so a name that is in no group
            // exercises that path too.
            g.DeleteFriend(g.FindUnitIndexByRoleNameAtServerUnit(p), p);
            break;
        case 3: { // FriendStatus
            const int nAt = g.FindUnitIndexByRoleNameAtServerUnit(p);
            // States 4 to 6 take the person out of the group, 0 to 3 are stored as the new state.
            if (nState >= 4)
                g.DeleteFriend(nAt, p);
            else
                g.FriendStatus(nAt, p, nState);
            break;
        }
        case 4: // AddFriend, accepted
            // An accepted friend first leaves the black list and then every group, so that the add
            // below starts from nothing.
            g.RemoveBlackList(p);
            LeaveOthers(g, -1, p);
            g.AddFriendInfo(KFriendGroups::GROUP_FRIENDS, p, "");
            g.FriendStatus(KFriendGroups::GROUP_FRIENDS, p, KFriendGroups::STATE_ONLINE);
            break;
        case 5:
            g.AddBlackList(p, "", "Minh");
            break;
        default:
            g.RemoveBlackList(p);
            break;
        }
        (void)g.OrderedMembers(nGroup);
    }
    CheckNames(g);
    KIniFile out;
    // The saved settings go through their text form and back into a new object. Equal sizes
    // together with every old name being found show that no name was lost, added or changed on the
    // way.
    g.SavePrivateSetting(&out);
    std::string text;
    out.SaveToText(text);
    KIniFile back;
    if (!back.LoadFromBuffer(text.data(), text.size()))
        std::abort();
    KFriendGroups again;
    again.LoadPrivateSetting(&back, "Minh");
    if (again.BlackList().size() != g.BlackList().size())
        std::abort();
    for (const auto &e : g.BlackList())
        if (!again.IsInBlackName(e.first.c_str()))
            std::abort();
    return 0;
}
