// Another player's link data through the item rebuild, the position reader and the web-address
// check: no finding, the pool is empty again after each item, positions come back inside their
// bounds or are refused, and only plain http(s) addresses pass.
#include <cctype>
#include <cstdlib>
#include <string>

#include "chat_link_tables.h"
#include "core/player/item.h"
#include "core/player/item_generator.h"
#include "core/player/item_set.h"
#include "platform/engine/message_box.h"
#include "support/core_pools.h"
#include "support/data_root.h"
#include "support/files.h"
#include "ui/chat/emoji.h"
#include "ui/chat/link_element_node.h"

namespace {

// The setup runs on the first input only. The pools and the folder are held by static pointers
// that are never deleted, so they stay valid for every later input. The link tables are written
// under the data root before the item set and generator start.
void Start() {
    static bool s_bDone = false;
    if (s_bDone)
        return;
    s_bDone = true;
    static testsupport::TempDir *dir = new testsupport::TempDir();
    static coretest::Pools *pools = new coretest::Pools();
    (void)pools;
    testsupport::UseDataRoot(dir->path());
    if (!chattest::WriteChatLinkTables(dir->path()))
        std::abort();
    ItemSet.Init();
    if (!ItemGen.Init())
        std::abort();
    eng::clearMessageBoxes();
}

bool PlainAddress(const std::string &s) {
    std::string lower;
    for (char c : s)
        lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    const size_t nPrefix = lower.rfind("https://", 0) == 0 ? 8 : lower.rfind("http://", 0) == 0 ? 7 : 0;
    if (!nPrefix || s.size() <= nPrefix || s.size() > 255)
        return false;
    for (unsigned char c : s)
        if (c < 0x21 || c > 0x7E)
            return false;
    return true;
}

// An index of 0 means that no item was made, so there is nothing to remove. The used count must
// match in both cases, which also catches a refused rebuild that keeps its slot.
void CheckItem(const std::string &data) {
    const int nUsed = ItemSet.GetUsedCount();
    const int n = Emoji::createItemByBuff(data.c_str());
    if (n < 0 || n >= MAX_ITEM)
        std::abort();
    if (n > 0)
        ItemSet.Remove(n);
    if (ItemSet.GetUsedCount() != nUsed)
        std::abort();
}

void CheckPosition(const std::string &data) {
    // The start value -7 lies outside the accepted bounds, so a success that leaves an output
    // unset fails, and so does a refusal that writes one.
    int nMap = -7, nX = -7, nY = -7;
    if (ChatLinkReadPosition(data.c_str(), &nMap, &nX, &nY)) {
        if (nMap <= 0 || nX < 1 || nX > 65535 || nY < 1 || nY > 65535)
            std::abort();
    } else if (nMap != -7 || nX != -7 || nY != -7) {
        std::abort();
    }
}

void CheckWeb(const std::string &data) {
    if (ChatLinkIsWebAddress(data) != PlainAddress(data))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Start();
    if (size == 0)
        return 0;
    // The first byte picks the check and the rest is the link data. Kinds without a case of their
    // own run through all three checks.
    const int nKind = data[0] % (LINK_KIND_LAST + 1);
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    switch (nKind) {
    case LINK_KIND_ITEM:
        CheckItem(text);
        break;
    case LINK_KIND_POSITION:
        CheckPosition(text);
        break;
    case LINK_KIND_WEB:
        CheckWeb(text);
        break;
    default:
        CheckItem(text);
        CheckPosition(text);
        CheckWeb(text);
        break;
    }
    return 0;
}
