/*
 * Runs the client's frame loop for the in-game scene and ties that layer's life to the scene
 * holding it. Each update first matches the side panel and campaign button to the current map,
 * then, under the game-loop mutex, pumps the network and runs the logic frames that are due.
 * Frames are counted against the core timer, so game speed does not follow the drawing rate.
 * Leaving can begin inside the pump or a logic frame, hence the repeated tests of m_bLeaving. The
 * battle-layout state is file-wide rather than per object, and the constructor resets it.
 */
#include "scene/game_world.h"

#include <unistd.h>

#include "base/steady_clock.h"
#include "base/wall_clock.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/world/core_globals.h"
#include "core/world/core_init.h"
#include "core/world/core_shell.h"
#include "core/world/scene_place.h"
#include "core/world/sub_world.h"
#include "net/client_globals.h"
#include "platform/engine/animation.h"
#include "platform/engine/director.h"
#include "platform/engine/layer.h"
#include "platform/engine/menu_item.h"
#include "platform/host/log.h"
#include "render/map_node_root.h"
#include "render/perf.h"
#include "render/sprite_frame_cache.h"
#include "render/visual_batch.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/scene_table.h"
#include "ui/base/ui_base.h"
#include "ui/character/information.h"
#include "ui/character/team2.h"

namespace {

// The battle-map switch: whether the side panel's battle layout is applied, whether the panel was
// visible before it, and whether the campaign button is shown. Every new scene starts afresh.
bool s_bBattleLayoutApplied = false;
bool s_bTeam2VisibleBefore = true;
bool s_bCampaignShown = false;

const int kBattleMaps[] = {324, 325, 379, 380};

// Without a sub world the result is -1, which matches no battle map, so the scene is then treated
// as being on an ordinary map.
int CurrentMapId() {
    return SubWorld ? SubWorld[0].m_nMapID : -1;
}

// The number of logic frames that should have run by now, rounded down: 100 ms gives 1, 1000 ms
// gives 18. The product is taken in 64 bits because 32-bit milliseconds times 18 could overflow.
uint32_t LogicTarget() {
    const uint64_t uElapsed = static_cast<uint32_t>(g_cTimer.GetElapse());
    return static_cast<uint32_t>(uElapsed * GameWorld::LOGIC_FRAMES_PER_SECOND / 1000);
}

} // namespace

bool GameWorld::IsBattleMap(int nMapId) {
    for (int id : kBattleMaps)
        if (id == nMapId)
            return true;
    return false;
}

void ApplyLayoutWithContentAlign(eng::Node *pNode, const char *pFile, const char *pSection) {
    if (pNode)
        ApplyLayoutToNode(pNode, pFile, pSection);
}

eng::Scene *GameWorld::scene() {
    eng::Scene *pScene = eng::Scene::create();
    if (!pScene)
        return nullptr;
    GameWorld *pLayer = new GameWorld();
    if (!pLayer->init()) {
        // The missing entry's name belongs to the layer, so it has to be logged before the release
        // below.
        host::log(host::LogLevel::Error, "GameWorld", "main scene not built: layout entry %s of %s missing",
                  pLayer->m_pMissingEntry, kLayoutFile);
        // The nodes already made may be recorded for the safe area: the destructor drops them.
        pLayer->release();
        return pScene;
    }
    // Hands the creation reference to the pool; from here the scene's child list keeps the layer
    // alive.
    pLayer->autorelease();
    pScene->addChild(pLayer, 0);
    return pScene;
}

GameWorld::GameWorld() {
    s_bBattleLayoutApplied = false;
    s_bTeam2VisibleBefore = true;
    s_bCampaignShown = false;
}

GameWorld::~GameWorld() {
    G1RetainedSpriteCacheClear();
    {
        CCriticalSection::Owner lock(m_GameLoopMutex);
        // The global is cleared only while it still points here, so a scene that has already taken
        // it over keeps it.
        if (g_pGameWorld == this)
            g_pGameWorld = nullptr;
    }
    RegisterDescSkillBar(false);
    RegisterRoleStateDesc(false);
    // The batch is closed only if it is queuing for this scene; one opened by another scene is
    // left alone.
    if (G1VisualBatchQueuing(this))
        G1VisualBatchClose();
    KuiLayout::ReleaseSafeAreaRecords(this);
    if (m_pTapAnimation) {
        m_pTapAnimation->release();
        m_pTapAnimation = nullptr;
    }
    while (KNode *p = m_SystemMessageList.RemoveHead())
        delete p;
    while (KNode *p = m_StaticGuageList.RemoveHead())
        delete p;
    // The map node root is kept for the process: it leaves this scene with the other children.
}

// True when no logic frame is due. RunLogicFrames raises the counter after Breathe returns, so a
// call from inside the last due frame still gets false.
bool GameWorld::isGameLoopPerfect() {
    return m_nGameLoop >= LogicTarget();
}

void GameWorld::update(float) {
    G1CoarseProfileStep();
    const bool bProfile = ::G1CoarseProfileEnabled();
    const double dUpdateStart = bProfile ? g_SteadyClockMs() : 0;

    const bool bOnBattleMap = IsBattleMap(CurrentMapId());
    UpdateBattleMapLayout(bOnBattleMap);
    UpdateCampaignButton(bOnBattleMap);

    {
        CCriticalSection::Owner lock(m_GameLoopMutex);
        // Read before the pump, so the network sample is judged by the client that existed when
        // the pump began.
        const bool bHadClient = g_pClient != nullptr;
        const double dNetStart = bProfile ? g_SteadyClockMs() : 0;
        const bool bPlaying = g_PumpNetwork(m_Reconnect, g_pCoreShell);
        if (bProfile && bHadClient)
            ::G1PerfAddSample(G1_PERF_NETWORK, g_SteadyClockMs() - dNetStart);
        // Leaving from inside the pump closed the world: no logic work on it this frame.
        if (bPlaying && !m_bLeaving) {
            const double dCoreStart = bProfile ? g_SteadyClockMs() : 0;
            if (g_pCoreShell)
                RunLogicFrames();
            LogVisualBatch();
            // Tested again because a logic frame may itself have started the leaving.
            if (!m_bLeaving)
                TryResumeCrossMapPath();
            if (bProfile)
                ::G1PerfAddSample(G1_PERF_CORE, g_SteadyClockMs() - dCoreStart);
        }
    }

    if (bProfile)
        ::G1PerfAddSample(G1_PERF_UPDATE, g_SteadyClockMs() - dUpdateStart);
}

// Acts on the change of map kind, not on every frame: after the battle layout is applied once, the
// player can hide or move the panel without it being forced back. The visibility saved at that
// moment picks the section restored afterwards; a panel hidden before the battle returns to
// Team2_Hide and invisible.
void GameWorld::UpdateBattleMapLayout(bool bOnBattleMap) {
    eng::Node *pTeam2 = childByTag(GW_TAG_TEAM2);
    KuiTeam2 *pPanel = dynamic_cast<KuiTeam2 *>(pTeam2);
    if (bOnBattleMap) {
        if (pTeam2 && !s_bBattleLayoutApplied) {
            s_bTeam2VisibleBefore = pTeam2->isVisible();
            if (pPanel)
                pPanel->SetTongKimMode(true);
            ApplyLayoutToNode(pTeam2, kLayoutFile, "Team2_Show");
            pTeam2->setVisible(true);
            s_bBattleLayoutApplied = true;
        }
        return;
    }
    if (!pTeam2) {
        // With the panel gone there is nothing to restore, and a panel made later must not receive
        // the old one's state.
        s_bBattleLayoutApplied = false;
        return;
    }
    if (!s_bBattleLayoutApplied)
        return;
    if (pPanel)
        pPanel->SetTongKimMode(false);
    ApplyLayoutToNode(pTeam2, kLayoutFile, s_bTeam2VisibleBefore ? "Team2_Show" : "Team2_Hide");
    pTeam2->setVisible(s_bTeam2VisibleBefore);
    s_bBattleLayoutApplied = false;
}

// Does work only when the map kind differs from what was last applied. Going back to an ordinary
// map also closes the campaign panel and empties its data, so the next battle starts without old
// text or positions.
void GameWorld::UpdateCampaignButton(bool bOnBattleMap) {
    if (!m_pCampaignButton || bOnBattleMap == s_bCampaignShown)
        return;
    s_bCampaignShown = bOnBattleMap;
    if (bOnBattleMap) {
        ApplyLayoutWithContentAlign(m_pCampaignButton, kLayoutFile, "ShortTools_Campaign_Show");
    } else {
        if (IsPanelOpen(GW_TAG_CAMPAIGN))
            removeChildByTag(GW_TAG_CAMPAIGN, true);
        SetPanelOpen(GW_TAG_CAMPAIGN, false);
        m_CampaignInfo.szText[0] = 0;
        m_CampaignInfo.nX = 0;
        m_CampaignInfo.nY = 0;
        m_mapCampainChild.clear();
        ApplyLayoutWithContentAlign(m_pCampaignButton, kLayoutFile, "ShortTools_Campaign_Hide");
    }
    m_pCampaignButton->setVisible(bOnBattleMap);
    m_pCampaignButton->setEnabled(bOnBattleMap);
}

void GameWorld::RunLogicFrames() {
    // The counter and the timer restart together. If the counter alone went to 0, the target would
    // stay large and the catch-up limit below would push the counter straight back up.
    if (m_nGameLoop > GAME_LOOP_RESTART) {
        m_nGameLoop = 0;
        g_cTimer.Passed(1);
    }
    const uint32_t uTarget = LogicTarget();
    // After a stall the backlog is dropped rather than replayed: with the counter at 100 and a
    // target of 110 it jumps to 107, and three frames run instead of ten.
    if (m_nGameLoop + MAX_CATCH_UP_FRAMES < uTarget)
        m_nGameLoop = uTarget - MAX_CATCH_UP_FRAMES;
    G1VisualBatchOpen(this);
    while (m_nGameLoop < uTarget && !m_bLeaving) {
        g_pCoreShell->Breathe();
        ++m_nGameLoop;
    }
    // Whatever the frames queued is flushed before the batch closes, also when leaving ended the
    // loop early.
    FlushVisualBatch();
    G1VisualBatchClose();
}

void GameWorld::LogVisualBatch() {
    G1VisualBatchReportStep();
}

void GameWorld::setMapScale(float fScale) {
    if (fScale == g_nMapScale)
        return;
    g_nMapScale = fScale;
    eng::Node *const nodes[] = {m_pBigMapLayer,   m_pMapLayer,    m_pMissileLayer,     m_pMissileSpecialLayer,
                                m_pJoyLayer,      m_pNpcLayer,    m_pNpcStateLayer,    m_pObjectLayer,
                                m_pObjAboveLayer, m_pDamageLayer, m_pNpcOverheadLayer, m_pMapNodeRoot};
    for (eng::Node *p : nodes)
        if (p)
            p->setScale(fScale);
    const eng::Size &visible = eng::Director::instance().visibleSize();
    // Keeps the screen centre fixed for layers that scale from their lower left corner: at width
    // 1000 and scale 0.6 the offset is 200, and the centre point 500 lands on 200 + 300 = 500.
    // Above scale 1 the offset is negative.
    const eng::Vec2 at((1 - fScale) * visible.width / 2, (1 - fScale) * visible.height / 2);
    for (eng::Node *p : nodes)
        if (p)
            p->setPosition(at);
}

void GameWorld::OpenReconnectPad(const char *pText, int nKind) {
    // Any pad under the tag goes first, so a repeated request replaces the text instead of
    // stacking pads.
    removeChildByTag(GW_TAG_INFORMATION, true);
    KuiInformation *p =
        KuiInformation::create(pText, nKind, nullptr, this, KuiCallback(&GameWorld::closeInforPadCallback));
    if (!p)
        return;
    addChild(p, HUD_Z, GW_TAG_INFORMATION);
    SetPanelOpen(GW_TAG_INFORMATION, true);
}

void GameWorld::CloseReconnectPad() {
    removeChildByTag(GW_TAG_INFORMATION, true);
}

void GameWorld::SavePrivateSetting() {
    g_UiBase.SavePrivateSetting();
}

bool GameWorld::HasChatListPanel() {
    return m_pChatList != nullptr;
}

uint32_t GameWorld::WallClockSeconds() {
    return static_cast<uint32_t>(g_WallClockSeconds());
}

void GameWorld::SleepMs(int nMs) {
    // Zero and negative times return at once; a negative one cast to the unsigned type would
    // become a very long wait.
    if (nMs > 0)
        usleep(static_cast<useconds_t>(nMs) * 1000);
}

// Callbacks whose work belongs to the HUD, input and panel code.
void GameWorld::closeChatListPad(eng::Node *) {}
void GameWorld::closePlayerFunPadCallback(eng::Node *) {}
void GameWorld::closeInforPadCallback(eng::Node *) {
    SetPanelOpen(GW_TAG_INFORMATION, false);
}

void g_RegisterMainScene() {
    g_RegisterSceneFactory(SceneNames::kMain, [] { return GameWorld::scene(); });
}
