// The skill and buff-state descriptions: lines built from the bottom up beside the skill's icon.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/get_ini_data.h"
#include "base/sprintf.h"
#include "core/npc/magic_desc.h"
#include "core/npc/npc.h"
#include "core/npc/skill.h"
#include "core/npc/skill_list.h"
#include "core/npc/skill_manager.h"
#include "core/npc/state_node.h"
#include "core/player/player.h"
#include "core/world/core_shell.h"
#include "platform/engine/label.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture.h"
#include "platform/engine/widget_layer.h"
#include "ui/base/desc_opener.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/spr_frames.h"
#include "ui/items/desc.h"
#include "ui/items/desc_layout.h"
#include "ui/items/desc_tables.h"

namespace {

using eng::Color3B;

const Color3B kWhite(255, 255, 255);
const Color3B kYellow(255, 255, 0);
const Color3B kGreen(0, 255, 0);
const Color3B kRed(255, 0, 0);
const Color3B kBlue(100, 100, 255);

// Style codes below STYLE_CODE_SHOWN_MIN get neither a style line nor a current-level line. The
// two gaps are added to the running height in addSkillDesc, on top of the one unit that separates
// lines.
enum {
    SKILL_LEVEL_TEXT = 4096,
    STYLE_CODE_MODULUS = 65535,
    STYLE_CODE_SHOWN_MIN = 2,
    NEXT_LEVEL_GAP = 10,
    LEVEL_GROUP_GAP = 10,
    // Attributes a state description leaves out: the empty one and the series damage.
    STATE_ATTRIB_EMPTY = 0,
    STATE_ATTRIB_SERIES_DAMAGE = 59,
};

// Index 0 counts as no NPC, so a usable index runs from 1 to MAX_NPC - 1. Callers must handle
// null, which also covers the time before the Player and Npc arrays are set.
KNpc *PlayerNpc() {
    if (!Player || !Npc)
        return nullptr;
    const int n = Player[CLIENT_PLAYER_INDEX].m_nIndex;
    return n > 0 && n < MAX_NPC ? &Npc[n] : nullptr;
}

// Ids and levels start at 1 while the table starts at 0, so id 5 at level 1 sits in [4][0]. An
// empty slot falls through to InstanceSkill. The range tests must come first, since they guard the
// table index. Callers test the result for null.
KSkill *SkillAt(int nId, int nLevel) {
    if (!g_IsValidSkillId(nId) || !g_IsValidSkillLevel(nLevel))
        return nullptr;
    if (KSkill *p = g_SkillManager.m_pOrdinSkill[nId - 1][nLevel - 1])
        return p;
    return g_SkillManager.InstanceSkill(nId, nLevel);
}

// Copies a fixed-size character field that may have no terminator. The search stops after nSize
// bytes: "abc" in an 8-byte field gives 3 characters, and a field filled to the end gives all 8.
std::string Field(const char *p, size_t nSize) {
    const void *pEnd = std::memchr(p, 0, nSize);
    return std::string(p, pEnd ? static_cast<const char *>(pEnd) - p : nSize);
}

// The skill's icon (or the unknown one); null without an icon path or when both fail.
// pColumn: icon width + 20, 20 when both fail, 0 without a path.
eng::Sprite *SkillIcon(const KSkill &skill, float *pColumn) {
    *pColumn = 0;
    std::string path = Field(skill.m_szSkillIcon, sizeof skill.m_szSkillIcon);
    if (path.empty())
        return nullptr;
    path = g_LowerAscii(std::move(path));
    int w = 0, h = 0, frames = 0;
    eng::Texture *t = _getinidata.getinidata_one(path.c_str(), 0, &w, &h, &frames, nullptr, 0, 0);
    if (!t) {
        std::string unknown = KuiDesc::kUnknownSkill;
        t = _getinidata.getinidata_one(unknown.c_str(), 0, &w, &h, &frames, nullptr, 0, 0);
    }
    eng::Sprite *p = t ? eng::Sprite::createWithTexture(t) : nullptr;
    if (!p) {
        *pColumn = KuiDesc::PICTURE_MARGIN;
        return nullptr;
    }
    // The scale is set before the column is measured, because the column uses the scaled width. An
    // icon 40 wide at scale 1.5 gives 60 + 20 = 80, and the text lines start at that x.
    p->setScale(static_cast<float>(DescLayout::Generated("AU")));
    *pColumn = p->contentSize().width * p->scaleX() + KuiDesc::PICTURE_MARGIN;
    return p;
}

} // namespace

// Last step of both descriptions: it needs the final text height, settles the popup's height and
// hands it to PlaceRoot. Without an icon the height passes through unchanged and PlaceRoot still
// runs, so a missing picture does not stop the popup from being placed.
void KuiDesc::PlaceSkillIcon(eng::Sprite *pIcon, float fWidth, float fHeight, const char *pIconSection,
                             const char *pButtonSection) {
    if (pIcon) {
        const eng::Size icon(pIcon->contentSize().width * pIcon->scaleX(),
                             pIcon->contentSize().height * pIcon->scaleY());
        // A tall icon beside few lines raises the popup: text 50 high with an icon 64 high gives
        // 64 + 20 = 84. This must happen before the icon's y is worked out below.
        fHeight = std::max(fHeight, icon.height + PICTURE_MARGIN);
        // N0 and N3 are plain offsets, while N1 and N2 go to Div with the icon's scaled size. The
        // y is taken down from the full height, which keeps the icon against the top rather than
        // beside the lowest line.
        pIcon->setPosition(static_cast<float>(DescLayout::Generated(pIconSection, 0) +
                                              KuiLayout::Div(icon.width, DescLayout::Generated(pIconSection, 1))),
                           static_cast<float>(fHeight -
                                              KuiLayout::Div(icon.height, DescLayout::Generated(pIconSection, 2)) -
                                              DescLayout::Generated(pIconSection, 3)));
        m_pPicture = pIcon;
        m_pRoot->addChild(pIcon);
    }
    PlaceRoot(fWidth, fHeight, pButtonSection);
}

// Picks the skill objects for the player's level, then adds labels while y climbs from the bottom;
// the name comes last and its upper edge gives the text height. The early returns come before any
// child is added, so a skill that cannot be shown leaves the root untouched.
void KuiDesc::addSkillDesc() {
    if (!g_pCoreShell || !KDescOpenerLink::Get())
        return;
    const int nId = m_Obj.nIndex;
    KNpc *pNpc = PlayerNpc();
    if (!g_IsCastableSkillId(nId) || !pNpc)
        return;

    // 1. Levels.
    KSkillList &list = pNpc->m_SkillList;
    // Slot 0 means the player does not have the skill, and all three levels then read as 0. The
    // enhance percentage is asked by id, so it does not depend on the slot.
    const int nSlot = list.FindSame(nId);
    const int nBase = nSlot ? list.GetLevel(nSlot) : 0;
    const int nCurrent = nSlot ? list.GetCurrentLevel(nSlot) : 0;
    const int nAdded = nSlot ? list.GetAddLevel(nSlot) : 0;
    const int nEnhance = list.GetEnhancePercent(nId);
    // What items and states add to skills ("skill_enhance"), kept in the NPC record.
    const int nOtherSupport = pNpc->m_SkillEnhance;

    // 2. The skill objects.
    KSkill *pShown = nullptr, *pNext = nullptr, *pCurrent = nullptr;
    // A skill at level 0 is described by its level 1 object, which also serves as the next level;
    // pCurrent stays null and the current-level text is left out. At level 5 the shown object is
    // level 5 and the next is 6. From MAX_SKILLLEVEL - 1 on there is no next level.
    if (nCurrent == 0) {
        pShown = pNext = SkillAt(nId, 1);
    } else if (g_IsValidSkillLevel(nCurrent)) {
        pShown = pCurrent = SkillAt(nId, nCurrent);
        if (nCurrent < MAX_SKILLLEVEL - 1)
            pNext = SkillAt(nId, nCurrent + 1);
    } else {
        return;
    }
    if (!pShown)
        return;

    // 3. The icon.
    float fColumn = 0;
    eng::Sprite *pIcon = SkillIcon(*pShown, &fColumn);
    // The remainder is the code looked up in the style table: 65637 gives 102, and 65535 gives 0,
    // which shows no style.
    const int nStyle = pShown->m_nAttrib % STYLE_CODE_MODULUS;

    // 4. The lines, from the bottom up.
    float y = NEXT_LEVEL_GAP;
    // Puts a label at the current height and moves y above it: from y = 10, a label 16 high leaves
    // y at 27. A null label takes no room, so an omitted line leaves no hole.
    auto place = [&](eng::Label *p) {
        if (!p)
            return;
        p->setPosition(fColumn, y);
        m_pRoot->addChild(p);
        y += p->contentSize().height + 1;
    };
    char text[SKILL_LEVEL_TEXT];
    if (pNext && m_Obj.nKind != SKILL_OBJECT_CHOICE) {
        t_snprintf(text, sizeof text, "%s\n", DescText("Đẳng cấp kế tiếp").c_str());
        pNext->GetDescAboutLevel(nId, text, sizeof text, 1, 0, 0);
        if (eng::Label *p = MakeLine(text, 1445, 1446, kRed, LINE_FONT_SIZE, true)) {
            // This block sits at the very bottom, so y is set afresh rather than advanced: a label
            // 40 high gives 40 + 1 + 10 = 51. When the block is absent, y keeps its starting gap
            // of 10.
            p->setPosition(fColumn, 0);
            m_pRoot->addChild(p);
            y = p->contentSize().height + 1 + NEXT_LEVEL_GAP;
        }
    }
    if (const char *p = g_DescWeaponLimitText(pShown->m_nEquiptLimited))
        place(MakeLine(DescText(p) + "\n", 1512, 1513, kBlue, LINE_FONT_SIZE, true));
    if (const char *p = g_DescHorseLimitText(pShown->m_nHorseLimited))
        place(MakeLine(DescText(p) + "\n", 1538, 1539, kWhite, LINE_FONT_SIZE, true));
    if (pCurrent) {
        // Clears the next-level text still in the shared buffer, so a skill that writes nothing
        // here gets no line.
        text[0] = 0;
        pCurrent->GetDescAboutLevel(nId, text, sizeof text, 0, 0, 0);
        if (text[0])
            place(MakeLine(text, 1556, 1557, kWhite, LINE_FONT_SIZE, true));
    }
    {
        std::string level;
        char s[LINE_TEXT_SIZE];
        if (nStyle >= STYLE_CODE_SHOWN_MIN) {
            // With base 10 and 2 added, a current level of 12 reads "12 (10+2)". The sum in
            // brackets is dropped when nothing is added or when the current level is 0.
            if (nAdded == 0)
                t_snprintf(s, sizeof s, DescText("Đẳng cấp hiện thời: %d").c_str(), nCurrent);
            else if (nCurrent == 0)
                t_snprintf(s, sizeof s, DescText("Đẳng cấp hiện thời: %d").c_str(), 0);
            else
                t_snprintf(s, sizeof s, DescText("Đẳng cấp hiện thời: %d (%d+%d)").c_str(), nCurrent, nBase, nAdded);
            level += s;
            level += "\n";
        }
        if (nEnhance > 0) {
            t_snprintf(s, sizeof s, DescText("Hỗ trợ từ các kỹ năng khác: %d%%").c_str(), nEnhance);
            level += s;
            level += "\n";
        }
        const int eStyle = pShown->m_eSkillStyle;
        // Support from items and states appears for skill styles 0, 1 and 3 that target enemies
        // and have a shown style code. The test is for non-zero, so a negative value is printed as
        // well, unlike nEnhance above.
        if (nOtherSupport != 0 && (eStyle == 0 || eStyle == 1 || eStyle == 3) && pShown->m_bTargetEnemy &&
            nStyle >= STYLE_CODE_SHOWN_MIN) {
            t_snprintf(s, sizeof s, DescText("Hỗ trợ từ các nguồn khác: %d%%").c_str(), nOtherSupport);
            level += s;
            level += "\n";
        }
        eng::Node *pGroup = eng::Node::create();
        if (pGroup) {
            pGroup->setAnchorPoint(DescLayout::Point("KuiDesc.AutoLayout.Anchor.1566.0", "AnchorPoint"));
            float h = 0;
            if (!level.empty())
                if (eng::Label *p = MakeLine(level, 1603, 1604, kGreen)) {
                    p->setPosition(static_cast<float>(DescLayout::Generated("AZ")), 0);
                    pGroup->addChild(p);
                    h = p->contentSize().height;
                }
            pGroup->setPosition(fColumn, y);
            m_pRoot->addChild(pGroup);
            // The group takes its gap even when it holds no text: h is then 0 and y still rises by
            // 11.
            y += h + 1 + LEVEL_GROUP_GAP;
        }
    }
    if (nStyle >= STYLE_CODE_SHOWN_MIN)
        if (const char *p = g_DescSkillStyleText(nStyle))
            place(MakeLine(DescText(p) + "\n", 1710, 1711, kYellow, LINE_FONT_SIZE, true));
    place(MakeLine(Field(pShown->m_szDesc, sizeof pShown->m_szDesc), 1720, 1721, kWhite));
    eng::Label *pName = MakeLine(Field(pShown->m_szName, sizeof pShown->m_szName), 1727, 1729, kYellow, NAME_FONT_SIZE);
    // Without a name label the text ends at y, so fTop starts there and is raised when the label
    // exists.
    float fTop = y;
    if (pName) {
        pName->setPosition(fColumn, y);
        m_pRoot->addChild(pName);
        fTop = y + pName->contentSize().height;
    }

    // 5. Buttons.
    if (m_nContainer == DESC_SOURCE_SKILL) {
        // Buttons belong to descriptions opened from the skill source; the others show text and
        // icon alone.
        CreateButtonGroup();
        addSkillButtons();
    }

    // 6. Size and place.
    const float fWidth = m_RootSize.width + fColumn;
    PlaceSkillIcon(pIcon, fWidth, fTop + 1, "BE", "Desc.Generated.BF");
}

// Here m_Obj.nIndex selects a state node on the player's NPC, and the node supplies the skill id
// and level. Attributes go at the bottom, the skill's description above them and the title on top.
// Any failed lookup returns before a child is added.
void KuiDesc::addStateDesc() {
    if (!g_pCoreShell || !KDescOpenerLink::Get())
        return;
    KNpc *pNpc = PlayerNpc();
    KStateNode *pState = pNpc ? pNpc->GetSkillStateNode(m_Obj.nIndex) : nullptr;
    if (!pState || !g_IsValidSkillId(pState->m_SkillId) || !g_IsValidSkillLevel(pState->m_Level))
        return;
    KSkill *pSkill = SkillAt(pState->m_SkillId, pState->m_Level);
    if (!pSkill)
        return;

    float fColumn = 0;
    eng::Sprite *pIcon = SkillIcon(*pSkill, &fColumn);

    // The attributes, stacked downwards in their group.
    eng::Node *pGroup = eng::Node::create();
    float y = 0;
    if (pGroup) {
        pGroup->setAnchorPoint(DescLayout::Point("KuiDesc.AutoLayout.Anchor.1849.0", "AnchorPoint"));
        pGroup->setPosition(fColumn, static_cast<float>(DescLayout::Generated("BH")));
        float fOffset = 0;
        for (const KMagicAttrib &a : pState->m_State) {
            if (a.nAttribType == STATE_ATTRIB_EMPTY || a.nAttribType == STATE_ATTRIB_SERIES_DAMAGE)
                continue;
            const char *pDesc = g_MagicDesc.GetDesc(&a, 1);
            if (!pDesc || !pDesc[0])
                continue;
            eng::Label *p = MakeLine(Field(pDesc, KMagicDesc::DESC_MAX), 1862, 1863, kWhite, LINE_FONT_SIZE, true);
            if (!p)
                continue;
            // The offset drops before the label is placed, so it ends at minus the total height.
            // Two labels 16 high land at -17 and -34.
            fOffset -= p->contentSize().height + 1;
            p->setPosition(static_cast<float>(DescLayout::Generated("BI")), fOffset);
            pGroup->addChild(p);
        }
        // Raising the group by the total brings its lowest label back to the bottom: with -34 the
        // group moves up to 34, and the next line starts at y = 35.
        pGroup->setPosition(fColumn, -fOffset);
        m_pRoot->addChild(pGroup);
        y = -fOffset + 1;
    }
    if (eng::Label *p = MakeLine(Field(pSkill->m_szDesc, sizeof pSkill->m_szDesc), 1878, 1879, kWhite)) {
        p->setPosition(fColumn, y);
        m_pRoot->addChild(p);
        y += p->contentSize().height + 1;
    }
    char title[LINE_TEXT_SIZE];
    // The temporary string from Field lives until the end of this statement, so its c_str() is
    // valid for the whole call.
    t_snprintf(title, sizeof title, DescText("%s cấp %d").c_str(),
               Field(pSkill->m_szName, sizeof pSkill->m_szName).c_str(), pState->m_Level);
    float fTop = y;
    if (eng::Label *p = MakeLine(title, 1886, 1888, kYellow, NAME_FONT_SIZE)) {
        p->setPosition(fColumn, y);
        m_pRoot->addChild(p);
        fTop = y + p->contentSize().height;
    }

    const float fWidth = m_RootSize.width + fColumn;
    // The null button section marks a popup without buttons; addSkillDesc passes a real section
    // name here.
    PlaceSkillIcon(pIcon, fWidth, fTop + 1, "BM", nullptr);
}
