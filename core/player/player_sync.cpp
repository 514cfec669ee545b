/*
 * Applies the server's player messages to the local player and its NPC record. SyncCurPlayer lays
 * down the whole state; the s2c methods then change attributes, level, experience and money.
 * Messages given as bytes are checked for length first and read at fixed offsets. Player fields
 * are updated even without an NPC, while NPC fields are written only when one is found.
 * Differences for notices are taken before the old value is overwritten, in 64 bits and then
 * clamped where an int is needed.
 */
#include "core/player/player_sync.h"

#include <climits>
#include <string>

#include "base/code_page.h"
#include "base/ini_file.h"
#include "base/sprintf.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/npc/state_node.h"
#include "core/player/player.h"
#include "core/player/player_messages.h"
#include "core/world/auto_play.h"
#include "core/world/client_callback.h"

int g_nServerID = 0;

namespace {

// The %d texts go through Notice, which passes an int, and the %s texts through NoticeText, which
// passes a string; mixing them breaks the formatting.
constexpr auto kAttribPointsText = g_MakeTcvn("Bạn có %d điểm tiềm năng");
constexpr auto kSkillPointsText = g_MakeTcvn("Bạn có %d điểm kỹ năng");
constexpr auto kLevelText = g_MakeTcvn("Đẳng cấp đạt %d cấp");
constexpr auto kExpLossText = g_MakeTcvn("Bạn tổn thất %s điểm kinh nghiệm");
constexpr auto kMoneyText = g_MakeTcvn("Bạn nhận được %s lượng bạc");
static_assert(kAttribPointsText.exact() && kSkillPointsText.exact() && kLevelText.exact() && kExpLossText.exact() &&
                  kMoneyText.exact(),
              "every character has a TCVN3 code");

enum { FLY_EXP = 2 };

int Clamp32(int64_t v) {
    // 3000000000 becomes 2147483647 instead of wrapping to a negative number.
    return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
}

// a - b without signed overflow, saturating at the 64-bit limits.
int64_t SatSub(int64_t a, int64_t b) {
    int64_t r;
    // The difference overflows only when the signs differ, so a negative b means the true result
    // is too large: INT64_MAX - (-1) gives INT64_MAX.
    if (__builtin_sub_overflow(a, b, &r))
        return b < 0 ? INT64_MAX : INT64_MIN;
    return r;
}

int Mul32(int a, int b) {
    return Clamp32(static_cast<int64_t>(a) * b);
}

void Notice(const char *pFormat, int nValue, uint8_t a, uint8_t b, uint8_t c) {
    char szText[260];
    t_snprintf(szText, sizeof(szText), pFormat, nValue);
    g_PlayerNotice(szText, a, b, c);
}

void NoticeText(const char *pFormat, const std::string &value) {
    char szText[260];
    t_snprintf(szText, sizeof(szText), pFormat, value.c_str());
    g_PlayerNotice(szText, 0, 0, 0);
}

KNpc *NpcAt(int nIndex) {
    return Npc && nIndex >= 1 && nIndex < MAX_NPC ? &Npc[nIndex] : nullptr;
}

} // namespace

bool g_LoadNewPlayerIni(int nSeries, int nSex, KNewPlayerIni &out) {
    // Only real series and sexes name a file; anything else is simply a file that is missing.
    if (nSeries < 0 || nSeries > 4 || (nSex != 0 && nSex != 1))
        return false;
    char szPath[80];
    // Two files per series: series 3 with sex 1 gives 3 * 2 + 1 = 7, so NewPlayerIni07.ini, and
    // the range is 00..09.
    t_snprintf(szPath, sizeof(szPath), "\\settings\\npc\\player\\NewPlayerIni%02d.ini", nSeries * 2 + nSex);
    KIniFile ini;
    if (!ini.Load(szPath))
        return false;
    ini.GetInteger("ROLE", "ipower", 0, &out.nStrength);
    ini.GetInteger("ROLE", "iagility", 0, &out.nDexterity);
    ini.GetInteger("ROLE", "iouter", 0, &out.nVitality);
    ini.GetInteger("ROLE", "iinside", 0, &out.nEnergy);
    ini.GetInteger("ROLE", "imaxlife", 0, &out.nMaxLife);
    ini.GetInteger("ROLE", "imaxinner", 0, &out.nMaxInner);
    ini.GetInteger("ROLE", "imaxstamina", 0, &out.nMaxStamina);
    return true;
}

void KPlayer::SyncCurPlayer(const uint8_t *pMsg, size_t nLen) {
    if (!pMsg || nLen < PLAYER_SYNC_SIZE)
        return;
    m_ItemList.RemoveAll();
    g_nServerID = g_ReadU16(pMsg + 65);

    // Without its NPC the player's own fields still follow the server; no NPC record is written.
    m_nIndex = NpcSet.SearchID(g_ReadU32(pMsg + 1));
    KNpc *n = NpcAt(m_nIndex);
    // An index outside the table becomes 0, so m_nIndex does not keep a value that NpcAt refuses.
    if (!n)
        m_nIndex = 0;
    if (n) {
        n->ResetServerResourceLimits();
        n->m_Kind = 1;
        n->m_Level = pMsg[5];
        n->m_Female = g_ReadI32(pMsg + 6);
        n->m_Series = pMsg[11];
        n->SetPlayerIdx(1);
    }

    m_nMagicDamageDivisor = g_ReadU16(pMsg + 67);
    // Taken only while the mode is -1; a mode that is already set survives later syncs.
    if (NpcSet.m_nItemDescMode == -1)
        NpcSet.m_nItemDescMode = g_ReadI32(pMsg + 69);

    // Base and current attributes start equal; the four Set calls below run after they are stored.
    m_nAttributePoint = g_ReadU16(pMsg + 24);
    m_nSkillPoint = g_ReadU16(pMsg + 26);
    m_nCurStrength = m_nStrength = g_ReadU16(pMsg + 28);
    m_nCurDexterity = m_nDexterity = g_ReadU16(pMsg + 30);
    m_nCurVitality = m_nVitality = g_ReadU16(pMsg + 32);
    m_nCurEngergy = m_nEngergy = g_ReadU16(pMsg + 34);
    m_nLucky = g_ReadU16(pMsg + 36);
    if (n)
        n->m_Lucky = m_nLucky;
    SetFirstDamage();
    SetFirstMagic();
    SetBaseAttackRating();
    SetBaseDefence();

    m_nExp = g_ReadI64(pMsg + 38);
    m_nNextLevelExp = g_ReadI64(pMsg + 46);
    if (n)
        n->m_RankId = pMsg[54];
    m_cFaction.m_nCurFaction = pMsg[59];
    m_cFaction.m_nFirstAddFaction = pMsg[60];
    m_cFaction.m_nAddTimes = g_ReadI32(pMsg + 61);

    m_ItemList.Init(CLIENT_PLAYER_INDEX);
    m_ItemList.SetMoney(g_ReadI32(pMsg + 73), g_ReadI32(pMsg + 77), 0);
    if (n)
        n->m_nSide = -1;
    SetEquipExpand(pMsg[81]);
    SetExpandBox(pMsg[82]);

    if (n) {
        // The base maxima, then the resist and speed data, are set before RestoreNpcBaseInfo runs
        // at the end of this part.
        n->m_BaseLifeMax = g_ReadI32(pMsg + 12);
        n->m_BaseStaminaMax = g_ReadI32(pMsg + 16);
        n->m_BaseManaMax = g_ReadI32(pMsg + 20);
        n->m_BaseLifeReplenish = 0;
        n->m_BaseManaReplenish = 0;
    }
    SetBaseResistData();
    SetBaseSpeedAndRadius();
    if (n)
        n->RestoreNpcBaseInfo();

    m_nBuySellShop = -1;
    m_nBuySellWord = 0;
    m_btPriceRate = 100;
    m_nBuySellWord2 = -1;
    m_nBuySellWords[0] = m_nBuySellWords[1] = 0;
    m_cMenuState.Release();
    m_cTong.Release();
    m_cTask.Release();

    // A server switch, or a nonzero value at byte 55, keeps the AI and passes it the new NPC
    // index; otherwise the AI is initialised again. The flag is cleared below, after this test has
    // used it.
    if (m_bSwitchGameServer || g_ReadI32(pMsg + 55)) {
        g_pAutoPlay->PlayerAIKeepForNpc(m_nIndex);
        g_pAutoPlay->PlayerAIOnAutoMoneyReconnect();
    } else {
        m_cAI.Init(m_nPlayerIndex);
    }
    g_pAutoPlay->PlayerAIBeginAutoInventorySnapshot();
    m_bSwitchGameServer = 0;

    m_cPartner.Clear();
    m_nLockState = 0;
    m_nEnchaseMode = 0;
    m_nLeftSkill = m_nRightSkill = 0;
    m_nReserved1 = 0;
    m_nReserved2[0] = m_nReserved2[1] = m_nReserved2[2] = 0;
    m_nSelectedNpc = 0;
    m_nSelectedObject = 0;
    m_RunStatus = 1;
    if (n)
        n->m_LastSyncFrame = 0;
    StartPingServer();
}

void KPlayer::s2cGetCurAttribute(const uint8_t *pMsg, size_t nLen) {
    if (!pMsg || nLen < PLAYER_ATTRIBUTE_SIZE)
        return;
    KNpc *n = MyNpc();
    // The scope lives until the method returns, also through the early return of kind 4, so it
    // spans all changes below.
    KResourceRecalcScope scope(n);
    // Byte 1 is the kind, 2..5 the new value, 6..9 the current strength (kind 0 only) and 10..13
    // the free points, which are stored for each kind, even when kind 4 then fails.
    m_nAttributePoint = g_ReadI32(pMsg + 10);
    const int nValue = g_ReadI32(pMsg + 2);
    const int nSeries = n ? n->m_Series : -1;
    const KLevelAdd &add = PlayerSet.m_cLevelAdd;
    switch (pMsg[1]) {
    case 0:
        m_nStrength = nValue;
        m_nCurStrength = g_ReadI32(pMsg + 6);
        SetPlayerAttribute();
        SetNpcPhysicsDamage();
        break;
    case 1:
        m_nDexterity = nValue;
        SetNpcAttackRating();
        SetNpcDefence();
        SetPlayerAttribute();
        SetNpcPhysicsDamage();
        break;
    case 2: {
        // The maxima move by the change, so the old vitality must be read before it is replaced.
        // From 20 to 25 with 8 life per point adds 40; a lower value gives a negative change.
        const int d = Clamp32(static_cast<int64_t>(nValue) - m_nVitality);
        m_nVitality = nValue;
        if (n) {
            n->AddBaseLifeMax(Mul32(d, add.GetLifePerVitality(nSeries)));
            n->AddBaseStaminaMax(Mul32(d, add.GetStaminaPerVitality(nSeries)));
        }
        SetPlayerAttribute();
        break;
    }
    case 3: {
        const int d = Clamp32(static_cast<int64_t>(nValue) - m_nEngergy);
        m_nEngergy = nValue;
        if (n)
            n->AddBaseManaMax(Mul32(d, add.GetManaPerEnergy(nSeries)));
        SetPlayerAttribute();
        SetNpcPhysicsDamage();
        break;
    }
    case 4: {
        KNewPlayerIni ini;
        if (!n || !g_LoadNewPlayerIni(n->m_Series, n->m_Female, ini))
            return; // the scope closes; nothing is announced
        m_nStrength = m_nCurStrength = ini.nStrength;
        m_nDexterity = m_nCurDexterity = ini.nDexterity;
        m_nVitality = m_nCurVitality = ini.nVitality;
        m_nEngergy = m_nCurEngergy = ini.nEnergy;
        // Growth is added to the file's values for the levels above 1: level 10 gets 9 times the
        // per-level amount.
        const int64_t nLevels = static_cast<int64_t>(n->m_Level) - 1;
        n->m_BaseLifeMax = Clamp32(ini.nMaxLife + nLevels * add.GetLifePerLevel(nSeries));
        n->m_BaseManaMax = Clamp32(ini.nMaxInner + nLevels * add.GetManaPerLevel(nSeries));
        n->m_BaseStaminaMax = Clamp32(ini.nMaxStamina + nLevels * add.GetStaminaPerLevel(n->m_Female, nSeries));
        n->m_CurrentLifeMax = n->m_BaseLifeMax;
        n->m_CurrentManaMax = n->m_BaseManaMax;
        n->m_CurrentStaminaMax = n->m_BaseStaminaMax;
        SetNpcAttackRating();
        SetNpcDefence();
        SetPlayerAttribute();
        SetNpcPhysicsDamage();
        break;
    }
    default:
        break;
    }
    CoreDataChanged(CORE_NOTIFY_ATTRIBUTES_CHANGED, 0, 0);
}

void KPlayer::s2cLevelUp(const uint8_t *pMsg, size_t nLen) {
    if (!pMsg || nLen < PLAYER_LEVEL_UP_SIZE)
        return;
    KNpc *n = MyNpc();
    const int nReset = g_ReadI32(pMsg + 1);
    const int nLevel = pMsg[5];
    // Shows the experience that was missing for the old level: 900 of 1000 gives 100. It has to
    // come before the experience and level are overwritten, and a reset shows nothing.
    if (n && n->m_Level < nLevel && m_nExp < m_nNextLevelExp && nReset == 0)
        n->AddFlyChar(FLY_EXP, SatSub(m_nNextLevelExp, m_nExp));

    m_nExp = 0;
    if (n)
        n->m_Level = nLevel;
    m_nNextLevelExp = g_ReadI64(pMsg + 6);

    if (nReset) {
        KNewPlayerIni ini;
        // On failure the method ends with the experience fields already replaced, but with points
        // and maxima unchanged and no notification sent.
        if (!n || !g_LoadNewPlayerIni(n->m_Series, n->m_Female, ini))
            return;
        m_nStrength = m_nCurStrength = ini.nStrength;
        m_nDexterity = m_nCurDexterity = ini.nDexterity;
        m_nVitality = m_nCurVitality = ini.nVitality;
        m_nEngergy = m_nCurEngergy = ini.nEnergy;
        SetDefaultImmedSkill();
    }

    const int nAttrib = g_ReadI32(pMsg + 14);
    // Only a gain is announced, as the difference: 5 points becoming 10 shows 5. The old count
    // must still be in the field here.
    if (nAttrib > m_nAttributePoint)
        Notice(kAttribPointsText.c_str(), Clamp32(static_cast<int64_t>(nAttrib) - m_nAttributePoint), 2, 5, 3);
    m_nAttributePoint = nAttrib;
    const int nSkill = g_ReadI32(pMsg + 18);
    if (nSkill > m_nSkillPoint)
        Notice(kSkillPointsText.c_str(), Clamp32(static_cast<int64_t>(nSkill) - m_nSkillPoint), 2, 6, 3);
    m_nSkillPoint = nSkill;

    if (n) {
        n->m_BaseLifeMax = n->m_CurrentLifeMax = g_ReadI32(pMsg + 22);
        n->m_BaseStaminaMax = n->m_CurrentStaminaMax = g_ReadI32(pMsg + 26);
        n->m_BaseManaMax = n->m_CurrentManaMax = g_ReadI32(pMsg + 30);
        SetBaseResistData();
        n->m_CurrentFireResist = n->m_BaseFireResist;
        n->m_CurrentColdResist = n->m_BaseColdResist;
        n->m_CurrentPoisonResist = n->m_BasePoisonResist;
        n->m_CurrentLightingResist = n->m_BaseLightingResist;
        n->m_CurrentPhysicsResist = n->m_BasePhysicsResist;
        n->m_FireResistMax = n->m_BaseFireResistMax;
        n->m_ColdResistMax = n->m_BaseColdResistMax;
        n->m_PoisonResistMax = n->m_BasePoisonResistMax;
        n->m_LightingResistMax = n->m_BaseLightingResistMax;
        n->m_PhysicsResistMax = n->m_BasePhysicsResistMax;

        // The camp is saved and put back around the recalculation, so a level-up leaves it as it
        // was.
        const int nCamp = n->m_CurrentCamp;
        SetPlayerAttribute();
        SetNpcPhysicsDamage();
        n->m_CurrentCamp = nCamp;
        // Filled after the recalculation, so the full values match the maxima it leaves.
        n->m_CurrentLife = n->m_CurrentLifeMax;
        n->m_CurrentStamina = n->m_CurrentStaminaMax;
        n->m_CurrentMana = n->m_CurrentManaMax;
    }

    Notice(kLevelText.c_str(), nLevel, 2, 1, 1);
    if (n)
        n->SetInstantSpr(0);
    CoreDataChanged(CORE_NOTIFY_ATTRIBUTES_CHANGED, 0, 0);
    CoreDataChanged(CORE_NOTIFY_SKILL_POINTS, 0, m_nSkillPoint);
}

void KPlayer::s2cSetExp(int64_t nExp) {
    KNpc *n = MyNpc();
    if (nExp > m_nExp) {
        if (n)
            n->AddFlyChar(FLY_EXP, SatSub(nExp, m_nExp));
    } else if (nExp < m_nExp) {
        // The loss can exceed 32 bits: it goes in as decimal text.
        const int64_t nLoss = SatSub(m_nExp, nExp);
        // From 1000 to 700 the text says 300 and the flying number is -300; an equal value shows
        // nothing.
        NoticeText(kExpLossText.c_str(), std::to_string(nLoss));
        if (n)
            n->AddFlyChar(FLY_EXP, SatSub(nExp, m_nExp));
    }
    m_nExp = nExp;
}

void KPlayer::s2cSyncMoney(const uint8_t *pMsg, size_t nLen) {
    if (!pMsg || nLen < PLAYER_MONEY_SIZE)
        return;
    // Widened to 64 bits so the sums below cannot overflow before Clamp32.
    const int64_t b = g_ReadI32(pMsg + 1);
    const int64_t x = g_ReadI32(pMsg + 5);
    const int64_t t = g_ReadI32(pMsg + 9);
    // In state 3 the offer is taken off the bag first. With b 100, x 500 and t 300 the bag becomes
    // 0 and the box 100 + 500 - 300 = 300; with b 500 the bag keeps 200 and the box 500. No gain
    // is announced here.
    if (m_cMenuState.m_nState == 3) {
        // The trade offer stays covered: what the bag lacks comes out of the box.
        if (b < t)
            m_ItemList.SetMoney(0, Clamp32(b + x - t), Clamp32(t));
        else
            m_ItemList.SetMoney(Clamp32(b - t), Clamp32(x), Clamp32(t));
        m_cTrade.m_nTradeState = 0;
        m_cTrade.m_nTradeDestState = 0;
        return;
    }
    // Read before SetMoney replaces it; a loss is stored without a notice.
    const int64_t nOld = m_ItemList.GetMoney(ITEM_ROOM_BAG);
    if (b > nOld)
        NoticeText(kMoneyText.c_str(), std::to_string(b - nOld));
    m_ItemList.SetMoney(Clamp32(b), Clamp32(x), Clamp32(t));
}
