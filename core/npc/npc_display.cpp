// What an NPC decides about its own display: paint, floating texts, chat bubble, name-plate
// heights, instant effects and the riding switch.
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "base/code_page.h"
#include "base/encode_text.h"
#include "base/fixed_pool.h"
#include "base/tab_file.h"
#include "core/npc/fly_char.h"
#include "core/npc/instant_special.h"
#include "core/npc/npc.h"
#include "core/npc/npc_res_list.h"
#include "core/npc/npc_set.h"
#include "core/npc/state_node.h"
#include "core/player/item.h"
#include "core/player/player.h"
#include "core/world/core_init.h"
#include "core/world/core_option.h"
#include "core/world/core_time.h"
#include "core/world/game_world.h"
#include "core/world/region.h"
#include "core/world/sub_world.h"
#include "platform/engine/director.h"

namespace {

// Null means the engine's own frame time is used; g_SetFlyCharFrameSource replaces it.
float (*s_pFrameSource)() = nullptr;

using FlyCharPool = KFixedPool<sizeof(KFlyChar), alignof(KFlyChar), KFlyChar::MAX_FLY_CHAR>;
// A function-local static is built on first use, so a text made during another object's static
// construction still finds a ready pool.
FlyCharPool &FlyChars() {
    static FlyCharPool s_Pool;
    return s_Pool;
}
// Borrowed pointer that is not freed here; while it is null, SetInstantSpr uses its own list.
KInstantSpecial *s_pInstantSpecial = nullptr;

// Serves both as the least gap between stacked texts and as the rise per second in PaintFlyChar.
constexpr float kFlyCharSpacing = 18.0f;
// A text that has risen this far is dropped. Starting at 18 and moving 18 a second, it lasts about
// 4.6 seconds.
constexpr float kFlyCharTop = 100.0f;

constexpr auto kExpText = g_MakeTcvn("Kinh nghiệm ");
constexpr auto kMissText = g_MakeTcvn("Đánh không trúng");
constexpr auto kTrainText = g_MakeTcvn("Điểm luyện ");

// nSize must be at least 1, because nSize - 1 is unsigned and would wrap at zero. The cut counts
// bytes and leaves room for the terminator.
void CopyCut(char *pOut, size_t nSize, const char *pText) {
    size_t n = strnlen(pText, nSize - 1);
    std::memcpy(pOut, pText, n);
    pOut[n] = 0;
}

// The TCVN3 prefix in UTF-8, then the value with its sign when positive; cut to the field.
void ValueText(char *pOut, size_t nSize, const std::string &prefix, long long nValue) {
    // 5 gives "+5", 0 gives "0" without a sign, and -3 brings its own minus.
    std::snprintf(pOut, nSize, nValue >= 1 ? "%s+%lld" : "%s%lld", prefix.c_str(), nValue);
}

// The texts in UTF-8, converted once: a hit makes no allocation.
const std::string &Utf8Of(int nKind) {
    static const std::string s_Exp = tcvn2utf8(kExpText.c_str(), 1);
    static const std::string s_Miss = tcvn2utf8(kMissText.c_str(), 1);
    static const std::string s_Train = tcvn2utf8(kTrainText.c_str(), 1);
    // AddFlyChar asks for kinds 2, 3 and 5; whatever is not 2 or 3 gets the training text.
    return nKind == 2 ? s_Exp : nKind == 3 ? s_Miss : s_Train;
}

bool ShowLife(const KNpc &n) {
    // The plate heights below reserve room for the bar by this same test, so a maximum life of
    // zero takes no space.
    return NpcSet.CheckShowLife() && n.m_Kind < 2 && n.m_CurrentLifeMax > 0;
}

bool ShowName() {
    return NpcSet.CheckShowName() != 0;
}

int SitCorrection(const KNpc &n) {
    // The zero check also protects the divisions below.
    if (n.m_Doing != do_sit || n.m_ActionFrames == 0)
        return 0;
    // The plate stays put until eight tenths of the sitting action is done, then drops. With 20
    // frames, frame 15 gives 7 and no drop, frame 16 gives 8 and a drop of 24, and frame 19 a drop
    // of 28.
    return n.m_CurrentFrame * 10 / n.m_ActionFrames > 7 ? n.m_CurrentFrame * 30 / n.m_ActionFrames : 0;
}

int TitleAndGuild(const KNpc &n) {
    if (n.m_Kind != 1)
        return 0;
    // A title and a guild name take 13 each, so a player-type NPC with both adds 26.
    return (n.m_TitleId ? 13 : 0) + (n.m_TongName[0] ? 13 : 0);
}

} // namespace

float g_FlyCharFrameSeconds() {
    return s_pFrameSource ? s_pFrameSource() : eng::Director::instance().frameTime();
}

void g_SetFlyCharFrameSource(float (*pSource)()) {
    s_pFrameSource = pSource;
}

void g_SetNpcInstantSpecial(KInstantSpecial *pList) {
    s_pInstantSpecial = pList;
}

// ---- paint

void KNpc::Paint() {
    const int nPlayer = g_PlayerNpcIndex();
    const bool bSelf = m_Index > 0 && m_Index == nPlayer;
    // Camp 7 hides even the player's own NPC. A hidden state hides only others; the own NPC goes
    // on and is drawn half transparent.
    if (m_CurrentCamp == 7 || (!bSelf && m_HiddenState >= 1)) {
        if (g_pGameWorld)
            g_pGameWorld->MoveObject(4, m_Index, 0, true, 0, 0, 0);
        return;
    }
    if (!bSelf) {
        bool bHidden = GetCoreOption(IsKindPlayer() ? CORE_OPTION_HIDE_PLAYERS : CORE_OPTION_HIDE_NPCS) != 0;
        const int nShown = GetCoreOption(CORE_OPTION_SHOWN_PLAYERS);
        // The option carries the limit in tens: up to 9 means no limit, 25 means the first 2
        // entries of g_ShownPlayers. The clamp keeps the loop inside that array.
        if (!bHidden && IsKindPlayer() && nShown > 9) {
            int n = nShown / 10;
            if (n > NPC_SHOWN_PLAYERS)
                n = NPC_SHOWN_PLAYERS;
            // Assume hidden until the index is found in the list; the loop stops at the first
            // match.
            bHidden = true;
            for (int i = 0; i < n && bHidden; ++i)
                bHidden = g_ShownPlayers[i].nIndex != m_Index;
        }
        if (bHidden) {
            if (g_pGameWorld)
                g_pGameWorld->DrawPrimitives_NpcRes(m_Index, 0, 0, nullptr, 0, 0, 0, 0);
            return;
        }
    }
    // Turns the painted direction the short way round the 64-step circle, half the gap per paint.
    // From 60 to 2 the gap is -58, which becomes 6, so the result is 63. Integer halving makes a
    // gap of 1 add nothing, so the turn settles within one step.
    int d = m_Dir - m_PaintDir;
    if (d >= 33)
        d -= 64;
    else if (d < -32)
        d += 64;
    if (d) {
        m_PaintDir += d / 2;
        // The second modulo brings a negative sum back into 0 to 63: -2 becomes 62.
        m_PaintDir = ((m_PaintDir % 64) + 64) % 64;
    }
    // Only the player's own NPC can reach this with a hidden state, since others have returned
    // above.
    m_DataRes.m_Alpha = m_HiddenState >= 1 ? 128 : 255;
    m_DataRes.Draw(m_Index, m_PaintDir, m_ActionFrames, m_CurrentFrame);
    DrawMenuState(GetNpcPateMenuState());
}

// Draws the mark while a menu state is set. m_MenuMarkShown remembers that it was drawn, so the
// removal is sent once and not on every paint.
void KNpc::DrawMenuState(int nHeight) {
    if (m_Index <= 0)
        return;
    if (GetMenuState() != 0) {
        m_MenuMarkShown = 1;
        m_DataRes.DrawMenuState(nHeight, m_Index);
    } else if (g_pGameWorld && m_MenuMarkShown) {
        m_MenuMarkShown = 0;
        g_pGameWorld->RemoveMenuByIdx(m_Index, 0);
    }
}

bool KNpc::PaintOther() {
    if (g_pGameWorld)
        g_pGameWorld->DrawPrimitives_NpcOther(m_Index, m_Kind, false);
    return true;
}

void KNpc::RemoveRes(int bBlur) {
    m_DataRes.Remove(m_Index, bBlur);
}

// ---- floating texts

void *KFlyChar::operator new(size_t n) {
    // Shares the pool path of the nothrow form and turns an exhausted pool into the exception that
    // plain new must give.
    if (void *p = operator new(n, std::nothrow))
        return p;
    throw std::bad_alloc();
}

void *KFlyChar::operator new(size_t n, const std::nothrow_t &) noexcept {
    // A larger request, such as from a derived class, is refused because the slots are sized for
    // KFlyChar.
    return n <= sizeof(KFlyChar) ? FlyChars().Take() : nullptr;
}

void KFlyChar::operator delete(void *p) noexcept {
    FlyChars().Give(p);
}

int KFlyChar::PoolLive() {
    return FlyChars().Live();
}

// Queues a text at the tail, pushes older ones up to make room, then frees those past the top. Two
// cases set a special sprite instead and use no pool slot.
void KNpc::AddFlyChar(int nKind, long long nValue) {
    // Kind 0 shows nothing below 1, whereas kind 1 prints zero and negative values too.
    if (nKind == 0 && nValue < 1)
        return;
    if (nKind == 3 && nValue == -1) {
        m_DataRes.m_SpecialSpr.SetSprFile("\\spr\\skill\\others\\shengguanqindun.spr", 15, 1, 2);
        return;
    }
    if (nKind == 4) {
        m_DataRes.m_SpecialSpr.SetSprFile("\\spr\\use_item.spr", 7, 1, 5);
        return;
    }
    // With the pool exhausted the text is simply dropped, and the caller is not told.
    KFlyChar *p = new (std::nothrow) KFlyChar;
    if (!p)
        return;
    // Other kinds are folded into 6 before the narrowing, so that -1 cannot turn into 255.
    p->m_btKind = static_cast<uint8_t>(nKind >= 0 && nKind <= 5 ? nKind : 6);
    switch (nKind) {
    case 0:
    case 1:
        std::snprintf(p->m_szText, sizeof(p->m_szText), "%lld", nValue);
        p->m_btRed = 255;
        break;
    case 2:
        ValueText(p->m_szText, sizeof(p->m_szText), Utf8Of(2), nValue);
        p->m_btGreen = 255;
        break;
    case 3:
        CopyCut(p->m_szText, sizeof(p->m_szText), Utf8Of(3).c_str());
        p->m_btRed = 255;
        break;
    case 5:
        ValueText(p->m_szText, sizeof(p->m_szText), Utf8Of(5), nValue);
        p->m_btRed = p->m_btGreen = p->m_btBlue = 255;
        break;
    default:
        break;
    }
    // From here the list owns the text; it is deleted below, in PaintFlyChar or in ClearFlyChar.
    m_FlyCharList.AddTail(p);

    // Walks from newest to oldest, lifting each text to at least 18 above the one below. Rises 0,
    // 20 and 60 become 18, 36 and 60. A sixth text is pushed to at least 108, so no more than five
    // survive the sweep that follows.
    float fHeight = 0;
    for (KNode *q = m_FlyCharList.GetTail(); q; q = q->GetPrev()) {
        KFlyChar *f = static_cast<KFlyChar *>(q);
        if (f->m_fRise < fHeight + kFlyCharSpacing)
            f->m_fRise = fHeight + kFlyCharSpacing;
        fHeight = f->m_fRise;
    }
    // Texts risen out leave now: an NPC that is not painted must not gather them.
    for (KNode *q = m_FlyCharList.GetHead(); q;) {
        KFlyChar *f = static_cast<KFlyChar *>(q);
        // Step on before the node is unlinked and deleted.
        q = q->GetNext();
        if (f->m_fRise < kFlyCharTop)
            continue;
        // A text that was never painted has no drawing to take away.
        if (f->m_btShown && g_pGameWorld)
            g_pGameWorld->DrawPrimitives_NpcBlood(m_Index, 0, f, 0, 0, 0, true);
        f->Remove();
        delete f;
    }
}

void KNpc::PaintFlyChar() {
    if (m_FlyCharList.IsEmpty()) {
        // The flag makes the call that clears the drawings go out once after the last text leaves,
        // not on every paint.
        if (m_FlyCharShown) {
            if (g_pGameWorld)
                g_pGameWorld->DrawPrimitives_NpcBlood(m_Index, -1, nullptr, 0, 0, 0, true);
            m_FlyCharShown = 0;
        }
        return;
    }
    int x = 0, y = 0;
    GetMpsPos(&x, &y);
    const float dt = g_FlyCharFrameSeconds();
    // Long frames count as a quarter second, 18 * 0.25 = 4.5, so a stall cannot throw texts past
    // the top in one jump. A zero or negative time moves nothing.
    const float fRise = dt <= 0 ? 0.0f : dt >= 0.25f ? 4.5f : kFlyCharSpacing * dt;
    for (KNode *q = m_FlyCharList.GetHead(); q;) {
        KFlyChar *f = static_cast<KFlyChar *>(q);
        q = q->GetNext();
        if (f->m_fRise >= kFlyCharTop) {
            if (g_pGameWorld)
                g_pGameWorld->DrawPrimitives_NpcBlood(m_Index, 0, f, x, y, static_cast<int>(f->m_fRise), true);
            f->Remove();
            delete f;
            continue;
        }
        int nRise = static_cast<int>(f->m_fRise);
        // Shifts only the height handed to the drawing: a rise of 18 is sent as -132. m_fRise
        // stays as it is, so spacing and lifetime match the other kinds.
        if (f->m_btKind == 2 || f->m_btKind == 5)
            nRise -= 150;
        if (g_pGameWorld)
            g_pGameWorld->DrawPrimitives_NpcBlood(m_Index, 0, f, x, y, nRise, false);
        f->m_btShown = 1;
        m_FlyCharShown = 1;
        // Advance after drawing, so a new text is first seen at its starting height.
        f->m_fRise += fRise;
    }
}

// Frees the queued texts and sends the clearing call even if nothing was on screen.
bool KNpc::ClearFlyChar() {
    while (KNode *p = m_FlyCharList.RemoveHead())
        delete static_cast<KFlyChar *>(p);
    if (g_pGameWorld)
        g_pGameWorld->DrawPrimitives_NpcBlood(m_Index, -1, nullptr, 0, 0, 0, true);
    m_FlyCharShown = 0;
    return true;
}

// ---- chat

bool KNpc::SetChatInfo(const char *pText, int nLength) {
    char buf[256] = {};
    if (!pText || nLength <= 0)
        return false;
    const size_t nLen = static_cast<size_t>(nLength);
    size_t nUsed = 0;
    const unsigned char c0 = static_cast<unsigned char>(pText[0]);
    if (c0 == 7) {
        long long n = 0;
        size_t i = 1;
        bool bNegative = i < nLen && pText[i] == '-';
        if (bNegative || (i < nLen && pText[i] == '+'))
            ++i;
        for (; i < nLen && pText[i] >= '0' && pText[i] <= '9'; ++i) {
            n = n * 10 + (pText[i] - '0');
            // Checked after each digit, so n can neither overflow while parsing nor exceed an int
            // at the cast below.
            if (n > 0x7FFFFFFFLL)
                return false;
        }
        // "-0" is accepted as 0, while "-5" is refused.
        if (bNegative && n > 0)
            return false;
        m_ChatMark = static_cast<int>(n);
        m_ChatMarkEnd = IR_GetCurrentTime() + 10000;
        return true;
    }
    if (c0 == 9) {
        if (nLen == 1)
            return false;
        nUsed = nLen - 1 < 255 ? nLen - 1 : 255;
        std::memcpy(buf, pText + 1, nUsed);
    } else if (c0 == 10) {
        buf[0] = ' ';
        // The cap counts the two bytes in front, 253 + 2 = 255; buf[1] stays zero, and the leading
        // 10 is copied with the text.
        const size_t n = nLen < 253 ? nLen : 253;
        std::memcpy(buf + 2, pText, n);
        nUsed = n + 2;
    } else {
        const size_t n = nLen < 254 ? nLen : 254;
        std::memcpy(buf + 1, pText, n);
        nUsed = n + 1;
    }
    // Clear first, so that no tail of a longer earlier message remains behind the new one.
    std::memset(m_ChatText, 0, sizeof(m_ChatText));
    std::memcpy(m_ChatText, buf, nUsed);
    m_ChatLength = TEncodeText(m_ChatText, static_cast<int>(nUsed));
    m_ChatTime = IR_GetCurrentTime();
    return true;
}

// ---- name plates

int KNpc::GetNpcPate() const {
    const int h = m_Height;
    if (!IsKindPlayer()) {
        const int n = static_cast<int>(m_Stature * m_PlateScale + h);
        return m_PlateClass == 2 ? n + 30 : n;
    }
    if (m_DisguiseTemplate < 0) {
        int n = static_cast<int>(84 * m_PlateScale + h);
        if (m_CurrentCamp == 7)
            return n;
        n -= SitCorrection(*this);
        if (m_RideHorse && m_HorseType >= 0)
            n += 38;
        return n;
    }
    if (m_CurrentCamp == 7)
        return h;
    return static_cast<int>(m_Stature * m_PlateScale + h);
}

// Room taken by the plate's extra parts. Life bar, name and title give 8 + 13 = 21; a disguise
// adds 16, and then the sitting drop is not applied.
int KNpc::GetNpcPatePeopleInfo() const {
    if (m_CurrentCamp == 7)
        return 0;
    const bool bLife = ShowLife(*this), bName = ShowName();
    int n = bLife ? (bName ? 8 : 3) : 0;
    if (bName)
        n += TitleAndGuild(*this);
    if (m_DisguiseTemplate >= 0)
        n += 16;
    else
        n -= SitCorrection(*this);
    return n;
}

// Stacks the mark above the plate: base 84, life bar 3, name 5 and title 13 give 105.
int KNpc::GetNpcPateMenuState() const {
    int a = GetNpcPate();
    if (ShowLife(*this))
        a += 3;
    if (!ShowName())
        return a;
    if (a != 0)
        a += 5;
    return a + TitleAndGuild(*this);
}

// ---- effects, riding and lookups

void KNpc::SetInstantSpr(int n) {
    char name[512];
    static KInstantSpecial s_Own;
    (s_pInstantSpecial ? s_pInstantSpecial : &s_Own)->GetSprName(n, name, sizeof(name));
    // An empty name leaves the current special sprite as it was.
    if (name[0])
        m_DataRes.SetSpecialSpr(name);
}

void KNpc::SwitchRideHorse(int bRide) {
    // Lives until the function returns, so the attribute changes below fall within its scope.
    KResourceRecalcScope scope(this, 1, 0);
    if (!Player || !Item || m_PlayerIndex <= 0 || m_PlayerIndex >= MAX_PLAYER)
        return;
    const int nItem = Player[m_PlayerIndex].m_ItemList.GetEquip(EQUIP_SLOT_HORSE);
    // Without a valid horse item the riding flag keeps its old value.
    if (nItem <= 0 || nItem >= MAX_ITEM)
        return;
    m_RideHorse = bRide;
    if (bRide)
        Item[nItem].ApplyHorseAttribToNPC(this);
    else
        Item[nItem].RemoveHorseAttribFromNPC(this);
}

int KNpc::GetNormalNpcActionSpr(int nTemplateIndex, int nAction, char *pOut, int nSize) {
    // Emptied before the checks, so a failure leaves the caller an empty string rather than old
    // text.
    if (pOut && nSize > 0)
        pOut[0] = 0;
    if (nTemplateIndex < 0 || !pOut || nSize <= 0)
        return 0;
    char type[80] = {};
    g_NpcSetting.GetString(nTemplateIndex + 2, "NpcResType", "", type, sizeof(type));
    if (!type[0])
        return 0;
    int n = KNpcRes::GetNormalNpcActionSpr(type, nAction, pOut, nSize, &g_NpcResList);
    // An action without a sprite falls back to action 0, and the returned number then belongs to
    // action 0.
    if (!pOut[0])
        n = KNpcRes::GetNormalNpcActionSpr(type, 0, pOut, nSize, &g_NpcResList);
    return n;
}

// Looks in the NPC's own region first, then in its neighbours; 0 means not found.
int KNpc::SearchAroundID(unsigned int dwId) const {
    if (!SubWorld || m_RegionIndex < 0 || m_SubWorldIndex < 0)
        return 0;
    KSubWorld &world = SubWorld[m_SubWorldIndex];
    if (!world.m_Region || m_RegionIndex >= world.m_nTotalRegion)
        return 0;
    const KRegion &region = world.m_Region[m_RegionIndex];
    if (int n = region.SearchNpc(dwId))
        return n;
    for (int i = 0; i < REGION_NEIGHBOUR_COUNT; ++i) {
        const int nSlot = region.m_nConRegion[i];
        // A neighbour entry may hold no valid slot, so it is checked before indexing.
        if (nSlot < 0 || nSlot >= world.m_nTotalRegion)
            continue;
        if (int n = world.m_Region[nSlot].SearchNpc(dwId))
            return n;
    }
    return 0;
}
