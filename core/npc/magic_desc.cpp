/*
 * Turns one attribute record into a line of display text. GetDesc words ids 63 and 48 itself; for
 * other ids it fetches a template from the ini file and expands the markers in it. A marker is '#'
 * followed by three characters: the output form, the source of the value and the sign rule. Init
 * has to load the templates before GetDesc can find them. The text passes through Out into one
 * member buffer, so a caller must use or copy a result before the next call.
 */
#include "core/npc/magic_desc.h"

#include "base/code_page.h"
#include "core/npc/magic_attrib.h"
#include "core/npc/magic_name.h"
#include "core/npc/skill.h"
#include "core/npc/skill_manager.h"
#include "core/player/faction.h"
#include "core/player/player_set.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

KMagicDesc g_MagicDesc;

namespace {

// Gives null for a faction that g_Faction does not know; Out::Put takes null as nothing to append.
const char *FactionShowName(int nFaction) {
    const KFactionInfo *p = g_Faction.Get(nFaction);
    return p ? p->m_szShowName : nullptr;
}

constexpr auto kFireDamage = g_MakeTcvn("Sát thương Hỏa sát: ");
constexpr auto kPoint = g_MakeTcvn(" điểm");
constexpr auto kTitle = g_MakeTcvn("Yêu cầu danh hiệu: ");
constexpr auto kOwnSkill = g_MakeTcvn("Võ công vốn có");
constexpr auto kUnknownSkill = g_MakeTcvn("[ Chưa xác định ]");
constexpr auto kSeries0 = g_MakeTcvn("Hệ Kim");
constexpr auto kSeries1 = g_MakeTcvn("Hệ Mộc");
constexpr auto kSeries2 = g_MakeTcvn("Hệ Thủy");
constexpr auto kSeries3 = g_MakeTcvn("Hệ Hỏa");
constexpr auto kSeries4 = g_MakeTcvn("Hệ Thổ");
constexpr auto kSeriesNone = g_MakeTcvn("Vô Hệ");
constexpr auto kAttack0 = g_MakeTcvn("công kích");
constexpr auto kAttack1 = g_MakeTcvn("công ngoại");
constexpr auto kAttack2 = g_MakeTcvn("công nội");
constexpr auto kMale = g_MakeTcvn("Nam");
constexpr auto kFemale = g_MakeTcvn("Nữ");

// Bounded appender onto the description buffer; always keeps the terminator.
struct Out {
    char *p;
    int n;
    int cap;
    void Put(char c) {
        // One byte stays reserved for the terminator: with a cap of 256 at most 255 characters
        // fit, and further ones are dropped silently.
        if (n < cap - 1) {
            p[n++] = c;
            p[n] = 0;
        }
    }
    void Put(const char *s) {
        if (s)
            while (*s)
                Put(*s++);
    }
    // Decimal of a 64-bit value; handles the magnitude of INT32_MIN.
    void PutNumber(int64_t v) {
        char sz[24];
        std::snprintf(sz, sizeof sz, "%lld", static_cast<long long>(v));
        Put(sz);
    }
};

} // namespace

KMagicDesc::KMagicDesc() {
    m_szDesc[0] = 0;
}

KMagicDesc::~KMagicDesc() = default;

int KMagicDesc::Init() {
    return m_Ini.Load("\\settings\\MagicDesc.ini") ? 1 : 0;
}

char *KMagicDesc::GetDesc(const void *pAttrib, int nState) {
    if (!pAttrib)
        return nullptr;
    KMagicAttrib a;
    // The copy lets pAttrib have any alignment, but a full KMagicAttrib must be readable there.
    std::memcpy(&a, pAttrib, sizeof a);
    std::memset(m_szDesc, 0, sizeof m_szDesc);
    Out out{m_szDesc, 0, DESC_MAX};

    // Fire damage shows the first and third values as a range and ignores nState; values 10, x, 20
    // end in "10 - 20" and the unit.
    if (a.nAttribType == 63) {
        out.Put(kFireDamage.c_str());
        out.PutNumber(a.nValue[0]);
        out.Put(" - ");
        out.PutNumber(a.nValue[2]);
        out.Put(kPoint.c_str());
        return m_szDesc;
    }
    if (a.nAttribType == 48) {
        int t = a.nValue[0];
        out.Put(kTitle.c_str());
        const char *pName = nullptr;
        // Title 0 is not looked up. It prints as its number, like an index past the table or a
        // title with an empty name.
        if (t > 0 && t < PlayerSet.GetTitleCount())
            pName = PlayerSet.GetTitle(t)->m_szName;
        if (pName && *pName)
            out.Put(pName);
        else
            out.PutNumber(t);
        return m_szDesc;
    }

    char szTemplate[DESC_MAX];
    szTemplate[0] = 0;
    m_Ini.GetString(nState ? "CollapseType" : "FullPathType", g_MagicID2String(a.nAttribType), "", szTemplate,
                    sizeof szTemplate);
    szTemplate[DESC_MAX - 1] = 0;

    const int nLen = static_cast<int>(std::strlen(szTemplate));
    for (int i = 0; i < nLen; ++i) {
        if (szTemplate[i] != '#') {
            out.Put(szTemplate[i]);
            continue;
        }
        // A marker cut short by the end of the template ends the expansion; the text already
        // written is kept.
        if (nLen - i - 1 < 3)
            break;
        const char cForm = szTemplate[i + 1], cValue = szTemplate[i + 2], cSign = szTemplate[i + 3];
        // Steps over the three marker characters; the loop's own increment then passes the last of
        // them.
        i += 3;
        int64_t n;
        switch (cValue) {
        case '2':
        case '4': n = a.nValue[1]; break;
        case '3': n = a.nValue[2]; break;
        // Two numbers can share one value: 2565 in the third gives 10 for '6' (2565 / 256) and 5
        // for '9' (2565 % 256).
        case '6': n = a.nValue[2] / 256; break;
        case '7': n = a.nValue[0] % 256; break;
        case '9': n = a.nValue[2] % 256; break;
        case 'A': n = a.nValue[0] / 256; break;
        default: n = a.nValue[0]; break;
        }
        // The 64-bit n lets INT32_MIN be negated without overflow.
        if (nState)
            n = -n;
        switch (cForm) {
        case 'd':
            // With '+', 5 prints as "+5" and -5 keeps its own minus. With '~', 5 prints as "-5",
            // while zero and negative values print unchanged.
            if (cSign == '+') {
                if (n > 0)
                    out.Put('+');
                out.PutNumber(n);
            } else if (cSign == '~' && n > 0) {
                out.Put('-');
                out.PutNumber(n);
            } else {
                out.PutNumber(n);
            }
            break;
        case 'f': {
            char sz[48];
            // Divides by 18 and keeps two decimals, so 27 prints as "1.50".
            std::snprintf(sz, sizeof sz, "%0.2f", static_cast<double>(n) / 18.0);
            out.Put(sz);
            break;
        }
        case 'l':
            if (n < 1) {
                out.Put(kOwnSkill.c_str());
            } else {
                // The range test comes before the narrowing cast, so a large n cannot wrap into a
                // valid skill number.
                KSkill *pSkill = n <= MAX_SKILL ? g_SkillManager.InstanceSkill(static_cast<int>(n), 1) : nullptr;
                if (pSkill) {
                    char szName[sizeof pSkill->m_szName];
                    std::memcpy(szName, pSkill->m_szName, sizeof szName);
                    // Forces an end on the local copy, in case the name fills its whole array.
                    szName[sizeof szName - 1] = 0;
                    out.Put("[ ");
                    out.Put(szName);
                    out.Put(" ]");
                } else {
                    out.Put(kUnknownSkill.c_str());
                }
            }
            break;
        case 'm':
            if (n >= 0 && n <= 13)
                out.Put(FactionShowName(static_cast<int>(n)));
            break;
        case 's': {
            static const char *const kSeries[] = {kSeries0.c_str(), kSeries1.c_str(), kSeries2.c_str(),
                                                  kSeries3.c_str(), kSeries4.c_str()};
            out.Put(n >= 0 && n <= 4 ? kSeries[n] : kSeriesNone.c_str());
            break;
        }
        case 't':
            if (n == 0)
                out.Put(kAttack0.c_str());
            else if (n == 1)
                out.Put(kAttack1.c_str());
            else if (n == 2)
                out.Put(kAttack2.c_str());
            break;
        case 'x': out.Put(n == 0 ? kMale.c_str() : kFemale.c_str()); break;
        default: break;
        }
    }
    return m_szDesc;
}
