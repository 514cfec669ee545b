#pragma once

#include <cstdint>
#include <ctime>
#include <unistd.h>

#include "core/world/ru_image.h"
#include "core/world/ui_records.h"

struct KSystemMessage;
class KFlyChar;
class KIniFile;

// A region's building node in the big-map layer (child tag 5 buildings, 6 trees).
class iMapBuildingNode {
public:
    virtual int GetChildCount(int nChildTag) = 0;
    // The renderer numbers the sprites it reuses in a frame from this counter.
    virtual void SetUsedSpriteCount(int nCount) = 0;
    virtual void HideChildren(int nChildTag) = 0;

protected:
    ~iMapBuildingNode() = default;
};

// The inventory panel (the main scene's child with tag 5) as the core reaches it.
class iInventoryPanel {
public:
    // A null record redraws the whole panel.
    virtual void UpdateItem(KUiObjAtContRegion *pRecord, int bPlaced) = 0;
    virtual void RemoveConfirmedItem(uint32_t uServerId) = 0;

protected:
    ~iInventoryPanel() = default;
};

// The running main scene as the core calls it: the entry points that open, refresh or
// close panels, the world drawing calls of the paint hooks and the frame profiler. The
// game layer implements it and sets g_pGameWorld while the scene exists. Every entry
// does nothing by default, so an implementation overrides what it serves.
class iGameWorld {
public:
    // Panels and notices.
    virtual void QueryAllChannel() {}
    virtual void AMessageArrival(KSystemMessage *, void *) {}
    virtual void ANewsMessageArrival(KNewsMessage *, _SYSTEMTIME *) {}
    virtual void ANewsMessage2Arrival(KNewsMessage *, _SYSTEMTIME *) {}
    // The skill bar: 0 refused, -1 already there or removed, 1 aura, 2 enemy-target, 3 other.
    enum { SUB_SKILL_MAIN = 0, SUB_SKILL_ADD = 1, SUB_SKILL_TOGGLE = 2 };
    virtual int SetSubSkillInfo(int, int, int) { return 0; }
    virtual void SubSkillChanged() {}
    virtual void UpdateItem(KUiObjAtContRegion *, int) {}
    virtual void UpdateSkill(KUiSkillData *) {}
    virtual void UpdateDataTeam(KUiPlayerTeam *) {}
    virtual void OpenPlayerTrade(KUiPlayerItem *, int) {}
    virtual void OnTarChangedItem(KUiObjAtRegion *, int) {}
    virtual void UpdateTradeOperData(int) {}
    virtual void UpdateTradeEnd(int) {}
    virtual void OpenNpcShop(int) {}
    virtual void OpenStoreBox() {}
    virtual void OpenMouseGet() {}
    virtual void NotifyToStartGame() {}
    virtual void NotifyToQuitGame() {}
    // The options panel: clears the skill-bar settings; sets the map zoom (0.6..2.5).
    virtual void RemoveSkillSettings() {}
    virtual void setMapScale(float) {}
    virtual void CreatDialog(KUiQuestionAndAnswer *) {}
    virtual void CreatDialog2(KUiInformationParam *, int) {}
    virtual void OpenStringBox(const char *, int) {}
    virtual void OpenProgressBar(const char *, int) {}
    virtual void OpenExchangeItem(const char *, int) {}
    virtual void OpenTreasureChest(const char *) {}
    virtual void SetTreasureChestSlidePos(int) {}
    virtual void OpenEnchase() {}
    virtual void OpenParadeItem(KUiPlayerParade *) {}
    virtual void OpenPlayerShop(KUiPlayerItem *) {}
    virtual void OpenSelColor(int) {}
    virtual void OpenTongCreateSheet() {}
    virtual void TongInfoArrive(KUiPlayerRelationWithOther *, KTongInfo *) {}
    virtual void NewDataArrive(KUiGameObjectWithName *, KTongMemberItem *) {}
    virtual void ResponseResult(KUiGameObjectWithName *, int) {}
    virtual void NewIndexArrive(unsigned int, KRankIndex *, bool) {}
    virtual void NewRankArrive(unsigned int, KRankMessage *) {}
    virtual void UpdateTaskIndex(KTaskIndex *) {}
    virtual void UpdateTaskInfo(KTaskInfo *) {}
    virtual void UpdateTaskTrack(const char *) {}
    virtual void ReloadAllTask() {}
    virtual void UpdateMarketData() {}
    virtual void UpdateMarketGoods() {}
    virtual void UpdateMaxGetExp() {}
    virtual void showCaptchaView(int) {}
    // Chat and friends: lines, channel ids and the friends panel's data. Texts and names are TCVN3.
    virtual void ChannelMessageArrival(int, const char *, const char *, int, const char *, int, bool) {}
    virtual void MSNMessageArrival(const char *, const char *, const char *, int, const char *, bool) {}
    virtual void NotifyChannelID(const char *, int, int, int) {}
    virtual void FriendInvite(const char *) {}
    // Kind: 1 added, 2 refused, 0 failed.
    virtual void AddFriend(const char *, int) {}
    virtual void FinishFriendList() {}
    virtual void FriendInfo(const char *, const char *, const char *, int, unsigned int) {}
    virtual void FriendStatus(const char *, int) {}
    virtual void AddPeople(const char *, const char *, int) {}
    virtual void RemovePeople(const char *) {}
    // End of chat and friends.
    // The child with tag 5 (the inventory panel), null while it is not open.
    virtual iInventoryPanel *GetInventoryPanel() { return nullptr; }

    // World drawing (kinds: 3 missile, 4 NPC, 6 ground object).
    virtual void MoveObject(int, int, int, bool, int, int, int) {}
    // A ground object's sprite from the request at its map position and, with a name, its
    // name label in colour (r, g, b): (index, 0, request, 0, 0, 1, 0, r, g, b, name or null).
    virtual void DrawPrimitives_Obj(int, int, KRUImage *, int, int, int, int, int, int, int, const char *) {}
    virtual void DrawPrimitives_NpcOther(int, int, bool) {}
    // Skill effects: (effect key, followed NPC, an int carried unchanged, request or null, remove).
    virtual void DrawPrimitives_SkillSpecial(int, int, int, KRUImage *, int) {}
    // Missiles: one frame of missile 1..499 from the request (name, frame, position).
    virtual void DrawPrimitives_Miss(int, int, KRUImage *) {}
    // One mini-map marker per tag (request or null, marker kind, tag, draw order, shown).
    virtual void DrawPrimitives_RolePoint(void *, int, int, int, bool) {}
    // Empties the map (ground), big-map (buildings) and above-object layers.
    virtual void ClearMapLayers() {}
    // NPC sprite composition and display. Record indexes point into the given array; a null
    // array hides (NpcRes), drops (SpecialSpr) or clears. Sub-index 0 is the body, 1..7 an
    // after-image. Floating texts: identity -1 with remove drops all of the NPC's texts.
    virtual void DrawPrimitives_NpcRes(int, int, int, KRUImage *, int, int, int, int) {}
    virtual void DrawPrimitives_NpcBlood(int, int, const KFlyChar *, int, int, int, bool) {}
    virtual void RemoveMenuByIdx(int, int) {}
    virtual void DrawPrimitives_State(int, int, int, KRUImage *, int, int, int, int) {}
    virtual void DrawPrimitives_Shadow(int, int, KRUImage *) {}
    virtual void DrawPrimitives_SpecialSpr(int, int, KRUImage *) {}
    virtual void DrawPrimitives_MenuState(int, int, int, KRUImage *, int, int, int, int) {}
    virtual void DrawPrimitives_Custom(int, int, KRUImage *, int, int, int, int) {}
    virtual void RemoveSpriteByIdx(int, int) {}
    // End of NPC sprite composition and display.

    // Scenery and ground of the scene place's regions.
    virtual void DrawIpotBuildinPrimitive(KRUImage4 *, int, int) {}
    virtual void _DrawPrimitives_Map(int, int, KRUGroundImage *, int, int, int, int, int, int, int, int) {}
    virtual void DrawAboveHead(int, int, int, int, KRUImage4 *, int, int) {}
    // Removes the map layer's child of that name ("%d-%d-dimian").
    virtual void RemoveMapLayerChild(const char *) {}
    // The building node with that 64-bit tag in the big-map layer, or null.
    virtual iMapBuildingNode *FindBuildingNode(uint64_t) { return nullptr; }

    // Scene place: its window changes, painting and mini map.
    // Frees the main scene's map, object, NPC, missile and overhead sprites.
    virtual void FreeAllSprite(int) {}
    // The building node with that tag in the big-map layer loses all its children.
    virtual void RemoveBuildingNodeChildren(uint64_t) {}
    // Hides every child with that child tag of the above-object layer's node of that key.
    virtual void HideAboveNodeChildren(const char *, int) {}
    virtual void DrawPrimitives_MapBackground(KRUImage *) {}
    virtual void BeginIpotBuildinPaint() {}
    // Every map node of the big-map layer and each of its children: used-sprite counter 0.
    virtual void ResetBigMapSpriteCounters() {}
    // The mini-map picture at screen (x, y): the map rectangle in regions, its path, its texture.
    virtual void DrawPrimitives_MiniMap(int, int, int, int, int, int, const char *, void *) {}

    // Automatic reconnect. The popup is the information popup under tag 26 at z-order 7
    // (KuiInformation::create with the text and kind, closed through closeInforPadCallback);
    // opening replaces any popup under that tag. Texts are TCVN3.
    virtual void OpenReconnectPad(const char *, int) {}
    virtual void CloseReconnectPad() {}
    virtual void SavePrivateSetting() {}
    // The per-character settings file: loading hands it to the automatic-play panel, the chat
    // centre and the scene's own sections; saving writes "AutoConfig", "BlackList" (while the chat
    // centre exists), "AutoReply" and "Player" in that order into the emptied file. A null file
    // does nothing. A class that overrides one SavePrivateSetting adds
    // `using iGameWorld::SavePrivateSetting;`.
    virtual void LoadPrivateSetting(KIniFile *) {}
    virtual void SavePrivateSetting(KIniFile *) {}
    // The automatic-play panel exists, is built, has loaded its settings and holds its page
    // layers, its button layer and its lock-code edit box.
    virtual bool IsAutoPlayPanelReady() { return false; }
    virtual bool HasChatListPanel() { return false; }
    virtual uint32_t WallClockSeconds() { return static_cast<uint32_t>(std::time(nullptr)); }
    // Blocks the main thread.
    virtual void SleepMs(int nMs) { usleep(static_cast<useconds_t>(nMs) * 1000); }

    // The frame profiler: its coarse switch and the sample of one section.
    virtual bool G1CoarseProfileEnabled() { return false; }
    virtual void G1PerfAddSample(int, double) {}

    // World synchronisation: a map change closes the panels that must close, then the scene
    // learns the world is being synchronised.
    virtual void NotifyToCloseIfVisible() {}
    virtual void NotifyToSyncWorld() {}
    // The loading screen: the player's position is known (the scene turns its touch off), and
    // whether the core's logic frames have caught up with the clock.
    virtual void NotifyToChangeWorld() {}
    virtual bool isGameLoopPerfect() { return false; }

protected:
    ~iGameWorld() = default;
};

// The running main scene; null before the player enters the world and after leaving it.
extern iGameWorld *g_pGameWorld;

// Set by the main scene's drawing: the combat level of detail (many players in view); the NPC
// composition reads it.
extern bool g_G1CombatFrameLodActive;
// The main scene's map scale (1 unless it zooms out); the scene place widens its paint area below 1.
extern float g_nMapScale;
