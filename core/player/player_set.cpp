/*
 * Loads the player tables from the settings files and prepares the player records.
 * KPlayerSet::Init sets up the index lists, then the level table, the records, the starting
 * attributes, the stamina settings and last the titles, and stops at the first failure with 0.
 * Tables behind the failed one then keep their defaults or old contents. All of it lives in the
 * global PlayerSet, which KPlayerStamina::KillRunSub reads without an object.
 */
#include "core/player/player_set.h"

#include <cstring>
#include <vector>

#include "base/ini_file.h"
#include "base/pak_file.h"
#include "base/tab_file.h"
#include "core/player/player.h"
#include "platform/host/log.h"

KPlayerSet PlayerSet;

namespace {

const char kLevelAddFile[] = "\\settings\\npc\\player\\level_add.txt";
const char kNewPlayerFile[] = "\\settings\\npc\\player\\NewPlayerBaseAttribute.ini";
const char kStaminaFile[] = "\\settings\\npc\\player\\stamina.ini";
const char kTitleFile[] = "\\settings\\PlayerTitle.txt";

} // namespace

int KLevelAdd::Init() {
    KTabFile tab;
    if (!tab.Load(kLevelAddFile))
        return 0;
    // Column 9 is not read; groups follow the remaining columns 2..16 in order.
    static const int kColumn[GROUPS] = {2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16};
    // Series 0 is row 2, below the header row, and series 4 is row 6. Group 7, FIRE_RESIST,
    // already reads column 10 because of the gap.
    for (int nSeries = 0; nSeries < PLAYER_SERIES; ++nSeries)
        for (int g = 0; g < GROUPS; ++g)
            tab.GetInteger(nSeries + 2, kColumn[g], 0, &m_nValue[g][nSeries]);
    return 1;
}

int KLevelAdd::GetStaminaPerLevel(int nSex, int nSeries) const {
    if (nSex == 0)
        return Get(STAMINA_PER_LEVEL_MALE, nSeries);
    if (nSex == 1)
        return Get(STAMINA_PER_LEVEL_FEMALE, nSeries);
    return 0;
}

int KLevelAdd::Resist(int nGroup, int nSeries, int nLevel) const {
    if (nLevel < 1 || nLevel > PLAYER_RESIST_LEVELS)
        return 0;
    // The 64-bit product cannot overflow, and the division drops the fraction: a table value of 50
    // at level 75 gives 3750 / 100 = 37.
    return static_cast<int>(static_cast<int64_t>(nLevel) * Get(nGroup, nSeries) / 100);
}

int KNewPlayerAttribute::Init() {
    KIniFile ini;
    if (!ini.Load(kNewPlayerFile))
        return 0;
    static const char *const kSection[PLAYER_SERIES] = {"metal", "wood", "water", "fire", "earth"};
    static const char *const kKey[5] = {"Strength", "Dexterity", "Vitality", "Engergy", "Lucky"};
    for (int s = 0; s < PLAYER_SERIES; ++s)
        for (int k = 0; k < 5; ++k)
            ini.GetInteger(kSection[s], kKey[k], 0, &m_nValue[k][s]);
    return 1;
}

int KPlayerStamina::Init() {
    KIniFile ini;
    if (!ini.Load(kStaminaFile))
        return 0;
    ini.GetInteger("stamina", "NormalAdd", 1, &m_nNormalAdd);
    ini.GetInteger("stamina", "KillWalkSub", 18, &m_nKillWalkSub);
    ini.GetInteger("stamina", "KillRunSub", 18, &m_nKillRunSub);
    // The horse values default to the walking and running values just read, so these two lines
    // must stay behind them: KillWalkSub 12 with no horse key gives 12.
    ini.GetInteger("stamina", "KillHorseWalkSub", m_nKillWalkSub, &m_nKillHorseWalkSub);
    ini.GetInteger("stamina", "KillHorseRunSub", m_nKillRunSub, &m_nKillHorseRunSub);
    ini.GetInteger("stamina", "SitAdd", 10, &m_nSitAdd);
    return 1;
}

int KPlayerStamina::KillRunSub() {
    return PlayerSet.m_cPlayerStamina.GetKillRunSub();
}

KPlayerSet::KPlayerSet() = default;

KPlayerSet::~KPlayerSet() {
    FreeTitles();
}

void KPlayerSet::FreeTitles() {
    delete[] m_pTitles;
    m_pTitles = nullptr;
    m_nTitleCount = 0;
}

int KPlayerSet::Init() {
    m_FreeIdx.Init(MAX_PLAYER);
    m_UseIdx.Init(MAX_PLAYER);
    m_FreeIdx.Insert(CLIENT_PLAYER_INDEX);
    m_nListCurIdx = 0;

    if (!m_cLevelAdd.Init())
        return 0;
    // With no Player array the records are skipped and only the tables load.
    if (Player) {
        for (int i = 0; i < MAX_PLAYER; ++i) {
            KPlayer &p = Player[i];
            p.Release();
            p.SetPlayerIndex(i);
            p.m_cAI.Init(i);
            p.m_cPartner.Init(i);
            p.m_cTong.Init(i);
            p.m_ItemList.Init(i);
            p.m_Node.m_nIndex = i;
        }
    }
    if (!m_cNewPlayerAttribute.Init() || !m_cPlayerStamina.Init())
        return 0;
    return InitTitles() ? 1 : 0;
}

bool KPlayerSet::InitTitles() {
    // The old titles go first, so after a failed load GetTitle gives null and the count is 0.
    FreeTitles();
    KPakFile file;
    if (!file.Open(kTitleFile)) {
        host::log(host::LogLevel::Error, "PlayerSet", "Can't load %s", kTitleFile);
        return false;
    }
    std::vector<unsigned char> bytes(file.Size());
    KTabFile tab;
    const bool bRead = !bytes.empty() && file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())) == bytes.size() &&
                       tab.LoadFromBuffer(bytes.data(), bytes.size());
    const int nCount = bRead ? tab.GetHeight() : 0;
    if (nCount <= 0) {
        host::log(host::LogLevel::Error, "PlayerSet", "%s is null!!", kTitleFile);
        return false;
    }
    // The height counts the header row, so record 0 stays zeroed and record i comes from row i +
    // 1. With 5 rows the count is 5, and record 4 comes from row 5.
    m_pTitles = new KPlayerTitle[nCount]();
    m_nTitleCount = nCount;
    for (int i = 1; i < nCount; ++i) {
        KPlayerTitle &t = m_pTitles[i];
        tab.GetString(i + 1, 1, "", t.m_szName, sizeof(t.m_szName));
        t.m_szName[sizeof(t.m_szName) - 1] = 0;
        tab.GetString(i + 1, 2, "", t.m_szImage, sizeof(t.m_szImage));
        t.m_szImage[sizeof(t.m_szImage) - 1] = 0;
        tab.GetInteger(i + 1, 4, TITLE_DEFAULT_COLOR, &t.m_nColor);
        tab.GetInteger(i + 1, 7, 0, &t.m_nX);
        tab.GetInteger(i + 1, 8, 0, &t.m_nY);
    }
    return true;
}
