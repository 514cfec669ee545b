// Entering the world at each sync end, map changes, the modal touch lock, the cross-map walk and
// leaving the world.
#include <cstdint>
#include <cstring>
#include <string>

#include "autoplay/auto_play_panel.h"
#include "base/ini_file.h"
#include "base/secret_settings.h"
#include "core/npc/npc.h"
#include "core/player/ime_item.h"
#include "core/player/player.h"
#include "core/world/auto_play.h"
#include "core/world/client_protocol.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/scene_place_if.h"
#include "core/world/sub_world.h"
#include "core/world/sub_world_set.h"
#include "net/account_messages.h"
#include "net/client_globals.h"
#include "net/client_reset.h"
#include "net/game_client.h"
#include "platform/engine/animation.h"
#include "platform/engine/edit_box.h"
#include "platform/engine/label.h"
#include "platform/engine/rich_text.h"
#include "platform/engine/sprite_frame.h"
#include "platform/engine/texture_cache.h"
#include "scene/game_world.h"
#include "scene/joystick.h"
#include "ui/base/game_globals.h"
#include "ui/base/scene_table.h"
#include "ui/base/trans_scene.h"
#include "ui/base/ui_base.h"
#include "ui/character/team2.h"
#include "ui/chat/chat_centre.h"
#include "ui/chat/static_guage.h"

namespace {

// Saved task values of the skill bar (the left skill, then the bar's slots) and of the quick bar
// (two values per slot: the kind's digits, then its detail).
enum {
    // LoadTaskSetting walks 260 to 269 as one run, so the left skill has to stay directly before
    // the bar's slots.
    TASK_LEFT_SKILL = 260,
    TASK_SUB_SKILL_FIRST = 261,
    TASK_SUB_SKILL_LAST = 269,
    // Slot k keeps its pair at 270 + 2k and 271 + 2k, so slot 3 reads 276 and 277.
    TASK_QUICK_BAR_FIRST = 270,
};

// A missing core reads as 0, which LoadTaskSetting treats like a slot that was not saved.
int TaskValue(int nTask) {
    return g_pCoreShell ? g_pCoreShell->GetTaskValue(nTask) : 0;
}

void ClearTaskValue(int nTask) {
    if (g_pCoreShell)
        g_pCoreShell->OperationRequest(CORE_OP_SET_TASK_VALUE, static_cast<uintptr_t>(nTask), 0);
}

// Writes the low byte first whatever the host's byte order. The cast to unsigned keeps the shifts
// well defined for a negative value. 379 (0x17B) becomes the bytes 7B 01 00 00.
void PutInt32(unsigned char *p, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<unsigned char>(u);
    p[1] = static_cast<unsigned char>(u >> 8);
    p[2] = static_cast<unsigned char>(u >> 16);
    p[3] = static_cast<unsigned char>(u >> 24);
}

// The caller's pointer is cleared before the delete, so code reading the global during the
// destructor finds null and not a half-destroyed client. Cleanup and Shutdown still run with the
// pointer set. A null client makes the call a no-op, so a second leave does nothing here.
void DropConnection(CGameClient *&pClient) {
    CGameClient *p = pClient;
    if (!p)
        return;
    p->Cleanup(0);
    p->Shutdown();
    pClient = nullptr;
    delete p;
}

} // namespace

// Runs once the role is in the world. The account and role name go to the UI base before its
// private settings load, and the saved bars are restored last.
void GameWorld::NotifyToStartGame() {
    char szAccount[32] = {};
    m_Reconnect.ProcessAccountPassword(szAccount, nullptr);
    g_UiBase.SetUserAccount(szAccount, m_ClientChoices.szRoleName);
    // The account is needed for the one call above, so its stack copy is wiped at once.
    g_WipeSecret(szAccount, sizeof(szAccount));
    g_UiBase.LoadPrivateSetting();
    QueryAllChannel();
    // Looked up after the settings load, because LoadPrivateSetting(KIniFile *) creates the chat
    // centre when the scene has none.
    if (KuiChatCentre *pCentre = dynamic_cast<KuiChatCentre *>(childByTag(GW_TAG_CHAT_CENTRE)))
        pCentre->CreateSeverUnit();
    LoadTaskSetting();
}

// Makes sure the auto play panel and the chat centre exist as hidden children, then lets them read
// their own parts of the file. Panels that already exist are reused, so calling this again adds no
// second child under the same tag.
void GameWorld::LoadPrivateSetting(KIniFile *pFile) {
    if (!pFile)
        return;
    KuiAutoPlay *pAuto = dynamic_cast<KuiAutoPlay *>(childByTag(GW_TAG_AUTO_PLAY));
    if (!pAuto) {
        pAuto = KuiAutoPlay::create(this, KuiCallback(&GameWorld::closeAutoPlayCallback));
        if (!pAuto)
            return;
        addChild(pAuto, HUD_Z, GW_TAG_AUTO_PLAY);
    }
    // The auto play part is read while its settings are not loaded yet; a repeated call therefore
    // leaves the settings now in use alone.
    if (Player && !g_pAutoPlay->IsSettingsLoaded()) {
        pAuto->LoadPrivateSetting(pFile);
        pAuto->_removeDelegate(false);
        pAuto->setVisible(false);
        autoShortKeyCallback(nullptr);
    }
    KuiChatCentre *pCentre = dynamic_cast<KuiChatCentre *>(childByTag(GW_TAG_CHAT_CENTRE));
    if (!pCentre) {
        pCentre = KuiChatCentre::create(this, nullptr);
        if (pCentre)
            addChild(pCentre, HUD_Z, GW_TAG_CHAT_CENTRE);
    }
    if (pCentre) {
        pCentre->LoadPrivateSetting(pFile);
        pCentre->_removeDelegate(false);
        pCentre->setVisible(false);
    }
    pFile->GetString("AutoReply", "Text", "", m_szAutoReply, sizeof(m_szAutoReply));
    pFile->GetString("Player", "AdvStr", "", m_szAdvStr, sizeof(m_szAdvStr));
    UpdateMaxGetExp();
}

// Writes what LoadPrivateSetting reads. A panel that does not exist is skipped and adds nothing to
// the file, while the two texts are written in either case. It needs the scene's children, so it
// has to run before the scene is replaced.
void GameWorld::SavePrivateSetting(KIniFile *pFile) {
    if (!pFile)
        return;
    if (KuiAutoPlay *pAuto = dynamic_cast<KuiAutoPlay *>(childByTag(GW_TAG_AUTO_PLAY)))
        pAuto->SavePrivateSetting(pFile);
    if (KuiChatCentre *pCentre = dynamic_cast<KuiChatCentre *>(childByTag(GW_TAG_CHAT_CENTRE)))
        pCentre->SavePrivateSetting(pFile);
    pFile->WriteString("AutoReply", "Text", m_szAutoReply);
    pFile->WriteString("Player", "AdvStr", m_szAdvStr);
}

bool GameWorld::IsAutoPlayPanelReady() {
    KuiAutoPlay *pAuto = dynamic_cast<KuiAutoPlay *>(childByTag(GW_TAG_AUTO_PLAY));
    return pAuto && pAuto->IsReady();
}

// Rebuilds the skill bar and the quick bar from packed numbers kept in the core's task values. A
// value of 0 or less marks an unused slot and is skipped.
void GameWorld::LoadTaskSetting() {
    if (!g_pCoreShell)
        return;
    for (int nTask = TASK_LEFT_SKILL; nTask <= TASK_SUB_SKILL_LAST; ++nTask) {
        const int nValue = TaskValue(nTask);
        if (nValue <= 0)
            continue;
        const int nSkillId = ZEF_StringGetValue(8, nValue, 1);
        // The left skill goes straight to the core and uses just the id part of its value; the
        // other slots also carry a mode.
        if (nTask == TASK_LEFT_SKILL) {
            g_pCoreShell->OperationRequest(CORE_OP_SET_SKILL, 0, nSkillId);
            continue;
        }
        const int nMode = ZEF_StringGetValue(1, nValue, 9);
        // Only a refused skill wipes its saved slot; a missing picture keeps it for next time.
        if (SetSubSkillInfo(SUB_SKILL_ADD, nSkillId, nMode) == SUB_SKILL_REFUSED && !m_bSubSkillPictureOnly)
            ClearTaskValue(nTask);
    }
    for (int k = 0; k < IME_ITEM_COUNT; ++k) {
        const int nTask = TASK_QUICK_BAR_FIRST + 2 * k;
        const int nValue = TaskValue(nTask);
        if (nValue <= 0)
            continue;
        const int nGenre = ZEF_StringGetValue(3, nValue, 1);
        const int nParticular = ZEF_StringGetValue(3, nValue, 2);
        const int nLevel = ZEF_StringGetValue(3, nValue, 3);
        // A result of 0 drops the saved pair. Both values are cleared together, since the detail
        // means nothing without the kind that goes with it.
        if (g_cImeItem.Create(k, nGenre, TaskValue(nTask + 1), nParticular, nLevel) == 0) {
            ClearTaskValue(nTask);
            ClearTaskValue(nTask + 1);
        }
    }
}

// Empties the gauge list. Each gauge is unlinked before it is deleted, so the list does not point
// at freed memory. Its label and rich text are children of the layer and are removed there first,
// while the gauge still holds the pointers to them.
void GameWorld::ClearTimerGauges() {
    while (KNode *pNode = m_StaticGuageList.RemoveHead()) {
        KStaticGuage *p = static_cast<KStaticGuage *>(pNode);
        if (m_pStaticGuageLayer) {
            if (p->m_pLabel)
                m_pStaticGuageLayer->removeChild(p->m_pLabel, true);
            if (p->m_pRichText)
                m_pStaticGuageLayer->removeChild(p->m_pRichText, true);
        }
        delete p;
    }
}

// Clears what belongs to the map being left (team text, countdown, timer gauges) and then covers
// the scene with the transition. A second sync under an open transition repeats the clearing but
// adds no second cover.
void GameWorld::NotifyToSyncWorld() {
    if (KuiTeam2 *pTeam2 = dynamic_cast<KuiTeam2 *>(childByTag(GW_TAG_TEAM2)))
        pTeam2->UpdateTextGuage("");
    m_nCountdownEnd = 0;
    m_nCountdownShown = 0;
    if (m_pCountdownLabel)
        m_pCountdownLabel->setString("");
    ClearTimerGauges();
    if (m_bTransSceneOpen)
        return;
    KuiTransScene *pTrans = KuiTransScene::create(this, KuiCallback(&GameWorld::closeTransSceneCallback));
    if (!pTrans)
        return;
    // Set after the creation succeeded, so a failed one does not keep the next sync from trying
    // again.
    m_bTransSceneOpen = true;
    addChild(pTrans, HUD_Z + 1);
}

// Takes a touch lock that closeTransSceneCallback gives back when the transition ends.
void GameWorld::NotifyToChangeWorld() {
    EnableTouch(false);
}

void GameWorld::closeTransSceneCallback(eng::Node *) {
    m_bTransSceneOpen = false;
    // Drops the locks still held, so the EnableTouch call below unlocks whatever the count was.
    // With three locks held, a plain EnableTouch(true) would leave two and touch would stay off.
    m_nModalCount = 0;
    EnableTouch(true);
}

void GameWorld::closeAutoPlayCallback(eng::Node *) {
    EnableTouch(true);
}

// A counted lock: every false needs its own true. Two locks give a count of 2; the first release
// leaves 1 and touch stays off, the second reaches 0 and turns touch, joystick and chat input on
// again.
void GameWorld::EnableTouch(bool bEnable) {
    if (!bEnable) {
        ++m_nModalCount;
        setTouchEnabled(false);
        if (m_pJoystick)
            m_pJoystick->Inactive();
        if (m_pChatInput)
            m_pChatInput->setTouchEnabled(false);
        return;
    }
    --m_nModalCount;
    if (m_nModalCount > 0)
        return;
    // A release without a lock would leave -1, and the next lock would then end at 0 instead of 1.
    // Setting it to 0 keeps the pairs matched.
    m_nModalCount = 0;
    setTouchEnabled(true);
    if (m_pJoystick)
        m_pJoystick->Active();
    if (m_pChatInput)
        m_pChatInput->setTouchEnabled(true);
}

void GameWorld::RequestCrossMapPath(int nMapId, int nX, int nY) {
    // The coordinates come from another player's text; the walk packs x / 2 and y into 16 bits.
    if (nMapId <= 0 || nX < 1 || nX > CROSS_MAP_COORD_MAX || nY < 1 || nY > CROSS_MAP_COORD_MAX)
        return;
    // The target is kept before either branch runs, so TryResumeCrossMapPath can start the walk
    // once the map matches. A newer request replaces an older one.
    m_nCrossMapId = nMapId;
    m_nCrossMapX = nX;
    m_nCrossMapY = nY;
    // Already on the wanted map: the walk starts locally and the server is not asked.
    if (SubWorld && SubWorld[0].m_nMapID == nMapId) {
        TryResumeCrossMapPath();
        return;
    }
    if (!g_pClient)
        return;
    // One opcode byte and three 32-bit values at offsets 1, 5 and 9 make 13 bytes. Filling an
    // array by hand keeps struct padding out of the packet.
    unsigned char pack[13];
    pack[0] = C2S_CROSS_MAP_PATH;
    PutInt32(pack + 1, nMapId);
    PutInt32(pack + 5, nX);
    PutInt32(pack + 9, nY);
    g_pClient->SendPackToServer(pack, sizeof(pack));
}

// Starts the remembered walk if the right map is loaded and the player's NPC stands in a region.
// If a check fails the target is kept, so a later call can try again.
void GameWorld::TryResumeCrossMapPath() {
    if (m_nCrossMapId <= 0 || !SubWorld || SubWorld[0].m_nMapID != m_nCrossMapId || !Player || !Npc)
        return;
    const int nNpc = Player[CLIENT_PLAYER_INDEX].m_nIndex;
    if (nNpc <= 0 || nNpc >= MAX_NPC || Npc[nNpc].m_RegionIndex < 0)
        return;
    const int nX = m_nCrossMapX, nY = m_nCrossMapY;
    // Cleared before the walk is started, so one request gives one walk. The -1 fails the first
    // test of this method and so means that nothing is pending.
    m_nCrossMapId = m_nCrossMapX = m_nCrossMapY = -1;
    // x in 16-unit and y in 32-unit steps, as the big map passes them.
    if (g_pScenePlace)
        g_pScenePlace->SetPathFinder(2 * nX, nY);
}

// Leaves the world in a fixed order: auto play stops, the connections go, the settings are saved
// while the panels still exist, and the world closes. The client state is reset before the start
// scene opens.
void GameWorld::NotifyToQuitGame() {
    // Usually called from inside the frame's network pump: the update stops its logic work here.
    m_bLeaving = true;
    if (g_pAutoPlay->IsActiving())
        g_pAutoPlay->SetActiving(iAutoPlay::ACTIVING_SOURCE_LEAVE);
    if (g_pAcclient) {
        m_bIsClientConnecting = 0;
        g_pAcclient->setBufferEmpty();
        DropConnection(g_pAcclient);
    }
    if (g_pClient) {
        g_pClient->setBufferEmpty();
        // The session flags are cleared before the client is deleted, so they do not claim a live
        // session once the pointer is null.
        m_bIsPlayerInGame = 0;
        m_bIsGameSevConnecting = 0;
        DropConnection(g_pClient);
    }
    nPlaceId = NATIVE_PLACE_DEFAULT;
    nNativePlaceId = NATIVE_PLACE_DEFAULT;
    // A refusal box of the save does not hold the player in the world.
    g_UiBase.SavePrivateSetting();
    g_SubWorldSet.Close();
    if (g_pScenePlace)
        g_pScenePlace->ClosePlace();
    // The rest of the logout: the core, the network records and the login choices start afresh.
    g_ResetClientState();
    // Frames are trimmed before textures, because a cached frame can still hold on to its texture
    // and keep it counted as used.
    eng::SpriteFrameCache::instance().removeUnusedSpriteFrames();
    eng::TextureCache::instance().removeUnusedTextures();
    eng::AnimationCache::instance().removeAllAnimations();
    g_OpenScene(SceneNames::kStart);
}
