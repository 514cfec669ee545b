/*
 * Builds the data of one skill at one level from a tab-file row. GetInfoFromTabFile copies the
 * row's plain columns, then LoadSkillLevelData empties the level lists and passes up to 20 name
 * and value pairs, taken from cells or computed by a Lua script, to ParseString2MagicAttrib. That
 * method overwrites single fields, appends to the attribute lists, or does both. The columns have
 * to be read first: level data replaces some of them, and the cost rule looks at the cost type
 * already stored.
 */
#include "core/npc/skill.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/file_path.h"
#include "base/lua_script.h"
#include "base/sprintf.h"
#include "base/tab_file.h"
#include "core/npc/magic_name.h"
#include "core/npc/sound_name.h"
#include "core/world/core_init.h"

namespace {

enum {
    MA_SKILL_COST_V = 1,
    MA_SKILL_COSTTYPE_V = 2,
    MA_SKILL_MINTIMEPERCAST_V = 3,
    MA_SKILL_MISSLENUM_V = 4,
    MA_SKILL_MISSLESFORM_V = 5,
    MA_SKILL_PARAM1_V = 6,
    MA_SKILL_PARAM2_V = 7,
    MA_SKILL_ATTACKRADIUS = 8,
    MA_SKILL_EVENTSKILLLEVEL = 9,
    MA_SKILL_SHOWEVENT = 10,
    MA_SKILL_APPENDSKILL = 11,
    MA_SKILL_MAXMISSLE = 12,
    MA_LIFEREPLENISH_V = 88,
    MA_SKILL_MINTIMEPERCASTONHORSE_V = 181,
    MA_SKILL_DESC = 207,
    MA_SKILL_COLLIDEEVENT = 208,
    MA_SKILL_VANISHEDEVENT = 209,
    MA_SKILL_STARTEVENT = 210,
    MA_SKILL_FLYEVENT = 211,
    MA_SKILL_DOHURT = 212,
    MA_SKILL_BYMISSLE = 213,
    MA_REMOVE_BUFF = 81,
    MA_COST_SP = 292,
    MA_STATE_SUPERPOSE = 303,
    // Not an attribute id like the others here but a value of m_nSkillCostType.
    COST_TYPE_ENERGY = 6,
};

const char kDefaultIcon[] = "\\spr\\skill\\unknownskill.spr";
const char kDefaultClassName[] = "Kỹ năng chung";

// These ids go to the missile list whatever their second value is; they never reach the immediate
// or state list.
bool IsMissleAttrib(int nId) {
    return (nId >= 15 && nId <= 25) || (nId >= 318 && nId <= 321);
}

bool IsEnhanceAttrib(int nId) {
    return nId >= 281 && nId <= 290;
}

// The damage slot of a damage attribute (56..82); -1 for one without a slot.
int DamageSlot(int nId) {
    // Slots run from 0 to 19 and so fit the 20 entries of m_DamageAttribs. Some ids share a slot,
    // such as 56 and 57 in slot 0, and the one parsed later replaces the earlier. Id 81 lies
    // inside the damage range but has no slot.
    switch (nId) {
    case 56:
    case 57:
        return 0;
    case 58:
        return 1;
    case 60:
        return 2;
    case 59:
        return 3;
    case 71:
        return 4;
    case 72:
        return 5;
    case 67:
        return 6;
    case 68:
        return 7;
    case 69:
        return 8;
    case 61:
    case 66:
        return 9;
    case 62:
        return 10;
    case 63:
        return 11;
    case 64:
    case 82:
        return 12;
    case 65:
        return 13;
    case 73:
    case 76:
    case 79:
        return 14;
    case 74:
        return 15;
    case 77:
        return 16;
    case 78:
        return 17;
    case 70:
    case 80:
        return 18;
    case 75:
        return 19;
    default:
        return -1;
    }
}

// Up to three comma-separated integers; parsing stops at the first text that is not one, the
// rest stay 0. Values beyond 32 bits are clamped.
void ReadThreeInts(const char *pText, int out[3]) {
    out[0] = out[1] = out[2] = 0;
    if (!pText)
        return;
    const char *p = pText;
    for (int i = 0; i < 3; ++i) {
        char *end = nullptr;
        errno = 0;
        // Out-of-range text makes strtoll return the nearest long long limit, so the clamp below
        // handles it without looking at errno.
        long long v = std::strtoll(p, &end, 10);
        // No digits were found. "5,,7" gives 5, 0, 0: the second pass starts at the comma and ends
        // the parse, so the 7 is not reached.
        if (end == p)
            return;
        if (v > INT_MAX)
            v = INT_MAX;
        else if (v < INT_MIN)
            v = INT_MIN;
        out[i] = static_cast<int>(v);
        // The comma must follow the digits directly: "10, 20" gives 10 and 20 because strtoll
        // skips leading blanks, but "10 ,20" stops after 10.
        if (*end != ',')
            return;
        p = end + 1;
    }
}

void ReadText(KITabFile *pFile, int nRow, const char *pColumn, const char *pDefault, char *pOut, int nSize) {
    pFile->GetString(nRow, pColumn, pDefault, pOut, nSize);
}

int ReadInt(KITabFile *pFile, int nRow, const char *pColumn, int nDefault) {
    // Preset so that the result is defined even if the read leaves the variable alone.
    int v = nDefault;
    pFile->GetInteger(nRow, pColumn, nDefault, &v);
    return v;
}

} // namespace

// m_ulLevel, m_nLifeReplenish, m_nMaxMissle and m_szLevelDesc have no column in
// GetInfoFromTabFile, so the values set here stay until level data or other code replaces them.
// m_nMaxMissle starts at -1, which tells "not set" from a configured 0.
KSkill::KSkill()
    : m_ulLevel(0), m_eLRSkillInfo(0), m_usReqLevel(0), m_nId(0), m_nCharClass(0), m_eSkillStyle(0), m_bClientSend(0),
      m_bStopWhenMove(0), m_bHeelAtParent(0), m_nCharActionId(0), m_nWaitTime(0), m_bIsAura(0), m_bIsMelee(0),
      m_bUseAttackRate(0), m_bTargetOnly(0), m_bTargetEnemy(0), m_bTargetAlly(0), m_bTargetObj(0), m_bTargetNoNpc(0),
      m_bTargetSelf(0), m_nTargetMask(0), m_nAttrib(0), m_bBaseSkill(0), m_bByMissle(0), m_bIsPhysical(0), m_nCost(0),
      m_nSkillCostType(0), m_nMinTimePerCast(0), m_nMinTimePerCastOnHorse(0), m_nChildSkillNum(0), m_eMisslesForm(0),
      m_nValue1(0), m_nValue2(0), m_nEventSkillLevel(0), m_MissleAttribs(), m_nMissleAttribsNum(0), m_DamageAttribs(),
      m_nDamageAttribsNum(0), m_ImmediateAttribs(), m_nImmediateAttribsNum(0), m_StateAttribs(), m_nStateAttribsNum(0),
      m_EnhanceAttribs(), m_nEnhanceAttribsNum(0), m_nChildSkillId(0), m_nChildSkillLevel(0), m_bFlyingEvent(0),
      m_bStartEvent(0), m_bCollideEvent(0), m_bVanishedEvent(0), m_nFlySkillId(0), m_nFlyEventTime(0),
      m_nStartSkillId(0), m_nVanishedSkillId(0), m_nCollideSkillId(0), m_eMissleGenerateStyle(0),
      m_nMissleGenerateData(0), m_nMaxShadowNum(0), m_bNeedShadow(0), m_nAttackRadius(0), m_nStateSpecialId(0),
      m_nEquiptLimited(0), m_nHorseLimited(0), m_nLifeReplenish(0), m_bDoHurt(0), m_nSeries(0), m_bIsExpSkill(0),
      m_bShowAddition(0), m_nMaxMissle(-1), m_bShowEvent(0) {
    m_szSkillIcon[0] = 0;
    m_szSkillIcon24[0] = 0;
    m_szPreCastEffectFile[0] = 0;
    m_szManCastSnd[0] = 0;
    m_szFMCastSnd[0] = 0;
    m_szLevelDesc[0] = 0;
    m_szName[0] = 0;
    m_szClassName[0] = 0;
    m_szDesc[0] = 0;
}

KSkill::~KSkill() = default;

bool KSkill::GetInfoFromTabFile(int nRow) {
    return GetInfoFromTabFile(&g_OrdinSkillsSetting, nRow);
}

// True means only that the file and row number passed the check below; the outcome of the single
// column reads is not examined.
bool KSkill::GetInfoFromTabFile(KITabFile *pFile, int nRow) {
    if (!pFile || nRow < 0)
        return false;
    ReadText(pFile, nRow, "SkillName", "", m_szName, sizeof(m_szName));
    m_nId = ReadInt(pFile, nRow, "SkillId", 0);
    m_nAttrib = ReadInt(pFile, nRow, "Attrib", 0);
    // The cast keeps the low 16 bits: 70000 would become 4464 and -1 would become 65535.
    m_usReqLevel = static_cast<uint16_t>(ReadInt(pFile, nRow, "ReqLevel", 0));
    m_nEquiptLimited = ReadInt(pFile, nRow, "EqtLimit", -2);
    m_nHorseLimited = ReadInt(pFile, nRow, "HorseLimit", 0);
    m_bDoHurt = ReadInt(pFile, nRow, "DoHurt", 1);
    m_nChildSkillNum = ReadInt(pFile, nRow, "ChildSkillNum", 0);
    m_eMisslesForm = ReadInt(pFile, nRow, "MisslesForm", 0);
    m_nCharClass = ReadInt(pFile, nRow, "CharClass", 0);
    m_eSkillStyle = ReadInt(pFile, nRow, "SkillStyle", 0);
    m_nCharActionId = ReadInt(pFile, nRow, "CharAnimId", 0);
    m_bIsPhysical = ReadInt(pFile, nRow, "IsPhysical", 0);
    m_bIsAura = ReadInt(pFile, nRow, "IsAura", 0);
    m_bUseAttackRate = ReadInt(pFile, nRow, "IsUseAR", 0);
    m_bTargetOnly = ReadInt(pFile, nRow, "TargetOnly", 0);
    m_bTargetEnemy = ReadInt(pFile, nRow, "TargetEnemy", 0);
    m_bTargetAlly = ReadInt(pFile, nRow, "TargetAlly", 0);
    m_bTargetObj = ReadInt(pFile, nRow, "TargetObj", 0);
    m_bTargetNoNpc = ReadInt(pFile, nRow, "TargetNoNpc", 0);
    m_bTargetSelf = ReadInt(pFile, nRow, "TargetSelf", 0);
    m_bBaseSkill = ReadInt(pFile, nRow, "BaseSkill", 0);
    m_bByMissle = ReadInt(pFile, nRow, "ByMissle", 0);
    m_nChildSkillId = ReadInt(pFile, nRow, "ChildSkillId", 0);
    m_nChildSkillLevel = ReadInt(pFile, nRow, "ChildSkillLevel", 0);
    m_bStartEvent = ReadInt(pFile, nRow, "StartEvent", 0);
    m_nStartSkillId = ReadInt(pFile, nRow, "StartSkillId", 0);
    m_bFlyingEvent = ReadInt(pFile, nRow, "FlyEvent", 0);
    m_nFlySkillId = ReadInt(pFile, nRow, "FlySkillId", 0);
    m_nFlyEventTime = ReadInt(pFile, nRow, "FlyEventTime", 0);
    m_bCollideEvent = ReadInt(pFile, nRow, "CollideEvent", 0);
    m_nCollideSkillId = ReadInt(pFile, nRow, "CollidSkillId", 0);
    m_bVanishedEvent = ReadInt(pFile, nRow, "VanishedEvent", 0);
    m_nVanishedSkillId = ReadInt(pFile, nRow, "VanishedSkillId", 0);
    m_nSkillCostType = ReadInt(pFile, nRow, "SkillCostType", 0);
    m_nCost = ReadInt(pFile, nRow, "CostValue", 0);
    m_nMinTimePerCast = ReadInt(pFile, nRow, "TimePerCast", 0);
    // The default is the normal cast time read one line earlier, so a row without its own mounted
    // time uses the same one. Keep these two reads in this order.
    m_nMinTimePerCastOnHorse = ReadInt(pFile, nRow, "TimePerCastOnHorse", m_nMinTimePerCast);
    m_nValue1 = ReadInt(pFile, nRow, "Param1", 0);
    m_nValue2 = ReadInt(pFile, nRow, "Param2", 0);
    m_nEventSkillLevel = ReadInt(pFile, nRow, "EventSkillLevel", 0);
    m_bIsMelee = ReadInt(pFile, nRow, "IsMelee", 0);
    m_eMissleGenerateStyle = ReadInt(pFile, nRow, "MslsGenerate", 0);
    m_nMissleGenerateData = ReadInt(pFile, nRow, "MslsGenerateData", 0);
    m_nMaxShadowNum = ReadInt(pFile, nRow, "MaxShadowNum", 0);
    m_bNeedShadow = ReadInt(pFile, nRow, "NeedShadow", 0);
    m_nAttackRadius = ReadInt(pFile, nRow, "AttackRadius", 50);
    m_nWaitTime = ReadInt(pFile, nRow, "WaitTime", 0);
    m_bClientSend = ReadInt(pFile, nRow, "ClientSend", 0);
    m_bStopWhenMove = ReadInt(pFile, nRow, "StopWhenMove", 0);
    m_bHeelAtParent = ReadInt(pFile, nRow, "HeelAtParent", 0);
    m_nStateSpecialId = ReadInt(pFile, nRow, "StateSpecialId", 0);
    m_bIsExpSkill = ReadInt(pFile, nRow, "IsExpSkill", 0);
    m_nSeries = ReadInt(pFile, nRow, "Series", -1);
    m_bShowAddition = ReadInt(pFile, nRow, "ShowAddition", 0);
    ReadText(pFile, nRow, "SkillDesc", "", m_szDesc, sizeof(m_szDesc));
    ReadText(pFile, nRow, "SkillIcon", kDefaultIcon, m_szSkillIcon, sizeof(m_szSkillIcon));
    ReadText(pFile, nRow, "SkillIcon24", "", m_szSkillIcon24, sizeof(m_szSkillIcon24));
    m_eLRSkillInfo = ReadInt(pFile, nRow, "LRSkill", 0);
    ReadText(pFile, nRow, "PreCastSpr", "", m_szPreCastEffectFile, sizeof(m_szPreCastEffectFile));

    // Holds the raw table text of both sounds in turn; g_SoundNameFromTable turns it into the name
    // that is stored.
    char szSound[sizeof(m_szManCastSnd)];
    ReadText(pFile, nRow, "ManCastSnd", "", szSound, sizeof(szSound));
    g_SoundNameFromTable(szSound, m_szManCastSnd, sizeof(m_szManCastSnd));
    ReadText(pFile, nRow, "FMCastSnd", "", szSound, sizeof(szSound));
    g_SoundNameFromTable(szSound, m_szFMCastSnd, sizeof(m_szFMCastSnd));

    m_bShowEvent = ReadInt(pFile, nRow, "ShowEvent", 0);
    ReadText(pFile, nRow, "ClassName", kDefaultClassName, m_szClassName, sizeof(m_szClassName));

    // Rebuilt from zero, so reading a row again into the same object does not add the bits twice.
    // A skill for enemies and self gets 8 + 2 = 10; TargetObj and TargetNoNpc add no bit.
    m_nTargetMask = 0;
    if (m_bTargetEnemy)
        m_nTargetMask += 8;
    if (m_bTargetAlly)
        m_nTargetMask += 4;
    if (m_bTargetSelf)
        m_nTargetMask += 2;
    return true;
}

// Keeps a second load from appending to the first one's entries. The damage list needs the zeroing
// as well as the count reset, because it is filled by slot and an unused slot must read as zero.
// Single fields set by level data, such as m_nMaxMissle or m_szLevelDesc, are not reset.
void KSkill::ClearLevelLists() {
    m_nMissleAttribsNum = 0;
    m_nDamageAttribsNum = 0;
    m_nImmediateAttribsNum = 0;
    m_nStateAttribsNum = 0;
    m_nEnhanceAttribsNum = 0;
    std::memset(m_MissleAttribs, 0, sizeof(m_MissleAttribs));
    std::memset(m_DamageAttribs, 0, sizeof(m_DamageAttribs));
    std::memset(m_ImmediateAttribs, 0, sizeof(m_ImmediateAttribs));
    std::memset(m_StateAttribs, 0, sizeof(m_StateAttribs));
    std::memset(m_EnhanceAttribs, 0, sizeof(m_EnhanceAttribs));
    m_vecAppendSkills.clear();
}

void KSkill::LoadSkillLevelData(int nLevel, int nRow) {
    LoadSkillLevelData(&g_OrdinSkillsSetting, nLevel, nRow);
}

void KSkill::LoadSkillLevelData(KITabFile *pFile, int nLevel, int nRow) {
    // Returns before anything is cleared, so a refused call leaves the previous level data in
    // place.
    if (!pFile || nRow < 2)
        return;
    ClearLevelLists();

    char szName[80];
    char szData[80];
    char szColumn[32];
    char szScript[260];
    pFile->GetString(nRow, "LvlSetScript", "", szScript, sizeof(szScript));

    // Without a script the cells are taken literally. Since ParseString2MagicAttrib ignores
    // nLevel, every level of such a row gets the same values.
    if (!szScript[0]) {
        for (int i = 1; i <= MAX_SKILL_LEVEL_SETTINGS; ++i) {
            t_sprintf(szColumn, "LvlSetting%d", i);
            pFile->GetString(nRow, szColumn, "", szName, sizeof(szName));
            // An empty name is a gap, not the end; later settings still count.
            if (!szName[0])
                continue;
            t_sprintf(szColumn, "LvlData%d", i);
            pFile->GetString(nRow, szColumn, "", szData, sizeof(szData));
            ParseString2MagicAttrib(nLevel, szName, szData);
        }
        return;
    }

    // One state for this call only: level scripts are many and each is needed once.
    g_SetFilePath("\\");
    KLuaScript script;
    // The lists were already emptied, so a script that fails to load leaves the skill with its
    // column values and no level attributes.
    if (!script.Init() || !script.Load(szScript)) {
        script.Exit();
        return;
    }
    lua_State *L = script.GetLuaState();
    // Drops whatever running the script left on the stack, so the calls below start from an empty
    // one.
    lua_settop(L, 0);
    for (int i = 1; i <= MAX_SKILL_LEVEL_SETTINGS; ++i) {
        t_sprintf(szColumn, "LvlSetting%d", i);
        pFile->GetString(nRow, szColumn, "", szName, sizeof(szName));
        t_sprintf(szColumn, "LvlData%d", i);
        pFile->GetString(nRow, szColumn, "", szData, sizeof(szData));
        if (!szName[0])
            continue;
        int nTop = script.SafeCallBegin();
        // The script function receives the setting's name, its data text and the level, and
        // returns one value. The stack height check makes sure there is a result before index -1
        // is read.
        if (script.CallFunction("GetSkillLevelData", 1, "ssd", szName, szData, nLevel) && lua_gettop(L) > nTop) {
            int nType = lua_type(L, -1);
            // A number is printed back to text so that both result types share one parser: 12
            // becomes "12" and is read as 12, 0, 0. A string such as "10,180,5" can carry all
            // three values. A result of another type, nil included, skips the setting.
            if (nType == LUA_TNUMBER) {
                char szValue[16];
                t_sprintf(szValue, "%d", g_LuaToInt(L, -1));
                ParseString2MagicAttrib(nLevel, szName, szValue);
            } else if (nType == LUA_TSTRING) {
                // This pointer belongs to Lua and is valid only while the string stays on the
                // stack, so it is parsed before the stack is cut back below.
                const char *pText = lua_tostring(L, -1);
                ParseString2MagicAttrib(nLevel, szName, pText ? pText : "");
            }
        }
        script.SafeCallEnd(nTop);
        lua_settop(L, nTop);
    }
    script.Exit();
}

// Chooses the list by the same test as Append, which has no bounds check of its own; call this
// first and change both tests together. "5,0,0" counts against the immediate list, "5,180,0" and
// "5,-1,0" against the state list.
bool KSkill::CanAppend(const KMagicAttrib &a) const {
    if (a.nValue[1] == 0)
        return m_nImmediateAttribsNum < MAX_SKILL_ATTRIBS;
    return m_nStateAttribsNum < MAX_SKILL_ATTRIBS;
}

void KSkill::Append(const KMagicAttrib &a) {
    if (a.nValue[1] == 0) {
        m_ImmediateAttribs[m_nImmediateAttribsNum++] = a;
        return;
    }
    // This attribute is kept ahead of the other states. With three entries, 0..2 move to 1..3 and
    // the new one takes index 0. The ranges overlap, hence memmove, and the free entry promised by
    // CanAppend keeps the shift inside the array.
    if (a.nAttribType == MA_STATE_SUPERPOSE) {
        std::memmove(&m_StateAttribs[1], &m_StateAttribs[0], sizeof(KMagicAttrib) * m_nStateAttribsNum);
        m_StateAttribs[0] = a;
        ++m_nStateAttribsNum;
        return;
    }
    m_StateAttribs[m_nStateAttribsNum++] = a;
}

// Settings are applied in the order they arrive, so a later one overwrites a field set by an
// earlier one. The loaders ignore the result: a refused attribute is dropped and the next setting
// is still read.
bool KSkill::ParseString2MagicAttrib(int nLevel, const char *szMagicAttribName, const char *szValue) {
    (void)nLevel;
    int nId = g_String2MagicID(szMagicAttribName);
    if (nId < 0)
        return false;
    if (!szValue)
        szValue = "";

    // The value is text here, so it must be caught before the number parsing. It is cut to 511
    // bytes plus the terminator, as a script may return a longer string than a cell buffer holds.
    if (nId == MA_SKILL_DESC) {
        size_t n = strnlen(szValue, sizeof(m_szLevelDesc) - 1);
        std::memcpy(m_szLevelDesc, szValue, n);
        m_szLevelDesc[n] = 0;
        return true;
    }

    int v[3];
    ReadThreeInts(szValue, v);
    KMagicAttrib a = {nId, {v[0], v[1], v[2]}, 0};

    switch (nId) {
    case MA_SKILL_COST_V:
        // Protects a cost set through MA_COST_SP. After "0,0,30" for that id the cost is 30 with
        // type 6, and a following plain cost of 15 is ignored. In the reverse order, 30 overwrites
        // 15.
        if (m_nSkillCostType != COST_TYPE_ENERGY)
            m_nCost = v[0];
        return true;
    case MA_SKILL_COSTTYPE_V:
        m_nSkillCostType = v[0];
        return true;
    case MA_SKILL_MINTIMEPERCAST_V:
        m_nMinTimePerCast = v[0];
        return true;
    case MA_SKILL_MISSLENUM_V:
        m_nChildSkillNum = v[0];
        return true;
    case MA_SKILL_MISSLESFORM_V:
        m_eMisslesForm = v[0];
        return true;
    case MA_SKILL_PARAM1_V:
        m_nValue1 = v[0];
        return true;
    case MA_SKILL_PARAM2_V:
        // Taken from the second number, unlike parameter 1: "0,7" stores 7.
        m_nValue2 = v[1];
        return true;
    case MA_SKILL_ATTACKRADIUS:
        m_nAttackRadius = v[0];
        return true;
    case MA_SKILL_EVENTSKILLLEVEL:
        m_nEventSkillLevel = v[0];
        return true;
    case MA_SKILL_SHOWEVENT:
        m_bShowEvent = v[0];
        return true;
    case MA_SKILL_APPENDSKILL:
        // Adds to a list instead of overwriting, so one skill can name several; the first number
        // is the skill id, the second its level.
        m_vecAppendSkills.push_back(KSkillSimpleInfo{v[0], v[1]});
        return true;
    case MA_SKILL_MAXMISSLE:
        m_nMaxMissle = v[0];
        return true;
    case MA_COST_SP:
        m_nCost = v[2];
        m_nSkillCostType = COST_TYPE_ENERGY;
        return true;
    case MA_SKILL_FLYEVENT:
        // Checked before the fields are written, so a refusal leaves the fly event unchanged.
        if (m_nImmediateAttribsNum >= MAX_SKILL_ATTRIBS)
            return false;
        m_bFlyingEvent = v[0];
        m_nFlyEventTime = v[1];
        m_nFlySkillId = v[2];
        // Stored directly and not through Append, because the second number is the event time
        // here: "1,5,300" would otherwise land in the state list on account of its 5.
        m_ImmediateAttribs[m_nImmediateAttribsNum++] = a;
        return true;
    default:
        break;
    }

    if (IsMissleAttrib(nId)) {
        if (m_nMissleAttribsNum >= MAX_SKILL_ATTRIBS)
            return false;
        m_MissleAttribs[m_nMissleAttribsNum++] = a;
        return true;
    }
    if (IsEnhanceAttrib(nId)) {
        if (m_nEnhanceAttribsNum >= MAX_SKILL_ATTRIBS)
            return false;
        m_EnhanceAttribs[m_nEnhanceAttribsNum++] = a;
        return true;
    }

    // Tested before the damage slot and the fields below are touched, so an attribute that finds
    // its list full changes nothing.
    if (!CanAppend(a))
        return false;
    // A damage attribute is stored twice: here by slot and again by Append in the immediate or
    // state list. The counter counts stores, not the highest slot in use: a lone id 75 fills slot
    // 19 with a count of 1, so look entries up by slot and do not loop up to the count.
    if (nId >= 56 && nId <= 82) {
        int nSlot = DamageSlot(nId);
        if (nSlot >= 0) {
            if (m_nDamageAttribsNum >= MAX_SKILL_ATTRIBS)
                return false;
            m_DamageAttribs[nSlot] = a;
            ++m_nDamageAttribsNum;
        }
    }
    // These ids set a field and are still appended afterwards. For the three events, "1,0,350"
    // switches the event on with skill 350; the second number sets no field but still picks the
    // list.
    switch (nId) {
    case MA_LIFEREPLENISH_V:
        m_nLifeReplenish = v[0];
        break;
    case MA_SKILL_MINTIMEPERCASTONHORSE_V:
        m_nMinTimePerCastOnHorse = v[0];
        break;
    case MA_SKILL_COLLIDEEVENT:
        m_bCollideEvent = v[0];
        m_nCollideSkillId = v[2];
        break;
    case MA_SKILL_VANISHEDEVENT:
        m_bVanishedEvent = v[0];
        m_nVanishedSkillId = v[2];
        break;
    case MA_SKILL_STARTEVENT:
        m_bStartEvent = v[0];
        m_nStartSkillId = v[2];
        break;
    case MA_SKILL_DOHURT:
        m_bDoHurt = v[0];
        break;
    case MA_SKILL_BYMISSLE:
        m_bByMissle = v[0];
        break;
    default:
        break;
    }
    // Ids without a case of their own also end up here, so a known attribute name is kept in a
    // list even when this class does nothing else with it.
    Append(a);
    return true;
}

// One entry is enough to decide against it: second values -1 and 18 give true, while -1 and 180
// give false. A 0 cannot occur, as Append sends those entries to the immediate list.
bool KSkill::IsNoTimeState(int nStateKind) const {
    if (nStateKind != 1 && nStateKind != 18)
        return false;
    // Without this, a skill with no states would pass the loop untested and return true.
    if (m_nStateAttribsNum <= 0)
        return false;
    for (int i = 0; i < m_nStateAttribsNum; ++i) {
        int t = m_StateAttribs[i].nValue[1];
        if (t != -1 && t != 1 && t != 18)
            return false;
    }
    return true;
}
