/*
 * Loads what is needed to draw and sound one character type from tab tables, then answers lookups
 * by part, action and variant. Init takes either the ordinary path, which fills part 5 with a
 * single variant, or the composed path, which fills up to 20 parts and adds weapon-style and
 * drawing-order tables. The part list has to be read before LoadPart runs, since that takes its
 * file names from m_Part. Table rows and columns count from 1 with headings first, while the grids
 * count from 0, hence the offsets of 2 in the loops.
 */
#include "core/npc/npc_res_node.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/image_store.h"
#include "base/ini_file.h"
#include "base/tab_file.h"
#include "core/npc/action_name.h"
#include "core/npc/sound_name.h"
#include "core/world/core_init.h"

namespace {

// GBK names of the tables and columns.
const char kOrdinaryRes[] = "\xC6\xD5\xCD\xA8npc\xD7\xCA\xD4\xB4.txt";                  // 普通npc资源
const char kOrdinaryInfo[] = "\xC6\xD5\xCD\xA8npc\xD7\xCA\xD4\xB4\xD0\xC5\xCF\xA2.txt"; // 普通npc资源信息
const char kOrdinarySound[] = "npc\xB6\xAF\xD7\xF7\xC9\xF9\xD2\xF4\xB1\xED.txt";        // npc动作声音表
const char kShadowTable[] =
    "\xD6\xF7\xBD\xC7\xB6\xAF\xD7\xF7\xD2\xF5\xD3\xB0\xB6\xD4\xD3\xA6\xB1\xED.txt"; // 主角动作阴影对应表
const char kSoundTable[] = "\xD6\xF7\xBD\xC7\xB6\xAF\xD7\xF7\xC9\xF9\xD2\xF4\xB1\xED.txt"; // 主角动作声音表
const char kInternalColumn[] = "\xC4\xDA\xB2\xBF\xB5\xF7\xD3\xC3";                         // 内部调用
const char kInfoSuffix[] = "\xD0\xC5\xCF\xA2.txt";                                         // 信息.txt
const char kEffectSuffix[] = "_effect.txt";
const char kEffectInfoSuffix[] = "\xD0\xC5\xCF\xA2_effect.txt"; // 信息_effect.txt
const char kLadyHorse[] = "\xC5\xAE\xD6\xF7\xBD\xC7\xC2\xED";   // 女主角马

// Larger than NPC_RES_NAME_LEN, so that an overlong path reaches CopyFit whole and is emptied
// there instead of being cut by the read.
constexpr int kCellLen = 512;
constexpr int kNumberLen = 64;

// Up to three comma-separated integers; a missing or non-numeric value takes its default.
void ParseFrameData(const char *pText, int nDefFrames, int nDefDirs, int nDefInterval, int &nFrames, int &nDirs,
                    int &nInterval) {
    // The cursor p moves along the text, so the three reads depend on their order. "12,4" with
    // defaults 16, 8, 1 gives 12 frames, 4 directions and interval 1.
    const char *p = pText;
    nFrames = ZEF_StringGetInt(&p, nDefFrames);
    ZEF_StringSkipSymbol(&p, ',');
    nDirs = ZEF_StringGetInt(&p, nDefDirs);
    ZEF_StringSkipSymbol(&p, ',');
    nInterval = ZEF_StringGetInt(&p, nDefInterval);
}

// Copies all or nothing. The length has to be below nSize to leave room for the terminator, so an
// 80-byte buffer takes at most 79 bytes of text. A longer text leaves an empty string, not a cut
// path that could name a different file. pText must not be null.
bool CopyFit(char *pOut, int nSize, const char *pText) {
    if (!pOut || nSize <= 0)
        return false;
    size_t n = std::strlen(pText);
    if (n >= static_cast<size_t>(nSize)) {
        pOut[0] = 0;
        return false;
    }
    std::memcpy(pOut, pText, n + 1);
    return true;
}

// Unlike CopyFit, this shortens a long text to nSize - 1 bytes and takes null as empty.
// GetFileName uses it for the caller's default name, which may be either.
void CopyCut(char *pOut, int nSize, const char *pText) {
    if (!pOut || nSize <= 0)
        return;
    size_t n = pText ? std::strlen(pText) : 0;
    if (n >= static_cast<size_t>(nSize))
        n = static_cast<size_t>(nSize) - 1;
    if (n)
        std::memcpy(pOut, pText, n);
    pOut[n] = 0;
}

// "sound" joined to the cell, then the sound player's form; empty when either does not fit.
void SoundFromCell(const char *pCell, char *pOut, int nSize) {
    pOut[0] = 0;
    if (!pCell[0])
        return;
    // A cell "a.wav" becomes "\sound\a.wav" here before it is converted.
    char joined[NPC_RES_NAME_LEN];
    if (KNpcResNode::ComposePathAndName(joined, sizeof(joined), "sound", pCell))
        g_SoundNameFromTable(joined, pOut, static_cast<size_t>(nSize));
}

// The sibling of a part table: everything from the first ".txt" replaced by the suffix.
void SiblingName(char *pOut, const char *pResFile, const char *pSuffix) {
    // "body.txt" with the suffix "_effect.txt" keeps 4 bytes and gives "body_effect.txt". A name
    // without ".txt", or a result over 79 bytes, leaves the output empty, which LoadPart takes as
    // no such table. pOut must have room for NPC_RES_NAME_LEN bytes.
    pOut[0] = 0;
    const char *pAt = std::strstr(pResFile, ".txt");
    if (!pAt)
        return;
    size_t nBase = static_cast<size_t>(pAt - pResFile);
    size_t nSuffix = std::strlen(pSuffix);
    if (nBase + nSuffix >= NPC_RES_NAME_LEN)
        return;
    std::memcpy(pOut, pResFile, nBase);
    std::memcpy(pOut + nBase, pSuffix, nSuffix + 1);
}

// Takes the frame data from the sprite itself. The outputs are written only on success, so after a
// false the caller's values are untouched and it can apply its own fixed ones.
bool SpriteParam(const char *pFile, int &nFrames, int &nDirs, int &nInterval) {
    KImageParam param{};
    if (!pFile[0] || !m_ImageStore.GetImageParam(pFile, ISI_T_SPR, &param))
        return false;
    nFrames = param.nNumFrames;
    nDirs = param.nNumFramesGroup;
    nInterval = param.nInterval;
    return true;
}

} // namespace

// ---- CRESINFO

bool CRESINFO::AutoNew(int nActions, int nVariants) {
    Release();
    if (nActions <= 0 || nVariants <= 0)
        return false;
    size_t n = static_cast<size_t>(nActions) * static_cast<size_t>(nVariants);
    // The trailing parentheses zero the new array, which is what gives every entry zero frames and
    // empty names.
    m_pEntries = new (std::nothrow) KEntry[n]();
    m_pColor = new (std::nothrow) int[static_cast<size_t>(nVariants)]();
    // Either allocation can fail alone. Release copes with both cases because delete[] on null
    // does nothing, and the sizes are set only afterwards, so a failed grid reports 0 by 0.
    if (!m_pEntries || !m_pColor) {
        Release();
        return false;
    }
    m_nActions = nActions;
    m_nVariants = nVariants;
    return true;
}

void CRESINFO::Release() {
    delete[] m_pEntries;
    delete[] m_pColor;
    m_pEntries = nullptr;
    m_pColor = nullptr;
    m_nActions = m_nVariants = 0;
}

// Entries are stored one variant after another: with 10 actions, action 3 of variant 2 is at 2 *
// 10 + 3 = 23. The pointer is into the grid, so it becomes invalid at the next Release or AutoNew.
CRESINFO::KEntry *CRESINFO::Entry(int nAction, int nVariant) const {
    if (!m_pEntries || nAction < 0 || nAction >= m_nActions || nVariant < 0 || nVariant >= m_nVariants)
        return nullptr;
    return &m_pEntries[static_cast<size_t>(nVariant) * static_cast<size_t>(m_nActions) + static_cast<size_t>(nAction)];
}

// 0 stands both for a variant outside the grid and for a row whose colour was never set.
int CRESINFO::GetChangeColor(int nVariant) const {
    return m_pColor && nVariant >= 0 && nVariant < m_nVariants ? m_pColor[nVariant] : 0;
}

void CRESINFO::SetChangeColor(int nVariant, int nColor) {
    if (m_pColor && nVariant >= 0 && nVariant < m_nVariants)
        m_pColor[nVariant] = nColor;
}

// ---- CEquipStyleTable

bool CEquipStyleTable::AutoNew(int nActions, int nStyles) {
    Release();
    if (nActions <= 0 || nStyles <= 0)
        return false;
    size_t n = static_cast<size_t>(nActions) * static_cast<size_t>(nStyles);
    m_pCells = new (std::nothrow) int[n];
    if (!m_pCells)
        return false;
    // Cells start at -1, the value Get also returns outside the grid, so callers need a single
    // test for "no action".
    for (size_t i = 0; i < n; ++i)
        m_pCells[i] = -1;
    m_nActions = nActions;
    m_nStyles = nStyles;
    return true;
}

void CEquipStyleTable::Release() {
    delete[] m_pCells;
    m_pCells = nullptr;
    m_nActions = m_nStyles = 0;
}

// A position outside the grid is ignored. The index formula must stay the same as the one in Get.
void CEquipStyleTable::Set(int nAction, int nStyle, int nValue) {
    if (m_pCells && nAction >= 0 && nAction < m_nActions && nStyle >= 0 && nStyle < m_nStyles)
        m_pCells[static_cast<size_t>(nStyle) * static_cast<size_t>(m_nActions) + static_cast<size_t>(nAction)] = nValue;
}

int CEquipStyleTable::Get(int nAction, int nStyle) const {
    if (!m_pCells || nAction < 0 || nAction >= m_nActions || nStyle < 0 || nStyle >= m_nStyles)
        return -1;
    return m_pCells[static_cast<size_t>(nStyle) * static_cast<size_t>(m_nActions) + static_cast<size_t>(nAction)];
}

// ---- CShadowFileName

bool CShadowFileName::AutoNew(int nCount) {
    Release();
    if (nCount <= 0)
        return false;
    m_pShadow = new (std::nothrow) KShadow[static_cast<size_t>(nCount)]();
    if (!m_pShadow)
        return false;
    m_nCount = nCount;
    // The records are already zeroed with empty names. The centre is filled in here because
    // neither loading path writes it later.
    for (int i = 0; i < nCount; ++i) {
        m_pShadow[i].nCx = 160;
        m_pShadow[i].nCy = 190;
    }
    return true;
}

void CShadowFileName::Release() {
    delete[] m_pShadow;
    m_pShadow = nullptr;
    m_nCount = 0;
}

CShadowFileName::KShadow *CShadowFileName::Record(int nAction) const {
    return m_pShadow && nAction >= 0 && nAction < m_nCount ? &m_pShadow[nAction] : nullptr;
}

// Each number is written only when its pointer is given. True means that the record exists: a name
// too long for pName still gives true, with pName emptied.
bool CShadowFileName::GetFile(int nAction, int *pFrames, int *pDirs, int *pInterval, int *pCx, int *pCy, char *pName,
                              int nNameSize) const {
    const KShadow *pRec = Record(nAction);
    if (!pRec)
        return false;
    if (pFrames)
        *pFrames = pRec->nFrames;
    if (pDirs)
        *pDirs = pRec->nDirs;
    if (pInterval)
        *pInterval = pRec->nInterval;
    if (pCx)
        *pCx = pRec->nCx;
    if (pCy)
        *pCy = pRec->nCy;
    CopyFit(pName, nNameSize, pRec->szName);
    return true;
}

// ---- KNpcResNode

KNpcResNode::KNpcResNode() {
    // These two arrays have no initialisers of their own, so they are cleared here to make the
    // queries return empty results before Init.
    std::memset(m_szSound, 0, sizeof(m_szSound));
    std::memset(m_Part, 0, sizeof(m_Part));
}

KNpcResNode::~KNpcResNode() = default;

std::string KNpcResNode::TablePath(const char *pName) {
    // An empty name stays empty instead of turning into the bare folder path.
    if (!pName || !*pName)
        return std::string();
    if (pName[0] == '\\')
        return pName;
    return std::string("\\settings\\npcres\\") + pName;
}

bool KNpcResNode::ComposePathAndName(char *pOut, int nSize, const char *pFolder, const char *pFile) {
    if (!pOut || nSize <= 0)
        return false;
    pOut[0] = 0;
    // An empty file counts as success with an empty result, since a blank table cell simply means
    // no sprite.
    if (!pFile || !*pFile)
        return true;
    if (!pFolder || !*pFolder)
        return CopyFit(pOut, nSize, pFile);
    std::string s;
    if (pFolder[0] != '\\')
        s += '\\';
    s += pFolder;
    // The folder was found non-empty above, so back() has a character to read.
    if (s.back() != '\\')
        s += '\\';
    std::string file = pFile;
    // The parent step is dropped, not resolved: folder "spr\npcres\man" with file "..\horse\a.spr"
    // gives "\spr\npcres\man\horse\a.spr".
    size_t at = file.find("..\\");
    if (at != std::string::npos)
        file.erase(at, 3);
    s += file;
    return CopyFit(pOut, nSize, s.c_str());
}

bool KNpcResNode::GetShadowName(char *pOut, int nSize, const char *pSprite) {
    if (!pOut || nSize <= 0)
        return false;
    pOut[0] = 0;
    if (!pSprite || !*pSprite)
        return false;
    // "\spr\walk.spr" loses its extension and becomes "\spr\walkb.spr".
    std::string s = pSprite;
    size_t dot = s.rfind('.');
    if (dot != std::string::npos)
        s.erase(dot);
    s += "b.spr";
    return CopyFit(pOut, nSize, s.c_str());
}

void KNpcResNode::ReleaseParts() {
    for (auto &res : m_Res)
        res.Release();
    m_WalkStyle.Release();
    m_RideStyle.Release();
    m_SortTable.Release();
    m_Shadow.Release();
    std::memset(m_szSound, 0, sizeof(m_szSound));
    std::memset(m_Part, 0, sizeof(m_Part));
    // InitComposed counts parts by incrementing this, so it has to return to 0 before another
    // load.
    m_nPartNum = 0;
}

// Starts from released parts, so a second call replaces the earlier data. The name is stored
// before any table is read because the later loads find their rows and columns by m_szResName. The
// character-type table stays open for the whole call, as InitComposed reads more columns of the
// same row. After a false the node may be partly filled; AddNpcRes deletes it.
bool KNpcResNode::Init(const char *pResName, const CActionName &actions, const CActionName &npcActions) {
    ReleaseParts();
    m_szResName[0] = 0;
    if (!pResName || !*pResName || !CopyFit(m_szResName, sizeof(m_szResName), pResName))
        return false;
    KTabFile kinds;
    if (!kinds.Load(g_szNpcKindFile))
        return false;
    int nRow = kinds.FindRow(m_szResName);
    if (nRow < 1)
        return false;
    char buf[kNumberLen];
    kinds.GetString(nRow, "CharacterType", "", buf, sizeof(buf));
    // Only the exact text "SpecialNpc" selects the composed kind; an empty or different cell makes
    // the type ordinary.
    m_nKind = std::strcmp(buf, "SpecialNpc") == 0 ? KIND_COMPOSED : KIND_ORDINARY;
    kinds.GetString(nRow, "ResFilePath", "", m_szResPath, sizeof(m_szResPath));
    if (m_nKind == KIND_ORDINARY)
        return InitOrdinary(npcActions);
    return InitComposed(kinds, nRow, actions);
}

bool KNpcResNode::InitOrdinary(const CActionName &npcActions) {
    // The whole figure is one sprite kept as part 5. GetSort depends on this number when it names
    // the part to draw for an ordinary type.
    m_Part[5].bExist = 1;
    m_nPartNum = 1;
    int nActions = npcActions.GetActionCount();
    m_Res[5].AutoNew(nActions, 1);
    m_Shadow.AutoNew(nActions);

    KTabFile res, info, sound;
    if (!res.Load(TablePath(kOrdinaryRes).c_str()))
        return false;
    // All three tables are read at the row of the first one.
    int nRow = res.FindRow(m_szResName);
    if (nRow < 1)
        return false;
    // The results of these loads are not checked, so neither table is required for the type to
    // load.
    info.Load(TablePath(kOrdinaryInfo).c_str());
    sound.Load(TablePath(kOrdinarySound).c_str());

    char cell[kCellLen];
    char numbers[kNumberLen];
    for (int a = 0; a < nActions; ++a) {
        const char *pAction = npcActions.Name(a);
        if (!pAction || !*pAction)
            continue;
        CRESINFO::KEntry *pEntry = m_Res[5].Entry(a, 0);
        CShadowFileName::KShadow *pShadow = m_Shadow.Record(a);
        // The action is within the count here, so null can only mean that a grid was not
        // allocated, and no later action would fare better.
        if (!pEntry || !pShadow)
            break;
        // Ordinary tables are read by column heading, which is the action name, so their column
        // order does not matter. Composed part tables are read by column position instead.
        res.GetString(nRow, pAction, "", cell, sizeof(cell));
        ComposePathAndName(pEntry->szFile, sizeof(pEntry->szFile), m_szResPath, cell);
        info.GetString(nRow, pAction, "16,8,0", numbers, sizeof(numbers));
        ParseFrameData(numbers, 16, 8, 0, pEntry->nTotalFrames, pEntry->nTotalDirs, pEntry->nInterval);

        // The shadow's name is derived from the sprite's and its frame data are copied, so both
        // advance together. An action without a sprite gets an empty shadow name.
        GetShadowName(pShadow->szName, sizeof(pShadow->szName), pEntry->szFile);
        pShadow->nFrames = pEntry->nTotalFrames;
        pShadow->nDirs = pEntry->nTotalDirs;
        pShadow->nInterval = pEntry->nInterval;

        // The sound array has a fixed 128 slots, while the number of actions comes from a table
        // and may be larger.
        if (a < MAX_ACTION_SOUND) {
            sound.GetString(nRow, pAction, "", cell, sizeof(cell));
            SoundFromCell(cell, m_szSound[a], NPC_RES_NAME_LEN);
        }
    }
    return true;
}

// Picks the folder that a row's sprite paths start from. The type name is matched by substring, so
// any type whose name contains "MainMan" or "MainLady" is affected. The result is a literal or
// m_szResPath itself, so it must not be freed.
const char *KNpcResNode::PartFolder(int nInternal, const char *pResFile) const {
    if (nInternal == 1) {
        // Kept as the data expects it: the man's parts sit in the woman's folder and back.
        if (std::strstr(m_szResName, "MainMan"))
            return "spr\\npcres\\woman";
        if (std::strstr(m_szResName, "MainLady"))
            return "spr\\npcres\\man";
        return m_szResPath;
    }
    // For a MainLady type, rows of the horse table not marked 1 start from the folder above both
    // bodies instead of the type's own path.
    if (std::strstr(m_szResName, "MainLady") && std::strstr(pResFile, kLadyHorse))
        return "spr\\npcres";
    return m_szResPath;
}

bool KNpcResNode::InitComposed(KTabFile &kinds, int nRow, const CActionName &actions) {
    char file[NPC_RES_NAME_LEN];
    kinds.GetString(nRow, "PartFileName", "", file, sizeof(file));
    KTabFile parts;
    if (!file[0] || !parts.Load(TablePath(file).c_str()))
        return false;
    // Five rows of four cells give parts 0 to 19, row by row: row 3, column 5 is (3 - 2) * 4 + 2 =
    // part 6.
    for (int r = 2; r <= 6; ++r) {
        for (int c = 3; c <= 6; ++c) {
            KPartInfo &part = m_Part[(r - 2) * 4 + (c - 3)];
            parts.GetString(r, c, "", part.szPartName, sizeof(part.szPartName));
            part.bExist = part.szPartName[0] != 0;
            if (!part.bExist)
                continue;
            // A named part is counted even when no resource file follows, and this total is later
            // passed to the sort table.
            ++m_nPartNum;
            // The part's name doubles as a column heading in the character-type table, where the
            // cell holds this type's file for that part.
            kinds.GetString(nRow, part.szPartName, "", part.szResFile, sizeof(part.szResFile));
            if (!part.szResFile[0])
                continue;
            SiblingName(part.szInfoFile, part.szResFile, kInfoSuffix);
            SiblingName(part.szEffectFile, part.szResFile, kEffectSuffix);
            SiblingName(part.szEffectInfoFile, part.szResFile, kEffectInfoSuffix);
        }
    }
    // LoadPart reports nothing back: a part whose tables cannot be read keeps an empty grid and
    // the type still loads.
    for (int p = 0; p < MAX_PART; ++p)
        LoadPart(p, actions);

    // The first table serves walking and the second riding; GetActNo chooses between them.
    LoadEquipStyle(kinds, nRow, "WeaponActionTab1", m_WalkStyle, actions);
    LoadEquipStyle(kinds, nRow, "WeaponActionTab2", m_RideStyle, actions);

    // A missing or short render order leaves GetSort failing; the type still loads.
    kinds.GetString(nRow, "ActionRenderOrderTab", "", file, sizeof(file));
    if (file[0])
        m_SortTable.GetTable(file, actions, m_nPartNum);

    int nActions = actions.GetActionCount();
    char cell[kCellLen];
    char numbers[kNumberLen];
    m_Shadow.AutoNew(nActions);
    KTabFile shadow;
    if (shadow.Load(TablePath(kShadowTable).c_str())) {
        int nShadowRow = shadow.FindRow(m_szResName);
        // Each action has two columns after the name, the sprite at 2a + 2 and the frame data at
        // 2a + 3, so action 3 uses columns 8 and 9. A row of 1 or less is the heading or no match,
        // and the loop is then skipped.
        for (int a = 0; nShadowRow > 1 && a < nActions; ++a) {
            CShadowFileName::KShadow *pRec = m_Shadow.Record(a);
            if (!pRec)
                break;
            if (shadow.GetString(nShadowRow, 2 * a + 2, "", cell, sizeof(cell)))
                ComposePathAndName(pRec->szName, sizeof(pRec->szName), m_szResPath, cell);
            shadow.GetString(nShadowRow, 2 * a + 3, "16,8,1", numbers, sizeof(numbers));
            ParseFrameData(numbers, 16, 8, 1, pRec->nFrames, pRec->nDirs, pRec->nInterval);
        }
    }
    KTabFile sound;
    if (sound.Load(TablePath(kSoundTable).c_str())) {
        // This table is turned round: each type is a column and each action a row, with action 0
        // in row 2.
        int nColumn = sound.FindColumn(m_szResName);
        for (int a = 0; nColumn > 1 && a < nActions && a < MAX_ACTION_SOUND; ++a) {
            sound.GetString(a + 2, nColumn, "", cell, sizeof(cell));
            SoundFromCell(cell, m_szSound[a], NPC_RES_NAME_LEN);
        }
    }
    return true;
}

// Fills one part's grid, with one variant for each table row below the heading. Without both the
// resource and the info table the grid stays empty, and the queries then return the caller's
// defaults.
void KNpcResNode::LoadPart(int nPart, const CActionName &actions) {
    const KPartInfo &part = m_Part[nPart];
    if (!part.bExist || !part.szResFile[0] || !part.szInfoFile[0])
        return;
    KTabFile res, info, effect, effectInfo;
    if (!res.Load(TablePath(part.szResFile).c_str()) || !info.Load(TablePath(part.szInfoFile).c_str()))
        return;
    // Parts 16 to 19, the last row of the part list, take no effect sprites. The effect info table
    // is opened only once the effect table itself has loaded.
    bool bEffect = nPart < 16 && part.szEffectFile[0] && effect.Load(TablePath(part.szEffectFile).c_str());
    bool bEffectInfo = bEffect && part.szEffectInfoFile[0] && effectInfo.Load(TablePath(part.szEffectInfoFile).c_str());
    int nRows = res.GetHeight();
    int nActions = actions.GetActionCount();
    // The heading row is not a variant: a table of 4 rows gives variants 0 to 2 from rows 2 to 4.
    if (nRows < 2 || nActions < 1 || !m_Res[nPart].AutoNew(nActions, nRows - 1))
        return;

    char cell[kCellLen];
    char numbers[kNumberLen];
    for (int r = 2; r <= nRows; ++r) {
        // Reset for each row, because the folder is chosen per variant and then shared by its body
        // and effect sprites.
        int nInternal = 0;
        res.GetInteger(r, kInternalColumn, 0, &nInternal);
        const char *pFolder = PartFolder(nInternal, part.szResFile);
        bool bRowEffect = false;
        for (int k = 2; k <= nActions + 1; ++k) {
            // k - 2 runs from 0 to nActions - 1 and r - 2 from 0 to nRows - 2, exactly the size
            // given to AutoNew, so Entry does not return null here. Changing either loop bound
            // would call for a check.
            CRESINFO::KEntry *pEntry = m_Res[nPart].Entry(k - 2, r - 2);
            res.GetString(r, k, "", cell, sizeof(cell));
            // The path has to be built first, since SpriteParam may look the sprite up by it
            // below.
            ComposePathAndName(pEntry->szFile, sizeof(pEntry->szFile), pFolder, cell);
            // The horse's frame data always come from its sprite.
            if (nPart != 4 && info.GetString(r, k, "", numbers, sizeof(numbers))) {
                // The sources are tried in turn: the info cell, then the sprite, then 16, 8, 1
                // when a file is named but cannot be read. With no file name either, the zeros
                // from AutoNew remain.
                ParseFrameData(numbers, 16, 8, 1, pEntry->nTotalFrames, pEntry->nTotalDirs, pEntry->nInterval);
            } else if (!SpriteParam(pEntry->szFile, pEntry->nTotalFrames, pEntry->nTotalDirs, pEntry->nInterval) &&
                       pEntry->szFile[0]) {
                pEntry->nTotalFrames = 16;
                pEntry->nTotalDirs = 8;
                pEntry->nInterval = 1;
            }
            // One direction is stored as 8 whichever source gave it, so "10,1,2" ends as 10
            // frames, 8 directions and interval 2.
            if (pEntry->nTotalDirs == 1)
                pEntry->nTotalDirs = 8;

            // Skipping leaves the effect name empty and its numbers at 0.
            if (!bEffect || !effect.GetString(r, k, "", cell, sizeof(cell)))
                continue;
            bRowEffect = true;
            ComposePathAndName(pEntry->szEffectFile, sizeof(pEntry->szEffectFile), pFolder, cell);
            // Effects follow the same three steps as the body sprite, but the horse is not
            // excluded from the info table here.
            if (bEffectInfo && effectInfo.GetString(r, k, "", numbers, sizeof(numbers))) {
                ParseFrameData(numbers, 16, 8, 1, pEntry->nEffectFrames, pEntry->nEffectDirs, pEntry->nEffectInterval);
            } else if (!SpriteParam(pEntry->szEffectFile, pEntry->nEffectFrames, pEntry->nEffectDirs,
                                    pEntry->nEffectInterval) &&
                       pEntry->szEffectFile[0]) {
                pEntry->nEffectFrames = 16;
                pEntry->nEffectDirs = 8;
                pEntry->nEffectInterval = 1;
            }
        }
        // The colour is in the column after the last action: with 10 actions, columns 2 to 11 are
        // actions and 12 is the colour. It is read only if some action of the row had an effect.
        // Base 0 accepts decimal and 0x text, and going through 64 bits keeps values above the int
        // range: "0xFF000000" is stored as -16777216.
        if (bRowEffect && effect.GetString(r, nActions + 2, "", numbers, sizeof(numbers)))
            m_Res[nPart].SetChangeColor(r - 2,
                                        static_cast<int>(static_cast<uint32_t>(std::strtoll(numbers, nullptr, 0))));
    }
}

void KNpcResNode::LoadEquipStyle(KTabFile &kinds, int nRow, const char *pColumn, CEquipStyleTable &table,
                                 const CActionName &actions) {
    char file[NPC_RES_NAME_LEN];
    kinds.GetString(nRow, pColumn, "", file, sizeof(file));
    KTabFile styles;
    if (!file[0] || !styles.Load(TablePath(file).c_str()))
        return;
    int nWidth = styles.GetWidth(), nHeight = styles.GetHeight();
    // The first row and column are headings, so a table 12 wide and 5 high gives 11 actions and 4
    // styles. AutoNew refuses a table with headings alone.
    if (!table.AutoNew(nWidth - 1, nHeight - 1))
        return;
    char name[kCellLen];
    for (int s = 0; s < nHeight - 1; ++s) {
        for (int c = 0; c < nWidth - 1; ++c) {
            styles.GetString(s + 2, c + 2, "", name, sizeof(name));
            // Names are turned into action numbers once, at load time, so that GetActNo is a plain
            // array read.
            table.Set(c, s, actions.GetActionNo(name));
        }
    }
}

// ---- queries

const CRESINFO::KEntry *KNpcResNode::Cell(int nPart, int nAction, int nVariant) const {
    // Only the part is checked here. Entry checks action and variant and also covers a grid that
    // was never allocated, so a single null test in each query handles all of these cases.
    if (nPart < 0 || nPart >= MAX_PART)
        return nullptr;
    return m_Res[nPart].Entry(nAction, nVariant);
}

int KNpcResNode::CheckPartExist(int nPart) const {
    return nPart >= 0 && nPart < MAX_PART ? m_Part[nPart].bExist : 0;
}

// The default is used only when there is no entry. An entry with an empty name gives "" and true,
// while a name too long for pOut gives "" and false.
bool KNpcResNode::GetFileName(int nPart, int nAction, int nVariant, const char *pDefault, char *pOut, int nSize,
                              int bAlternate) const {
    if (!pOut || nSize <= 0)
        return false;
    const CRESINFO::KEntry *pEntry = Cell(nPart, nAction, nVariant);
    if (!pEntry) {
        CopyCut(pOut, nSize, pDefault);
        return false;
    }
    return CopyFit(pOut, nSize, bAlternate ? pEntry->szEffectFile : pEntry->szFile);
}

// nDefault answers only for a missing entry; an existing one returns its stored number, even 0.
// GetTotalDirs and GetInterval work the same way.
int KNpcResNode::GetTotalFrames(int nPart, int nAction, int nVariant, int nDefault, int bAlternate) const {
    const CRESINFO::KEntry *pEntry = Cell(nPart, nAction, nVariant);
    return pEntry ? (bAlternate ? pEntry->nEffectFrames : pEntry->nTotalFrames) : nDefault;
}

int KNpcResNode::GetTotalDirs(int nPart, int nAction, int nVariant, int nDefault, int bAlternate) const {
    const CRESINFO::KEntry *pEntry = Cell(nPart, nAction, nVariant);
    return pEntry ? (bAlternate ? pEntry->nEffectDirs : pEntry->nTotalDirs) : nDefault;
}

int KNpcResNode::GetInterval(int nPart, int nAction, int nVariant, int nDefault, int bAlternate) const {
    const CRESINFO::KEntry *pEntry = Cell(nPart, nAction, nVariant);
    return pEntry ? (bAlternate ? pEntry->nEffectInterval : pEntry->nInterval) : nDefault;
}

int KNpcResNode::GetChangeColor(int nPart, int nVariant) const {
    return nPart >= 0 && nPart < MAX_PART ? m_Res[nPart].GetChangeColor(nVariant) : 0;
}

// An ordinary type has no style tables, so its action comes back unchanged and unchecked. For a
// composed type the result can be -1, which the lookups by action then treat as a missing entry.
int KNpcResNode::GetActNo(int nAction, int nWeaponStyle, int bRiding) const {
    if (m_nKind == KIND_ORDINARY)
        return nAction;
    return (bRiding ? m_RideStyle : m_WalkStyle).Get(nAction, nWeaponStyle);
}

bool KNpcResNode::GetSort(int nAction, int nGroup, int nFrame, int *pOut, int nCount) const {
    if (m_nKind != KIND_ORDINARY)
        return m_SortTable.GetSort(nAction, nGroup, nFrame, pOut, nCount);
    // The limits are those of CSortTable, although no table is read for an ordinary type and
    // nFrame plays no part.
    if (!pOut || nAction < 0 || nAction >= CSortTable::MAX_ACTION || nGroup < 0 || nGroup >= CSortTable::DIR_ROWS)
        return false;
    // Only part 5 exists, so with nCount 3 the order is 5, -1, -1.
    for (int i = 0; i < nCount; ++i)
        pOut[i] = i == 0 ? 5 : -1;
    return true;
}

bool KNpcResNode::GetActionSoundName(int nAction, char *pOut, int nSize) const {
    if (!pOut || nSize <= 0)
        return false;
    if (nAction < 0 || nAction >= MAX_ACTION_SOUND) {
        pOut[0] = 0;
        return false;
    }
    // An action without a sound gives an empty name and true, because its slot was zeroed before
    // loading.
    return CopyFit(pOut, nSize, m_szSound[nAction]);
}
