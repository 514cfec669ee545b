#pragma once

// The main scene of the fuzz targets that feed it server messages: the real GameWorld headless on
// the engine, built once per process over the sample world's layouts with the panels that show
// server records open, the real facade and dispatcher, and a loopback game connection whose sends
// are only counted.
//
// Input: frames of an id byte, a uint16 body length (little-endian) and the body. An id outside
// the target's set picks one from it, so most inputs are well formed; a fixed-size message takes
// its table size (the body cut or padded with zeros), a variable one gets the body's length in its
// length word.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/player.h"
#include "core/world/sub_world.h"
#include "net/client_globals.h"
#include "net/fuzz_net_client.h"
#include "net/guild_messages.h"
#include "net/payload_walk.h"
#include "net/protocol_process.h"
#include "net/protocol_size.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/ref.h"
#include "platform/host/log.h"
#include "support/chat_layouts.h"
#include "support/common_dialog_layouts.h"
#include "support/creation_kit.h"
#include "support/desc_layouts.h"
#include "support/dialog_layouts.h"
#include "support/friend_kit.h"
#include "support/guild_kit.h"
#include "support/item_window_layouts.h"
#include "support/login_kit.h"
#include "support/market_layouts.h"
#include "support/npc_world.h"
#include "support/scene_harness.h"
#include "support/stall_layouts.h"
#include "support/task_kit.h"
#include "support/team_layouts.h"
#include "ui/base/panel_tags.h"

namespace scenefuzz {

// Enough for the longest walks through the scene, few enough that an input takes well under a second.
constexpr int kMaxMessages = 24;

[[noreturn]] inline void Fail(const char *why) {
    std::fprintf(stderr, "main scene: %s\n", why);
    std::abort();
}

inline long &Sends() {
    static long s_nSends = 0;
    return s_nSends;
}

// The real dispatcher; no one message may make the client send more than two.
class Sink : public iNetMsgSink {
public:
    bool OnNetMsg(const unsigned char *pMsg, size_t) override {
        const long nBefore = Sends();
        g_ProtocolProcess.ProcessNetMsg(pMsg);
        if (Sends() - nBefore > 2)
            Fail("one message made the client send more than 2 messages");
        return true;
    }
};

// The panels that show what the server sends, each opened by the scene's own opener.
inline void OpenPanels(GameWorld &w) {
    struct Panel {
        int nTag;
        void (*open)(GameWorld &);
    };
    static const Panel kPanels[] = {{GW_TAG_TONG_INFO, [](GameWorld &g) { g.OpenTongInfo(); }},
                                    {GW_TAG_TASK_INFO, [](GameWorld &g) { g.OpenTaskInfo(); }},
                                    {GW_TAG_RANK_INFO, [](GameWorld &g) { g.OpenRankInfo(); }},
                                    {GW_TAG_MARKET, [](GameWorld &g) { g.OpenMarket(); }},
                                    {GW_TAG_TEAM, [](GameWorld &g) { g.OpenTeamPanel(); }}};
    for (const Panel &p : kPanels)
        if (!w.IsPanelOpen(p.nTag))
            p.open(w);
}

struct Scene {
    testsupport::SceneHarness h;
    GameWorld *w = nullptr;
};

// Lives for the process.
inline Scene *Build() {
    host::setLogSink([](host::LogLevel, const std::string &, const std::string &) {});
    auto *s = new Scene;
    testsupport::SceneHarness &h = s->h;
    if (!h.ok())
        Fail("no GL context");
    // the layouts the sample world ships, and those of the trade and team panels
    testsupport::MergeLayouts(h.layout, testsupport::LoginLayouts());
    testsupport::MergeLayouts(h.layout, testsupport::CreationLayouts());
    for (const testsupport::LayoutTable *t :
         {&testsupport::ItemWindowLayouts(), &testsupport::CommonDialogLayouts(), &testsupport::DialogLayouts(),
          &testsupport::TaskLayouts(), &testsupport::GuildLayouts(), &testsupport::ChatLayouts(),
          &testsupport::FriendLayouts()})
        testsupport::MergeLayouts(h.layout, *t);
    for (const testsupport::LayoutTable &t : {testsupport::MarketLayouts(), testsupport::StallLayouts(),
                                              testsupport::DescLayouts(), testsupport::TeamLayouts()})
        testsupport::MergeLayouts(h.layout, t);
    testsupport::AddFriendSprites(h.pak);
    if (!testsupport::WriteGuildAssets(h.pak.dir().path(), h.pak) ||
        !testsupport::WriteTaskAssets(h.pak.dir().path(), h.pak) ||
        !eng::FileUtils::instance().createDirectory(h.pak.dir().file("UserData/Temp")))
        Fail("cannot write the panels' assets");
    if (!h.Build())
        Fail("no main scene");
    s->w = testsupport::SceneHarness::game();
    if (!s->w)
        Fail("the main scene is not the game world");
    CGameClient *client = nettest::ConnectCountingClient(Sends());
    if (!client)
        Fail("no loopback connection");
    g_pClient = client;
    h.UseRealFacade();
    g_InitProtocol();
    return s;
}

// What every input finds: the own player "Minh" on map 5 in view, no other NPC, no guild, the
// panels open. The world, the tables and the scene stay (built once); the records messages fill go.
inline void PutBack(Scene &s) {
    using testsupport::NpcWorld;
    NpcWorld &world = s.h.world;
    testsupport::RemoveAllNpcs();
    const int x = NpcWorld::CENTRE_X * 512 + 100, y = NpcWorld::CENTRE_Y * 1024 + 200;
    world.World().LoadMapC(NpcWorld::MAP_ID, NpcWorld::WORLD_ID, g_MakeRegionId(NpcWorld::CENTRE_X, NpcWorld::CENTRE_Y),
                           x, y, false);
    world.SetFrame(1000);
    KNpc &own = world.AddPlayer(x, y);
    std::snprintf(own.m_Name, sizeof(own.m_Name), "%s", "Minh");
    Player[CLIENT_PLAYER_INDEX].m_cTong.Init(CLIENT_PLAYER_INDEX);
    g_ResetTongMessageState();
    OpenPanels(*s.w);
}

// The ids of every handled server message.
inline const std::vector<uint8_t> &HandledIds() {
    static const std::vector<uint8_t> s_Ids = {
#define K_S2C_ID(id, name, ...) id,
        K_S2C_HANDLED(K_S2C_ID)
#undef K_S2C_ID
    };
    return s_Ids;
}

// Walks the input's frames through the real dispatcher, one logic frame after each; after(id)
// runs after each message's frame.
template <class After>
void Feed(Scene &s, const uint8_t *pData, size_t nSize, const std::vector<uint8_t> &ids, After after) {
    Sink sink;
    size_t at = 0;
    for (int k = 0; k < kMaxMessages && at + 3 <= nSize; ++k) {
        uint8_t nId = pData[at];
        if (std::find(ids.begin(), ids.end(), nId) == ids.end())
            nId = ids[nId % ids.size()];
        size_t nBody = static_cast<size_t>(pData[at + 1] | pData[at + 2] << 8);
        at += 3;
        nBody = std::min(nBody, nSize - at);
        const int nTable = g_GetProtocolSize(nId);
        std::vector<uint8_t> m;
        if (nTable > 0) {
            m.assign(static_cast<size_t>(nTable), 0);
            std::memcpy(m.data() + 1, pData + at, std::min(nBody, m.size() - 1));
        } else {
            nBody = std::min<size_t>(nBody, 65535 - 2);
            m.assign(3 + nBody, 0);
            m[1] = static_cast<uint8_t>((m.size() - 1) & 0xFF);
            m[2] = static_cast<uint8_t>((m.size() - 1) >> 8);
            std::memcpy(m.data() + 3, pData + at, nBody);
        }
        m[0] = nId;
        at += nBody;
        // an exact-size copy: a read past the message is a read past the buffer
        g_WalkNetPayload(m.data(), m.size(), sink, nullptr);
        s.h.step();
        after(nId);
    }
    eng::drainAutoreleasePool();
}

} // namespace scenefuzz
