#pragma once

#include <cstdint>

#include "core/player/item_list.h"
#include "core/player/player_ai.h"
#include "core/player/player_faction.h"
#include "core/player/player_menu_state.h"
#include "core/player/player_partner.h"
#include "core/player/player_set.h"
#include "core/player/player_pk.h"
#include "core/player/player_task.h"
#include "core/player/player_team.h"
#include "core/player/player_tong.h"
#include "core/player/trade.h"
#include "core/world/index_node.h"

class KNpc;

enum {
    MAX_PLAYER = 2,
    CLIENT_PLAYER_INDEX = 1, // the client's own player; element 0 is never played
};

// The client's player: its NPC plus everything only the player has, in their fixed order.
class KPlayer {
public:
    int m_nLeftSkill = 0;
    int m_nReserved1 = 0;
    int m_nRightSkill = 0;
    int m_nReserved2[3] = {};
    int m_nSelectedNpc = 0;
    int m_nTalkNpc = 0;
    int m_nSelectedObject = 0;
    int m_nPlayerIndex = 0; // own element of Player
    int m_RunStatus = 1;    // 1 joystick moves run
    // World frame after which the position was last reported; 0 none.
    unsigned int m_nPendingReportFrame = 0;
    // Region membership, kept by the sub world and its regions.
    KIndexNode m_Node;
    // Game-server switch under way: set by the switch, read and cleared by the next player sync.
    int m_bSwitchGameServer = 0;
    int m_nMagicDamageDivisor = 0;
    int m_nIndex = 0; // the player's NPC in Npc; valid 1..1023, 0 not yet known
    KItemList m_ItemList;
    int m_nBuySellShop = -1;
    int m_nBuySellWord = 0;
    uint8_t m_btPriceRate = 100;
    int m_nBuySellWord2 = -1;
    int m_nBuySellWords[2] = {};
    KPlayerMenuState m_cMenuState;
    KTrade m_cTrade;
    int m_nAttributePoint = 0;
    int m_nSkillPoint = 0;
    int m_nStrength = 0;
    int m_nDexterity = 0;
    int m_nVitality = 0;
    int m_nEngergy = 0;
    int m_nLucky = 0;
    int m_nCurStrength = 0;
    int m_nCurDexterity = 0;
    int m_nCurVitality = 0;
    int m_nCurEngergy = 0;
    int64_t m_nExp = 0;
    int64_t m_nNextLevelExp = 48;
    KPlayerTeam m_cTeam;
    KPlayerFaction m_cFaction;
    KPlayerTask m_cTask;
    KPlayerPK m_cPK;
    KPlayerAI m_cAI;
    KPlayerTong m_cTong;
    KPlayerPartner m_cPartner;
    int m_nLockState = 0;
    int m_nEnchaseMode = 0;
    uint8_t m_btEquipExpand = 0; // extra bag rows
    uint8_t m_btExpandBox = 0;   // extra box pages
    int m_nAutoPathOwner = 0;
    int m_nTitle = 0;
    int m_nTempTitle = 0;
    uint8_t m_btTaskChanged = 0;
    char m_szFriendName[32] = {};
    unsigned int m_uLastPingTime = 0;
    unsigned int m_uPingTime = 0;

    KPlayer();
    ~KPlayer();
    KPlayer(const KPlayer &) = delete;
    KPlayer &operator=(const KPlayer &) = delete;

    // Record and activity
    void Active();
    void Release();
    void SetPlayerIndex(int nIndex);
    void StartPingServer();
    void PingServer();
    void ServerPingReply(unsigned int uEchoTime);
    bool CheckTrading();
    bool ConformIdx(int nNpcIndex) const { return nNpcIndex != 0 && nNpcIndex != m_nIndex; }
    void Walk(int nDir, int nSpeed);
    int StartAutoPath(int nX, int nY, int nValue);
    void StopAutoPath(const char *pReason);
    int FindSelectNpc(int nX, int nY, int nRelation);
    int FindSelectObject(int nX, int nY);
    void CheckObject(int nObject);
    void PickUpObj(int nObject);
    void ObjMouseClick(int nObject);
    // The fourth word of the position travels after the place; the facade sets it to 0.
    struct UseItemPos {
        int nPlace;
        int nX;
        int nY;
        int nWord4;
    };
    int UseItem(int nIndex, const UseItemPos &pos);
    int ThrowAwayItem(int nIndex);
    void TradeApplyStart(int nNpcIndex, int nFlag);
    void TeamInviteAdd(unsigned int uServerId);
    void ApplyAddTeam(int nNpcIndex);
    void SetLockState(int nState) { m_nLockState = nState; }
    int GetLockState() const { return m_nLockState; }
    void SetEnchaseMode(int nMode) { m_nEnchaseMode = nMode; }
    void SetEquipExpand(int n) { m_btEquipExpand = static_cast<uint8_t>(n); }
    void SetExpandBox(int n) { m_btExpandBox = static_cast<uint8_t>(n); }

    // -- Script actions and text commands (player_script_action.cpp) --
    // S2C_SYNC_SCRIPT_ACTION with its length; a short or inconsistent message is ignored.
    void OnScriptAction(const uint8_t *pMsg, int nLen);
    // Kind 0 answers a question, kind 2 ends a speech; each only while the server waits.
    void OnSelectFromUI(struct PLAYER_SELECTUI_COMMAND *pSelect, int nKind);
    void SendTextCmdToServer(int nKind, const char *pText);
    // "<npc>", "<player>" and "<sex>" replaced within nSize bytes.
    void OnReplaceText(char *pText, int nSize);
    // -- end --

    // Faction: the current faction's name into nSize bytes, cut and terminated.
    void GetFaction(char *pBuffer, int nSize);
    int GetFactionNo();

    // Attributes and derived values of the player's NPC
    void SetPlayerAttribute();
    void SetNpcPhysicsDamage();
    void SetNpcDamageAttrib() { SetNpcPhysicsDamage(); }
    void SetNpcAttackRating();
    void SetNpcDefence();
    void SetFirstDamage();
    void SetFirstMagic();
    void SetBaseAttackRating();
    void SetBaseDefence();
    void SetBaseResistData();
    void SetBaseSpeedAndRadius();
    void ReCalcEquip();
    void ReCalcState();
    void ChangeCurStrength(int nData);
    void ChangeCurDexterity(int nData);
    void ChangeCurVitality(int nData);
    void ChangeCurEngergy(int nData);
    void GetEchoDamage(int nSkillId, int *pMin, int *pMax);
    void GetCurrentEchoPhysicalDamage(int *pMin, int *pMax);
    void GetEchoDamage2(int nSkillId, int nLevel, int *pMin, int *pMax);
    void SetLeftSkill(int nSkillId);
    int SetRightSkill(int nSkillId);
    void SetDefaultImmedSkill();
    void UpdateWeaponSkill();

    // Titles
    int GetActiveTitle() const;
    const KPlayerTitle &GetTitleName(int nTitle) const;
    int GetTitleIndex(int nSlot) const;
    int GetTitleTime(int nTitle) const;
    bool IsTitleTimeValid(int nTime) const;
    bool IsTitleExist(int nTitle) const;
    void SetTitle(int nTitle);
    void SetTempTitle(int nTitle);

private:
    KNpc *MyNpc() const;
    // Sends a built client message when a game connection exists.
    static bool Send(const void *pData, unsigned long uSize);
};

// The two player records made once by the core start-up.
extern KPlayer *Player;

// The wall clock in seconds that title times compare with; tests replace it. Returns the previous one.
using KWallSecondsSource = long long (*)();
KWallSecondsSource g_SetWallSecondsSource(KWallSecondsSource pSource);
long long g_GetWallSeconds();
