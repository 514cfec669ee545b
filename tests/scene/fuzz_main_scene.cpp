// Server messages through the real dispatcher into the real main scene, headless on the engine,
// with the panels that show server records open, one logic frame after each message: no
// finding, no hang, and no message makes the client send more than two messages.
//
// Input: frames of an id byte, a uint16 body length (little-endian) and the body. An id that is
// not a handled server message picks one from the protocol table, so most inputs are well
// formed; a fixed-size message takes its table size (the body cut or padded with zeros), a
// variable one gets the body's length in its length word.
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
#include "scene/game_world_tags.h"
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
#include "support/scene_harness.h"
#include "support/stall_layouts.h"
#include "support/task_kit.h"
#include "support/team_layouts.h"

namespace {

constexpr uint8_t kHandled[] = {
#define K_S2C_ID(id, name, ...) id,
    K_S2C_HANDLED(K_S2C_ID)
#undef K_S2C_ID
};
constexpr size_t kHandledCount = sizeof(kHandled) / sizeof(kHandled[0]);
// Enough for the longest walks through the scene, few enough that an input takes well under a second.
constexpr int kMaxMessages = 24;

[[noreturn]] void Fail(const char *why) {
    std::fprintf(stderr, "main scene: %s\n", why);
    std::abort();
}

long g_nSends = 0;

class Sink : public iNetMsgSink {
public:
    bool OnNetMsg(const unsigned char *pMsg, size_t) override {
        const long nBefore = g_nSends;
        g_ProtocolProcess.ProcessNetMsg(pMsg);
        if (g_nSends - nBefore > 2)
            Fail("one message made the client send more than 2 messages");
        return true;
    }
};

bool IsHandled(uint8_t nId) {
    for (uint8_t h : kHandled)
        if (h == nId)
            return true;
    return false;
}

// The panels that show what the server sends, each opened by the scene's own opener.
const int kPanels[] = {GW_TAG_TONG_INFO, GW_TAG_TASK_INFO, GW_TAG_RANK_INFO, GW_TAG_MARKET, GW_TAG_TEAM};

void OpenPanels(GameWorld &w) {
    for (int nTag : kPanels) {
        if (w.IsPanelOpen(nTag))
            continue;
        switch (nTag) {
        case GW_TAG_TONG_INFO:
            w.OpenTongInfo();
            break;
        case GW_TAG_TASK_INFO:
            w.OpenTaskInfo();
            break;
        case GW_TAG_RANK_INFO:
            w.OpenRankInfo();
            break;
        case GW_TAG_MARKET:
            w.OpenMarket();
            break;
        case GW_TAG_TEAM:
            w.OpenTeamPanel();
            break;
        default:
            break;
        }
    }
}

struct Scene {
    testsupport::SceneHarness h;
    GameWorld *w = nullptr;
};

Scene *Build() {
    host::setLogSink([](host::LogLevel, const std::string &, const std::string &) {});
    auto *s = new Scene; // lives for the process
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
    CGameClient *client = nettest::ConnectCountingClient(g_nSends);
    if (!client)
        Fail("no loopback connection");
    g_pClient = client;
    h.UseRealFacade();
    g_InitProtocol();
    return s;
}

// What every input finds: the own player on map 5 in view, no other NPC, no guild, the panels
// open. The world, the tables and the scene stay (built once); the records messages fill go.
void PutBack(Scene &s) {
    testsupport::NpcWorld &world = s.h.world;
    for (int i = NpcSet.GetNextIdx(0); i > 0;) {
        const int nNext = NpcSet.GetNextIdx(i);
        KNpc &n = Npc[i];
        if (n.m_RegionIndex >= 0 && n.m_RegionIndex < MAX_REGION && SubWorld->m_Region) {
            n.ReleaseCell();
            SubWorld->m_Region[n.m_RegionIndex].RemoveNpc(i, false);
        }
        n.m_RegionIndex = -1;
        NpcSet.Remove(i);
        i = nNext;
    }
    NpcSet.Init();
    world.World().LoadMapC(testsupport::NpcWorld::MAP_ID, testsupport::NpcWorld::WORLD_ID,
                           g_MakeRegionId(testsupport::NpcWorld::CENTRE_X, testsupport::NpcWorld::CENTRE_Y),
                           testsupport::NpcWorld::CENTRE_X * 512 + 100, testsupport::NpcWorld::CENTRE_Y * 1024 + 200,
                           false);
    world.SetFrame(1000);
    KNpc &own =
        world.AddPlayer(testsupport::NpcWorld::CENTRE_X * 512 + 100, testsupport::NpcWorld::CENTRE_Y * 1024 + 200);
    std::snprintf(own.m_Name, sizeof(own.m_Name), "%s", "Minh");
    Player[CLIENT_PLAYER_INDEX].m_cTong.Init(CLIENT_PLAYER_INDEX);
    g_ResetTongMessageState();
    OpenPanels(*s.w);
}

} // namespace

// The scene and the world persist between inputs by design, so an input's allocation count never
// balances and every input would pay a whole-heap leak scan.
extern "C" int LLVMFuzzerInitialize(int *pArgc, char ***pArgv) {
    return nettest::TurnOffPerInputLeakScan(pArgc, pArgv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize) {
    static Scene *s_pScene = Build();
    Scene &s = *s_pScene;
    PutBack(s);
    Sink sink;
    size_t at = 0;
    for (int k = 0; k < kMaxMessages && at + 3 <= nSize; ++k) {
        uint8_t nId = pData[at];
        if (!IsHandled(nId))
            nId = kHandled[nId % kHandledCount];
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
    }
    eng::drainAutoreleasePool();
    return 0;
}
