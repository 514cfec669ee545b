#pragma once

// The fixed world of the chat-text fuzz targets: the 140 short codes (their sprites absent, so no
// texture is made), two named maps, the item tables and pools. Made once per process.

#include <cstdlib>
#include <string>

#include "base/code_page.h"
#include "chat_catalogue.h"
#include "chat_link_tables.h"
#include "core/player/item_generator.h"
#include "core/player/item_set.h"
#include "platform/engine/message_box.h"
#include "support/core_pools.h"
#include "support/map_writer.h"
#include "support/sprite_pak.h"
#include "ui/chat/emoji.h"

namespace chattest {

inline std::vector<CatalogueEntry> FuzzCatalogue() {
    std::vector<CatalogueEntry> out = FixedCatalogue();
    for (CatalogueEntry &e : out)
        e.spr = "\\spr\\emoji\\absent.spr";
    return out;
}

// The data root of the world (its pak's folder); the catalogue in the pak or left to the caller.
inline const std::string &StartChatFuzzWorld(bool bPakCatalogue) {
    static testsupport::SpritePak *pak = nullptr;
    if (pak)
        return pak->dir().path();
    pak = new testsupport::SpritePak();
    static coretest::Pools *pools = new coretest::Pools();
    (void)pools;
    const std::string ini = CatalogueIni(FuzzCatalogue());
    if (bPakCatalogue)
        pak->AddFile("\\Ui\\表情大全.ini", std::vector<uint8_t>(ini.begin(), ini.end()));
    else
        pak->AddFile("\\settings\\none.ini", {'[', 'a', ']', '\n'});
    if (!pak->Open() || !WriteChatLinkTables(pak->dir().path()) ||
        !testsupport::WriteMapList(pak->dir().path(), {{11, "ba", g_MakeTcvn("Ba Lăng Huyện").str()}}))
        std::abort();
    ItemSet.Init();
    if (!ItemGen.Init())
        std::abort();
    eng::clearMessageBoxes();
    Emoji::loadEmoji();
    return pak->dir().path();
}

} // namespace chattest
