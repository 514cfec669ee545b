/*
 * Fills plain item records, works out prices and display values from them, and puts their
 * attributes on an NPC or takes them off again. A table row is copied first, then its base ranges
 * are rolled and its requirements taken; the magic attributes belong last, because one of them
 * overrides the rolled durability. The class, durability and magic slots written on that path
 * decide the quality, the repair price and what a worn item gives. Price scales come from ItemSet
 * and the horse rule from NpcSet, so results can change while the record stays the same.
 */
#include "core/player/item.h"

#include <cstring>
#include <type_traits>

#include "base/code_page.h"
#include "base/random.h"
#include "base/str_base.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/item_set.h"

KItem *Item = nullptr;

static_assert(std::is_standard_layout<KItem>::value && std::is_trivially_copyable<KItem>::value,
              "the item is plain data that Remove empties by range");

namespace {

// Attribute type numbers, except the last, which is a detail type.
enum {
    kIndestructible = 43,
    kFastWalkRun = 111,
    kAllRes = 114,
    kAddPhysicsDamageP = 126,
    kAllResYan = 241,
    kFastWalkRunLatent = 279,
    kHorseDetail = 10,
};

constexpr auto kUnknownName = g_MakeTcvn("Vật phẩm lỗi");
constexpr auto kUnknownIntro = g_MakeTcvn("Vật phẩm không tồn tại hoặc chưa cập nhật phiên bản mới nhất");
static_assert(kUnknownName.exact() && kUnknownIntro.exact(), "placeholder texts have TCVN3 codes");

// The last byte is zeroed here, so the field stays terminated however long the source is. nCap
// must be at least 1.
void CopyText(char *pDest, size_t nCap, const char *pSrc) {
    g_StrCpyLen(pDest, pSrc, static_cast<int>(nCap - 1));
    pDest[nCap - 1] = 0;
}

int ClampPrice(int64_t n) {
    if (n < 0)
        return 0;
    if (n > 0x7FFFFFFF)
        return 0x7FFFFFFF;
    return static_cast<int>(n);
}

// Negates through unsigned arithmetic, so the lowest int32 value wraps to itself instead of
// overflowing.
int32_t Negate(int32_t v) {
    return static_cast<int32_t>(0u - static_cast<uint32_t>(v));
}

} // namespace

KItem::KItem() {
    // Every byte, padding too, so that records compare and copy as plain bytes.
    std::memset(static_cast<void *>(this), 0, sizeof(*this));
    // Sets the fields whose empty value is -1, which the zero fill cannot give.
    Remove();
}

// Clears by address from m_btClass to the end of the requirement array, so the declaration order
// in the class matters: a field moved out of that span must be reset by hand like the ones below.
void KItem::Remove() {
    char *pFrom = reinterpret_cast<char *>(&m_btClass);
    char *pTo = reinterpret_cast<char *>(m_aryRequireAttrib + ITEM_REQ_COUNT);
    std::memset(pFrom, 0, static_cast<size_t>(pTo - pFrom));
    m_nRandSeed = 0;
    m_nVersion = 0;
    m_nGenerateValue = 0;
    m_nCurrentDur = -1;
    m_nEquippedSlot = -1;
    m_nReserved = 0;
}

// The part shared by all four row types. It leaves the server id, seed and current durability
// alone. m_nGoldRecord becomes -1 even for a gold row, so a row index has to be stored after the
// copy.
template <typename R> void KItem::AssignCommon(const R &r) {
    m_wGenre = static_cast<uint16_t>(r.nItemGenre);
    m_nDetailType = r.nDetailType;
    m_wStyle = static_cast<uint16_t>(r.nObjIdx);
    m_btPicWidth = static_cast<uint8_t>(r.nWidth);
    m_btPicHeight = static_cast<uint8_t>(r.nHeight);
    CopyText(m_szName, sizeof(m_szName), r.szName);
    CopyText(m_szImageName, sizeof(m_szImageName), r.szImageName);
    CopyText(m_szIntro, sizeof(m_szIntro), r.szIntro);
    m_nPrice = r.nPrice;
    m_nShopPrice = r.nPrice;
    // Every item covers one grid cell; the row's width and height only set the picture size.
    m_btWidth = 1;
    m_btHeight = 1;
    m_nStackNum = 1;
    m_nGoldRecord = -1;
    m_shExpireMode = 0;
    m_nExpireTime = 0;
    m_nTimeStamp = 0;
    m_btShopLock = 0;
    m_btTradeLock = 0;
    m_btDropLock = 0;
    m_nExtraValue = 0;
    m_shChangeAppearance = -1;
    m_nWealth = 0;
    m_nServerValue = 0;
    m_nSortValue = 0;
    m_wEnhanceTimes = 0;
    m_wLifeDays = 0;
}

// Leaves all three attribute arrays as they were; SetAttrib_CBR fills the base and requirement
// ones, and SetAttrib_MA the magic ones.
KItem &KItem::operator=(const KBASICPROP_EQUIPMENT &r) {
    AssignCommon(r);
    m_btClass = 0;
    m_nParticularType = r.nParticularType;
    m_btSeries = static_cast<uint8_t>(r.nSeries);
    m_btLevel = static_cast<uint8_t>(r.nLevel);
    m_btShortKey = 0;
    m_nMaxStack = 1;
    m_shSetNum = -1;
    m_shSetPiece = 0;
    m_btSetStep = 0;
    m_btSetSize = 0;
    m_shPreviewNpc = static_cast<int16_t>(r.nPreviewNpc);
    m_szScript[0] = 0;
    return *this;
}

KItem &KItem::operator=(const KBASICPROP_EQUIPMENT_GOLD &r) {
    AssignCommon(r);
    m_btClass = 2;
    m_nParticularType = r.nParticularType;
    m_btSeries = static_cast<uint8_t>(r.nSeries);
    m_btLevel = static_cast<uint8_t>(r.nLevel);
    m_btShortKey = 0;
    m_nMaxStack = 1;
    m_shSetNum = static_cast<int16_t>(r.nSet);
    m_shSetPiece = static_cast<int16_t>(r.nSetPiece);
    m_btSetStep = static_cast<uint8_t>(r.nSetStep);
    m_btSetSize = static_cast<uint8_t>(r.nSetSize);
    m_shPreviewNpc = static_cast<int16_t>(r.nPreviewNpc);
    m_szScript[0] = 0;
    return *this;
}

KItem &KItem::operator=(const KBASICPROP_MEDICINE &r) {
    AssignCommon(r);
    m_btClass = 0;
    m_nParticularType = r.nParticularType;
    m_btSeries = static_cast<uint8_t>(r.nSeries);
    m_btLevel = static_cast<uint8_t>(r.nLevel);
    m_btShortKey = 1;
    m_nMaxStack = r.nMaxStack;
    m_shSetNum = -1;
    m_shSetPiece = 0;
    m_btSetStep = 0;
    m_btSetSize = 0;
    m_shPreviewNpc = -1;
    m_szScript[0] = 0;
    std::memset(m_aryBaseAttrib, 0, sizeof(m_aryBaseAttrib));
    // Nothing is rolled here: the row's minimum and maximum are kept as values 0 and 1 of the
    // first two base attributes.
    for (int i = 0; i < 2; ++i) {
        m_aryBaseAttrib[i].nAttribType = r.aryAttrib[i].nType;
        m_aryBaseAttrib[i].nValue[0] = r.aryAttrib[i].nMin;
        m_aryBaseAttrib[i].nValue[1] = r.aryAttrib[i].nMax;
    }
    std::memset(m_aryRequireAttrib, 0, sizeof(m_aryRequireAttrib));
    std::memset(m_aryMagicAttrib, 0, sizeof(m_aryMagicAttrib));
    return *this;
}

KItem &KItem::operator=(const KBASICPROP_OTHER &r) {
    AssignCommon(r);
    m_btClass = 0;
    // These rows get a fixed particular type, series and level, whatever key they were looked up
    // by.
    m_nParticularType = 0;
    m_btSeries = 5;
    m_btLevel = 0;
    m_btShortKey = r.nShortKey != 0;
    m_nMaxStack = r.nMaxStack;
    m_shSetNum = -1;
    m_shSetPiece = 0;
    m_btSetStep = 0;
    m_btSetSize = 0;
    m_shPreviewNpc = -1;
    CopyText(m_szScript, sizeof(m_szScript), r.szScript);
    std::memset(m_aryBaseAttrib, 0, sizeof(m_aryBaseAttrib));
    std::memset(m_aryRequireAttrib, 0, sizeof(m_aryRequireAttrib));
    std::memset(m_aryMagicAttrib, 0, sizeof(m_aryMagicAttrib));
    return *this;
}

bool KItem::SetAttrib_CBR(const KBASICPROP_EQUIPMENT *pRecord) {
    if (!pRecord)
        return false;
    *this = *pRecord;
    SetAttrib_Base(pRecord->aryPropBasic);
    SetAttrib_Req(pRecord->aryPropReq);
    return true;
}

bool KItem::SetAttrib_CBR(const KBASICPROP_EQUIPMENT_GOLD *pRecord) {
    if (!pRecord)
        return false;
    *this = *pRecord;
    SetAttrib_Base(pRecord->aryPropBasic);
    SetAttrib_Req(pRecord->aryPropReq);
    return true;
}

// The draws happen in array order from a shared generator, so it must be seeded beforehand, and an
// extra or reordered draw changes every later value. A range of 10 to 14 has width 5, and a draw
// of 3 gives 13.
void KItem::SetAttrib_Base(const KEQCP_BASIC *pRanges) {
    if (!pRanges)
        return;
    for (int i = 0; i < ITEM_BASE_COUNT; ++i) {
        const KEQCP_BASIC &b = pRanges[i];
        KMagicAttrib &a = m_aryBaseAttrib[i];
        // The width is taken as unsigned 32 bits, as the server takes it: one draw per range,
        // none for a width of 0.
        uint32_t nWidth = static_cast<uint32_t>(b.nMax) - static_cast<uint32_t>(b.nMin) + 1u;
        a.nAttribType = b.nType;
        a.nValue[0] = static_cast<int32_t>(static_cast<uint32_t>(b.nMin) + g_RandomGen(nWidth));
        a.nValue[1] = 0;
        a.nValue[2] = 0;
        // The rolled maximum is also the starting durability. Without such a range the current
        // durability keeps its earlier value, -1 after Remove.
        if (a.nAttribType == ITEM_BASE_DURABILITY)
            m_nCurrentDur = a.nValue[0];
    }
}

void KItem::SetAttrib_Req(const KEQCP_REQ *pReqs) {
    if (!pReqs)
        return;
    for (int i = 0; i < ITEM_REQ_COUNT; ++i) {
        m_aryRequireAttrib[i].nAttribType = pReqs[i].nType;
        m_aryRequireAttrib[i].nValue[0] = pReqs[i].nValue;
        m_aryRequireAttrib[i].nValue[1] = 0;
        m_aryRequireAttrib[i].nValue[2] = 0;
    }
}

bool KItem::SetAttrib_MA(const KMagicAttrib *pAttribs) {
    if (!pAttribs)
        return false;
    for (int i = 0; i < ITEM_MAGIC_COUNT; ++i) {
        m_aryMagicAttrib[i] = pAttribs[i];
        // Must run after SetAttrib_CBR, which would otherwise write the rolled durability over
        // this -1.
        if (m_aryMagicAttrib[i].nAttribType == kIndestructible)
            m_nCurrentDur = -1;
        else if (m_aryMagicAttrib[i].nAttribType == kAddPhysicsDamageP)
            m_aryMagicAttrib[i].nValue[2] = 6;
    }
    return true;
}

// Replaces only what is shown, the footprint and the locks; kind and attributes stay. The trade
// lock also makes GetSellPrice return 0.
void KItem::CreateUnAvailableItem() {
    CopyText(m_szName, sizeof(m_szName), kUnknownName.c_str());
    CopyText(m_szIntro, sizeof(m_szIntro), kUnknownIntro.c_str());
    CopyText(m_szImageName, sizeof(m_szImageName), "\\spr\\item\\unknown.spr");
    m_btWidth = 1;
    m_btHeight = 1;
    m_wStyle = 41;
    m_btShopLock = 0;
    m_btTradeLock = 1;
    m_btDropLock = 1;
}

bool KItem::SetEnhanceTimes(int n) {
    if (n < 0 || n > 10)
        return false;
    m_wEnhanceTimes = static_cast<uint16_t>(n);
    return true;
}

const KMagicAttrib *KItem::GetRequirement(int i) const {
    return i >= 0 && i < ITEM_REQ_COUNT ? &m_aryRequireAttrib[i] : nullptr;
}

int KItem::GetMaxDurability() const {
    for (const auto &a : m_aryBaseAttrib)
        if (a.nAttribType == ITEM_BASE_DURABILITY)
            return a.nValue[0];
    return -1;
}

bool KItem::CanRepair() const {
    // Without a maximum there is nothing to repair to (and no price for it).
    const int nMax = GetMaxDurability();
    return m_wGenre == 0 && m_nCurrentDur != -1 && nMax > 0 && m_nCurrentDur != nMax;
}

// The price per lost point is rounded down before it is multiplied. With price 1000, scale 5,
// maximum 40 and current 30, a point costs 50 and the repair 500.
int KItem::GetRepairPrice() const {
    const int nOrdinary = ItemSet.GetOrdinaryRepairScale();
    // An ordinary scale of 0 makes repairs free for gold and platinum items too, although they use
    // the other scale.
    if (nOrdinary == 0 || m_wGenre != 0 || m_nCurrentDur == -1)
        return 0;
    const int nMax = GetMaxDurability();
    if (nMax <= 0)
        return 0;
    const int nScale = (m_btClass == 2 || m_btClass == 3) ? ItemSet.GetSpecialRepairScale() : nOrdinary;
    const int64_t nUnit = static_cast<int64_t>(m_nPrice) * nScale / 100;
    // A current durability above the maximum gives a negative product, which is clamped to 0.
    return ClampPrice((static_cast<int64_t>(nMax) - m_nCurrentDur) * nUnit);
}

int KItem::CanShortKey() const {
    return m_btWidth == 1 && m_btHeight == 1 ? m_btShortKey : 0;
}

// Styles 9 to 14 map to 0 to 5, so style 11 gives 2. The pair tested first wins over its style.
int KItem::GetParticularMelee() const {
    if (m_nDetailType == 0 && m_nParticularType == 6)
        return 6;
    if (m_wStyle >= 9 && m_wStyle <= 14)
        return m_wStyle - 9;
    return m_nParticularType;
}

int KItem::GetQuality() const {
    if (m_wGenre != 0)
        return 0;
    // Worn out comes before class, so a gold item at durability 0 gives 2, not 4. An item at -1
    // never wears and passes on.
    if (m_nCurrentDur == 0)
        return 2;
    switch (m_btClass) {
    case 1:
        return 3;
    case 2:
        return 4;
    case 3:
        return 5;
    default:
        return m_aryMagicAttrib[0].nAttribType != 0 ? 1 : 0;
    }
}

int KItem::GetSellPrice(int nSpecial) const {
    if (m_btTradeLock)
        return 0;
    const int nScale = nSpecial <= 0 ? ItemSet.GetBuySellScale() : ItemSet.GetSpecBuySellScale();
    if (nScale <= 0)
        return 0;
    // Divides per piece, then multiplies: price 100, scale 3 and a stack of 5 give 33 * 5 = 165. A
    // price below the scale sells for 0.
    return ClampPrice(static_cast<int64_t>(m_nPrice / nScale) * m_nStackNum);
}

void KItem::GetPropString(char *pText, size_t nSize) const {
    if (!pText || nSize == 0)
        return;
    // The buffer must already hold terminated text. If no zero lies within nSize, the text is cut
    // at the last byte and nothing is appended.
    const void *pEnd = std::memchr(pText, 0, nSize);
    if (!pEnd) {
        pText[nSize - 1] = 0;
        return;
    }
    size_t nLen = static_cast<size_t>(static_cast<const char *>(pEnd) - pText);
    const bool bGold = m_btClass == 2 || m_btClass == 3;
    // The order is the text format. Each magic attribute adds its type and three values, so the
    // size must follow any change to either list.
    int32_t values[15 + 4 * ITEM_MAGIC_COUNT] = {
        m_btClass,         m_wGenre,        bGold ? m_nGoldRecord : m_nDetailType,
        m_nParticularType, m_btSeries,      m_btLevel,
        m_nGenerateValue,  m_nRandSeed,     m_nVersion,
        m_nCurrentDur,     m_nTimeStamp,    m_nExtraValue,
        m_shPreviewNpc,    m_wEnhanceTimes, m_nWealth,
    };
    int n = 15;
    for (const auto &a : m_aryMagicAttrib) {
        values[n++] = a.nAttribType;
        for (int v : a.nValue)
            values[n++] = v;
    }
    for (int32_t v : values) {
        char buf[16];
        int k = 0;
        // The magnitude is taken as unsigned so that the lowest int32 value prints correctly.
        // Digits come out last first: -120 is stored as 0, 2, 1 and then written backwards as
        // "-120,".
        uint32_t u = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
        char digits[12];
        int d = 0;
        do {
            digits[d++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u);
        if (v < 0)
            buf[k++] = '-';
        while (d)
            buf[k++] = digits[--d];
        buf[k++] = ',';
        // Keeps one byte for the terminator; a full buffer can end in the middle of a number.
        for (int i = 0; i < k && nLen + 1 < nSize; ++i)
            pText[nLen++] = buf[i];
        pText[nLen] = 0;
    }
}

// Tells which base attributes a horse gives even when its owner is on foot; the mode in NpcSet
// chooses the rule.
bool KItem::InAlwaysShare(int nType) const {
    switch (NpcSet.m_nItemDescMode) {
    case 1:
        return nType != kFastWalkRunLatent && nType != kFastWalkRun;
    case 2:
        return nType == kAllResYan || nType == kAllRes;
    case 100:
        return true;
    default:
        return false;
    }
}

void KItem::Apply(KNpc *pNpc, const KMagicAttrib &a) const {
    KMagicAttrib copy = a;
    pNpc->ModifyAttrib(&copy);
}

// Takes back an earlier Apply by sending the same attribute with its values negated.
void KItem::Unapply(KNpc *pNpc, const KMagicAttrib &a) const {
    KMagicAttrib copy = a;
    for (auto &v : copy.nValue)
        v = Negate(v);
    copy.nReserve = 0;
    pNpc->ModifyAttrib(&copy);
}

void KItem::ApplyMagicAttribToNPC(KNpc *pNpc, int nHidden, int nGold) const {
    if (!pNpc)
        return;
    // On foot, a horse gives only its always-shared base attributes; ApplyHorseAttribToNPC adds
    // the rest on mounting. Its magic attributes do not depend on riding.
    const bool bWalkingHorse = m_nDetailType == kHorseDetail && !pNpc->m_RideHorse;
    for (const auto &a : m_aryBaseAttrib) {
        if (a.nAttribType == -1)
            continue;
        if (bWalkingHorse && !InAlwaysShare(a.nAttribType))
            continue;
        Apply(pNpc, a);
    }
    for (int i = 0; i < ITEM_MAGIC_COUNT; ++i) {
        const KMagicAttrib &a = m_aryMagicAttrib[i];
        // An absent slot uses up no count: with nHidden 2 and slot 1 absent, slots 3 and 5 act.
        if (a.nAttribType == -1)
            continue;
        if (i == 1 || i == 3 || i == 5) {
            if (nHidden <= 0)
                continue;
            --nHidden;
        } else if (i == 6 || i == 7) {
            if (nGold <= 0)
                continue;
            --nGold;
        }
        Apply(pNpc, a);
    }
}

// Handles exactly the base attributes that ApplyMagicAttribToNPC holds back on foot. The mode must
// be the same when applying and removing, or the two calls cover different attributes. The caller
// makes sure the item is a horse.
void KItem::HorseRidingShare(KNpc *pNpc, bool bApply) const {
    if (!pNpc)
        return;
    for (const auto &a : m_aryBaseAttrib) {
        if (a.nAttribType == -1 || InAlwaysShare(a.nAttribType))
            continue;
        if (bApply)
            Apply(pNpc, a);
        else
            Unapply(pNpc, a);
    }
}

void KItem::ApplyHorseAttribToNPC(KNpc *pNpc) const {
    HorseRidingShare(pNpc, true);
}

void KItem::RemoveHorseAttribFromNPC(KNpc *pNpc) const {
    HorseRidingShare(pNpc, false);
}

// Here k names a slot directly instead of counting: k = 2 is slot 3, and k = 4 reaches slot 7, one
// of the gold ones.
void KItem::ApplyHiddenMagicAttribToNPC(KNpc *pNpc, int k) const {
    if (!pNpc || k < 1 || k > 4 || m_aryMagicAttrib[2 * k - 1].nAttribType == -1)
        return;
    Apply(pNpc, m_aryMagicAttrib[2 * k - 1]);
}

// Nothing records whether the attribute was applied, so each removal must match one earlier apply
// with the same k.
void KItem::RemoveHiddenMagicAttribFromNPC(KNpc *pNpc, int k) const {
    if (!pNpc || k < 1 || k > 4 || m_aryMagicAttrib[2 * k - 1].nAttribType == -1)
        return;
    Unapply(pNpc, m_aryMagicAttrib[2 * k - 1]);
}
