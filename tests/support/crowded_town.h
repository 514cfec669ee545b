#pragma once

// The whole client's frame on a crowded town, for the frame benchmark and the allocation test:
// the real main scene (GameWorld) on the engine at 1280 x 720, the real facade and dispatcher,
// the scene place opened on the sample world's town (the world mkworld builds, once a process),
// a loopback game server whose stream moves the world, and on screen:
// - 200 NPCs around the own player: 100 monsters and 100 players with names, titles and life
//   bars; a third of them speak (chat bubbles) and take damage numbers from the stream;
// - about 100 darts in flight, thrown by the players at points before them, and their launch
//   flashes (the sample world's missile skill, its tables loaded as the core's start-up does);
// - the HUD, the mini map, the bag open, and the chat strip fed 5 lines a second.
// Each frame the server sends the stream's next piece (as many walks as a tenth of the crowd, of
// the monsters only, the players' casts, the damage numbers of the third, a channel line every
// 12th frame) and the scene pumps what has arrived.
// Header-only: it needs the game layer and the world builder, which the support libraries do not
// link.
//
//   testsupport::CrowdedTown t;     // world, scene, connection, crowd
//   t.warm();                       // frames until the world is steady
//   uint32_t draws = t.frame();     // one steady frame

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/code_page.h"
#include "core/npc/missle.h"
#include "core/npc/missle_set.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/world/core_draw.h"
#include "core/world/core_init.h"
#include "core/world/core_option.h"
#include "core/world/scene_place.h"
#include "core/world/stand_in.h"
#include "core/world/sub_world.h"
#include "net/client_globals.h"
#include "net/net_client_link.h"
#include "net/protocol_size.h"
#include "platform/engine/draw_stats.h"
#include "platform/engine/list_view.h"
#include "platform/host/log.h"
#include "render/world_keys.h"
#include "scene/game_world.h"
#include "ui/base/panel_tags.h"
#include "support/chat_msg_writer.h"
#include "support/files.h"
#include "support/item_window_layouts.h"
#include "support/layout_kit.h"
#include "support/scene_harness.h"
#include "support/scene_servers.h"
#include "support/world_msg_writer.h"
#include "tools/mkworld/mkworld.h"
#include "tools/mkworld/world_desc.h"
#include "ui/chat/chat_list.h"
#include "ui/chat/player_fun.h"

namespace testsupport {

class CrowdedTown {
public:
    static constexpr int kMonsters = 100, kPlayers = 100, kCrowd = kMonsters + kPlayers;
    static constexpr int kFirstNpc = 200;  // NPC slots of the crowd, the own player's apart
    static constexpr int kSpeakEvery = 3;  // one in three speaks and is hit
    static constexpr int kWalkEvery = 5;   // one monster in five walks each frame
    static constexpr int kChatEvery = 12;  // frames between chat lines: 5 a second at 60
    static constexpr int kChannel = 0x21;
    static constexpr int kWarmFrames = 240;
    static constexpr size_t kStreamFrames = 720;
    static constexpr const char *kBubblePicture = "ui/chatbg.png";
    static constexpr int kDartSkill = 2;   // the sample world's missile skill
    static constexpr int kCastEvery = 60;  // frames between two casts of a player
    static constexpr int kCastReach = 200; // map units before the caster

    // What the stream brings besides the walks: every frame new damage numbers and darts and, 5
    // times a second, a chat line (marks that come and go); the damage numbers and darts alone; or
    // nothing more (the marks of the set-up stand).
    enum Stream { kWalksAndMarks, kWalksAndDamage, kWalksOnly };

    explicit CrowdedTown(Stream stream = kWalksAndMarks) : m_Kind(stream) { m_bOk = Start(); }
    ~CrowdedTown() {
        DropMissiles();
        if (m_pGame)
            m_pGame->release();
        g_SetNetClient(nullptr);
        m_bIsPlayerInGame = 0;
        h.UseRecordingFacade();
        if (m_bPlace) {
            g_ScenePlace.ClosePlace();
            g_SetScenePlace(&h.world.place);
        }
        SetCoreOption(CORE_OPTION_ALL_DAMAGE, m_nAllDamage);
        g_SetVisibleSize(0, 0);
        if (Player)
            Player[CLIENT_PLAYER_INDEX].m_nIndex = 0;
    }
    CrowdedTown(const CrowdedTown &) = delete;
    CrowdedTown &operator=(const CrowdedTown &) = delete;

    bool ok() const { return m_bOk; }
    // What failed when not ok.
    const std::string &why() const { return m_Why; }
    GameWorld *game() const { return m_pGame; }

    // Frames until the world is steady: every overhead made, the ground composed, the chat strip
    // full and every mark of the stream come and gone at least once; with chat lines, until the
    // channel panel's page holds its last rows too (each line after that takes the oldest row's
    // place).
    void warm() {
        for (int i = 0; i < kWarmFrames; ++i)
            frame();
        if (m_Kind != kWalksAndMarks || !m_pGame->m_pPlayerFun)
            return;
        const eng::ListView *pAll = m_pGame->m_pPlayerFun->pageList(KuiPlayerFun::PAGE_ALL);
        // A line more with each frame's piece until the page is full (the stream's pace alone
        // takes 600 frames, minutes under the sanitizers): the one before the stream's next, so
        // that the lines still come round in turn.
        for (int f = 0; f < 2 * (KuiPlayerFun::PAGE_ROWS_MAX + 1) && pAll &&
                        pAll->items().size() < static_cast<size_t>(KuiPlayerFun::PAGE_ROWS_MAX);
             ++f) {
            Bytes piece = m_Stream[m_nFrame % m_Stream.size()];
            const size_t next = (m_nFrame / kChatEvery + 1) * kChatEvery % kStreamFrames / kChatEvery;
            const ChatBytes line = ChatLine(next + kLineCycle - 1);
            piece.insert(piece.end(), line.begin(), line.end());
            m_pNet->game.sendFrame(piece);
            Delivered();
            step();
        }
    }

    // One frame: the stream's next piece sent, then the scene's update and draw. Its draw calls.
    uint32_t frame() {
        send();
        return step();
    }
    // The two halves of a frame: what the test's server does, and what the client does.
    void send() {
        m_pNet->game.sendFrame(m_Stream[m_nFrame % m_Stream.size()]);
        Delivered();
    }
    uint32_t step() {
        h.step();
        ++m_nFrame;
        return eng::drawCallCount();
    }

    SceneHarness h;

private:
    // The sample world, built on first use into a folder that lives for the process; empty when
    // it cannot be built.
    static const std::string &SampleWorld() {
        static TempDir *s_pDir = new TempDir;
        static const std::string s_World = [] {
            mkworld::Options o;
            o.out = s_pDir->file("world");
            o.worldDir = mkworld::DefaultWorldDir();
            std::string error;
            if (mkworld::Build(o, &error) != mkworld::kBuilt) {
                std::fprintf(stderr, "sample world: %s\n", error.c_str());
                return std::string();
            }
            return o.out;
        }();
        return s_World;
    }

    // The real scene place on the town's region, its regions loaded, the own player at the entry.
    bool OpenTown() {
        g_SetScenePlace(&g_ScenePlace);
        m_bPlace = true;
        // The place's loader thread serves every town of the process and stops before the place
        // itself is destroyed, as the core's shutdown stops it.
        static const bool s_bStopAtExit = std::atexit(g_TerminateScenePlace) == 0;
        (void)s_bStopAtExit;
        if (!g_ScenePlace.Initialize() || !WaitFor([] { return g_ScenePlace.IsReady(); }))
            return false;
        // as the start-up hands the core the view
        g_pCoreShell->SetRepresentAreaSize(SceneHarness::kWidth, SceneHarness::kHeight);
        const int x = m_Desc.entry.x, y = m_Desc.entry.y;
        h.world.World().LoadMapC(m_Desc.mapId, 1, g_MakeRegionId(x / 512, y / 1024), x, y, false);
        if (!WaitFor([] { return g_ScenePlace.GetLoadingIndex() == -1; }))
            return false;
        h.world.SetFrame(1000);
        KNpc &own = h.world.AddPlayer(x, y);
        std::snprintf(own.m_Name, sizeof(own.m_Name), "%s", g_Utf8ToTcvn("Minh").c_str());
        m_nX = x, m_nY = y;
        h.step(2);
        return true;
    }

    bool Fail(const std::string &why) {
        m_Why = why;
        return false;
    }

    bool Start() {
        host::setLogSink([](host::LogLevel, const std::string &, const std::string &) {});
        const std::string &world = SampleWorld();
        if (world.empty() || !h.ok())
            return Fail(world.empty() ? "no sample world" : "no GL context");
        std::string error;
        if (!world::ReadServerDesc(world, &m_Desc, &error))
            return Fail("the sample world's description: " + error);
        for (const char *pak : mkworld::kPakNames)
            h.pak.AddPak(world + "/paks/" + pak);
        // The speech bubble's picture, which the HUD's own assets do not carry.
        if (!WriteFile(h.pak.dir().file(kBubblePicture), ReadFile(world + "/assets/" + kBubblePicture)))
            return Fail("the speech bubble's picture cannot be copied");
        MergeLayouts(h.layout, ItemWindowLayouts());
        if (!h.WriteFixtures())
            return Fail("the scene's files cannot be written");
        if (!h.Build() || !(m_pGame = SceneHarness::game()))
            return Fail("no main scene");
        m_pGame->retain();
        h.UseRealFacade();
        g_InstallNetClient();
        g_InitProtocol();
        // Made only now: a loopback server stops waiting after its idle time, which building the
        // world can outlast under a sanitizer.
        m_pNet = std::make_unique<SceneConnections>();
        if (!m_pNet->ConnectGame())
            return Fail("no game connection");
        WatchReads();
        m_nAllDamage = GetCoreOption(CORE_OPTION_ALL_DAMAGE);
        SetCoreOption(CORE_OPTION_ALL_DAMAGE, 1);
        if (!LoadSkills())
            return Fail("the skill tables did not load");
        if (!OpenTown())
            return Fail("the town did not open");
        AddCrowd();
        RecordStream();
        if (!EnterGame())
            return Fail("the world's sync end was not heard");
        if (!OpenChannel())
            return Fail("the chat channel was not heard");
        m_pGame->OpenBag();
        // The NPC world's recorder would keep every stand-in call of the core's loop: a device has
        // no observer.
        g_SetStandInObserver(nullptr);
        return true;
    }

    // The client's socket thread reads, stages what it read, and reads again: whatever it had
    // read when it calls for the next read is staged for the frame's pump. Counted from before
    // the first frame the server writes.
    struct Reads {
        std::atomic<uint64_t> read{0}, staged{0};
    };
    void WatchReads() {
        std::shared_ptr<Reads> reads = m_pReads;
        g_pClient->SetRecvFunction([reads](int fd, void *pData, size_t nLength, int nFlags) {
            reads->staged.store(reads->read.load());
            const ssize_t r = ::recv(fd, pData, nLength, nFlags);
            if (r > 0)
                reads->read.fetch_add(static_cast<uint64_t>(r));
            return r;
        });
    }
    // Each frame's piece reaches the client's next step, whatever the machine's load: the stream
    // is the same in every run. A wait that outlasts its bound lets the step run anyway (the
    // staging may be full until the step drains it).
    void Delivered() {
        const uint64_t nFrames = m_pNet->game.framesQueued();
        auto until = [](auto done) {
            for (int i = 0; i < 200000 && !done(); ++i)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
        };
        until([&] { return m_pNet->game.framesWritten() >= nFrames; });
        const uint64_t nBytes = m_pNet->game.frameBytes();
        until([&] { return m_pReads->staged.load() >= nBytes; });
    }

    // Crowd member i's place on a 20 x 10 grid around the player, moved dx along its row.
    void Spot(size_t i, int dx, int &x, int &y) const {
        x = m_nX - 570 + 60 * static_cast<int>(i % 20) + dx;
        y = m_nY - 600 + 128 * static_cast<int>(i / 20);
    }

    // The crowd on its grid.
    void AddCrowd() {
        const std::string monster = g_Utf8ToTcvn("Sói Xám "), player = g_Utf8ToTcvn("Hiệp Khách ");
        const std::string say = g_Utf8ToTcvn("Ai đi cùng không?");
        for (int i = 0; i < kCrowd; ++i) {
            const bool bMonster = i < kMonsters;
            int x = 0, y = 0;
            Spot(static_cast<size_t>(i), 0, x, y);
            KNpc &n = h.world.AddNpc(kFirstNpc + i, bMonster ? 0 : NPC_KIND_PLAYER, bMonster ? 0 : -1, x, y);
            std::snprintf(n.m_Name, sizeof(n.m_Name), "%s%d", (bMonster ? monster : player).c_str(), i);
            n.m_CurrentLifeMax = 100;
            n.m_CurrentLife = 30 + i % 70;
            n.m_CurrentCamp = bMonster ? 1 : 0;
            if (!bMonster)
                n.m_TitleId = 1 + i % 4;
            if (i % kSpeakEvery == 0)
                n.SetChatInfo(say.c_str(), static_cast<int>(say.size()));
            m_Ids.push_back(n.m_dwID);
        }
    }

    // The end of the world's sync, as the server sends it after the entry: the client is in the
    // game from then on (the mini map draws its picture only then).
    bool EnterGame() {
        m_pNet->game.sendFrame(SyncEndMsg());
        return WaitFor([&] {
            h.step(1, 0);
            return m_bIsPlayerInGame.load() != 0;
        });
    }

    // The channel the chat lines come on, known to the client before the stream starts.
    bool OpenChannel() {
        m_pNet->game.sendFrame(WriteChatChannelId("WORLD", kChannel, 5, 2));
        KChatChannels &ch = m_pGame->m_pPlayerFun->channels();
        return WaitFor([&] {
            h.step(1, 0);
            return ch.FindActivateChannelIndex(static_cast<unsigned>(kChannel)) >= 0;
        });
    }

    // The stream, recorded once: a piece a frame, repeating after kStreamFrames (when every
    // walk, damage number and line of it has come round).
    void RecordStream() {
        m_Stream.resize(kStreamFrames);
        for (size_t f = 0; f < m_Stream.size(); ++f) {
            Bytes &piece = m_Stream[f];
            auto add = [&piece](const std::vector<uint8_t> &m) { piece.insert(piece.end(), m.begin(), m.end()); };
            // As many walks as a tenth of the crowd, all monsters': a walk would break a player's cast.
            for (size_t i = f % kWalkEvery; i < kMonsters; i += kWalkEvery) {
                int x = 0, y = 0;
                Spot(i, (f / kWalkEvery) % 2 ? 16 : -16, x, y); // back and forth along the row
                add(NpcPointMsg(S2C_NET_COMMAND_WALK, m_Ids[i], x, y));
            }
            if (m_Kind == kWalksOnly)
                continue;
            AddCasts(f, add);
            for (size_t i = (f % 20) * kSpeakEvery; i < m_Ids.size(); i += 20 * kSpeakEvery)
                add(NpcFlyCharMsg(m_Ids[i], 0, 100 + static_cast<int>(f % 900)));
            if (m_Kind == kWalksAndMarks && f % kChatEvery == 0)
                add(ChatLine(f / kChatEvery));
        }
    }

    // The stream's k-th chat line on the channel.
    static ChatBytes ChatLine(size_t k) {
        return WriteChatChannel(kSenders[k % 4], kChannel, g_Utf8ToTcvn(kLines[k % 3]));
    }

    // The skill and missile tables from the world's paks and the missile pool, read and made as the
    // core's start-up does.
    static bool LoadSkills() {
        MissleSet.Init();
        return g_OrdinSkillsSetting.Load("\\settings\\Skills.txt") &&
               g_MisslesSetting.Load("\\settings\\Missles.txt") && InitSkillSetting() && InitMissleSetting();
    }

    // The missiles in flight and the templates, gone with the town.
    static void DropMissiles() {
        for (int i = 1; i < MAX_MISSLE; ++i)
            MissleSet.Remove(i);
        for (KMissle &t : g_MisslesLib)
            t.ResetToFresh(), t.m_nIndex = -1;
    }

    // Stream frame f's casts: the players whose turn it is throw a dart at a point before them.
    template <class Add> void AddCasts(size_t f, Add &add) const {
        for (size_t i = kMonsters + f % kCastEvery; i < m_Ids.size(); i += kCastEvery) {
            int x = 0, y = 0;
            Npc[kFirstNpc + static_cast<int>(i)].GetMpsPos(&x, &y);
            add(NpcSkillMsg(S2C_NET_COMMAND_SKILL, m_Ids[i], kDartSkill, 1, x, y - kCastReach));
        }
    }

    // Frames without time passing until done() holds; false after the bound.
    template <class F> bool WaitFor(F done) {
        for (int i = 0; i < 2000; ++i) {
            if (done())
                return true;
            usleep(1000);
        }
        return done();
    }

    Stream m_Kind;
    std::unique_ptr<SceneConnections> m_pNet;
    world::WorldDesc m_Desc;
    GameWorld *m_pGame = nullptr;
    bool m_bOk = false, m_bPlace = false;
    std::string m_Why;
    int m_nAllDamage = 0;
    int m_nX = 0, m_nY = 0;
    size_t m_nFrame = 0;
    std::shared_ptr<Reads> m_pReads = std::make_shared<Reads>();
    std::vector<uint32_t> m_Ids;
    std::vector<Bytes> m_Stream;
    static constexpr const char *kSenders[4] = {"Lan", "Tuan", "Hoa", "Bao"};
    static constexpr size_t kLineCycle = 12; // senders and texts come round together
    static constexpr const char *kLines[3] = {"Ai đi đánh sói không?", "Bán thuốc giá rẻ", "Tổ đội ở cổng làng"};
};

} // namespace testsupport
