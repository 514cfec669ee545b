// The main scene's draw: renderer housekeeping, the watchdog, the status line, the player's HUD,
// the world paint and the state icons, in that order, once per displayed frame.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "base/sprintf.h"
#include "base/steady_clock.h"
#include "base/wall_clock.h"
#include "core/npc/npc.h"
#include "core/npc/skill.h"
#include "core/npc/skill_manager.h"
#include "core/npc/state_node.h"
#include "core/player/faction.h"
#include "core/player/ime_item.h"
#include "core/player/player.h"
#include "core/player/player_sync.h"
#include "core/world/auto_play.h"
#include "core/world/core_globals.h"
#include "core/world/core_option.h"
#include "core/world/core_shell.h"
#include "core/world/core_shell_ids.h"
#include "core/world/core_time.h"
#include "core/world/scene_place.h"
#include "core/world/sub_world.h"
#include "core/world/sub_world_set.h"
#include "net/account_messages.h"
#include "platform/engine/director.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/progress_timer.h"
#include "platform/engine/sprite.h"
#include "platform/engine/sprite_frame.h"
#include "platform/engine/texture.h"
#include "platform/engine/texture_cache.h"
#include "platform/host/host.h"
#include "render/crowd_labels.h"
#include "render/layout_values.h"
#include "render/overhead.h"
#include "render/perf.h"
#include "render/sprite_frame_cache.h"
#include "scene/game_world.h"
#include "scene/hud_values.h"
#include "scene/joystick.h"
#include "scene/source_time.h"
#include "ui/base/game_globals.h"
#include "ui/base/layout.h"
#include "ui/base/ui_base.h"
#include "ui/chat/player_fun.h"

namespace {

const eng::Color3B kRed(255, 0, 0);
const eng::Color3B kYellow(255, 255, 0);
const eng::Color3B kGreen(0, 255, 0);
const eng::Color3B kWhite(255, 255, 255);
const eng::Color3B kMagenta(255, 0, 255);

// The four frame counts all derive from 18 frames a second: 18 * 60 = 1080, 18 * 3600 = 64800, 18
// * 86400 = 1555200. Change them together, or the units picked by g_HudStateTimeText stop matching
// the numbers it prints.
enum {
    LOD_ON_ABOVE = 99,
    LOD_KEEP_FROM = 80,
    LOD_OFF_AFTER_MS = 3000,
    PORTRAIT_TASK = 162,
    FACE_PATH_SIZE = 80,
    SERIES_COUNT = 5,
    NPC_KIND_NORMAL = 0,
    NPC_KIND_PLAYER = 1,
    STATE_KIND_NO_TIMER = 18,
    FRAMES_PER_SECOND = 18,
    FRAMES_PER_MINUTE = 1080,
    FRAMES_PER_HOUR = 64800,
    FRAMES_PER_DAY = 1555200,
    SKILL_RAGE = 1982,
    SKILL_YIN = 2083,
    PLAYER_TEMPLATE_FEMALE = -2,
    CHANNEL_TEXT_SIZE = 1024,
};
// On these maps the crowd size is ignored: HudCombatLod::Step turns the reduced detail on and
// returns before it looks at the count.
const int kLodMaps[] = {379, 380};
const uint64_t kNpcBodyKey = 0x3000000000000000ull;

const char *const F = GameWorld::kLayoutFile;

// A generated layout key, spelt on the stack: the HUD's refresh asks for some every few frames.
struct KGeneratedKey {
    char s[64];
    // The pointer leads into the object itself. Passing Generated(...).c_str() straight into a
    // call is fine, since the temporary lives until that call ends; keeping the pointer for a
    // later statement is not.
    const char *c_str() const { return s; }
};
// Generated("Size", 3578) yields "GameWorld.AutoLayout.Size.3578.0". The number is part of the key
// in the layout data, so it must not be renumbered here alone.
KGeneratedKey Generated(const char *pKind, int n) {
    KGeneratedKey k;
    t_snprintf(k.s, sizeof k.s, "GameWorld.AutoLayout.%s.%d.0", pKind, n);
    return k;
}

// Folds A to Z only and takes null as an empty string. Bytes above the ASCII range pass unchanged,
// whatever the locale, so code-page letters in a path survive.
std::string Lower(const char *p) {
    std::string s = p ? p : "";
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// A text of a fixed field that may lack its zero.
std::string Field(const char *p, size_t nSize) {
    return std::string(p, strnlen(p, nSize));
}

// Accepts a null label, which lets callers hand in the result of a dynamic_cast or an optional
// member without testing it first.
void SetText(eng::Label *p, const std::string &s) {
    if (p)
        p->setString(s);
}

eng::Texture *FrameTexture(const char *pPath, int nFrame, int *pHeight = nullptr) {
    const std::string path = Lower(pPath);
    int w = 0, h = 0, frames = 0;
    eng::Texture *t = _getinidata.getinidata_one(path.c_str(), nFrame, &w, &h, &frames, nullptr, 0, 0);
    if (pHeight)
        *pHeight = h;
    return t;
}

// Both pointers must be set. The rectangle is renewed along with the texture so that a picture of
// another size is shown whole, not cut to the size of the one before it.
void SetTextureWhole(eng::Sprite *p, eng::Texture *t) {
    p->setTexture(t);
    p->setTextureRect(eng::Rect(0, 0, t->contentSize().width, t->contentSize().height));
}

// Returns 0 for "no player NPC", including when the arrays do not exist yet. Valid results run
// from 1 to MAX_NPC - 1, so callers may use the value both as a flag and as an index.
int PlayerNpcIndex() {
    if (!Player || !Npc)
        return 0;
    const int n = Player[CLIENT_PLAYER_INDEX].m_nIndex;
    return n >= 1 && n < MAX_NPC ? n : 0;
}

// Negative values become 0 and values above the maximum are cut to it: 120 of 100 gives 100. A
// maximum of 0 or less sets no upper limit, so 50 of 0 stays 50.
void ClampResource(int &nCur, int nMax) {
    if (nCur < 0)
        nCur = 0;
    if (nMax > 0 && nMax < nCur)
        nCur = nMax;
}

} // namespace

// Switches the detail level with a dead band so that it does not flicker around one count. 100
// players turn it on at once, 80 to 99 keep whatever is set, and fewer than 80 turn it off only
// after 3000 ms without a break. A count of 85 in the middle of that wait starts the wait again.
void HudCombatLod::Step(int nPlayersInView) {
    const int nMap = SubWorld ? SubWorld[0].m_nMapID : -1;
    // A new map starts with the reduction off and no wait running, so nothing carries over from
    // the last map. m_bMapKnown makes the first call count as a change whatever number m_nMapId
    // holds.
    if (!m_bMapKnown || nMap != m_nMapId) {
        m_bMapKnown = true;
        m_nMapId = nMap;
        m_uLowSince = 0;
        g_G1CombatFrameLodActive = false;
    }
    for (int id : kLodMaps)
        if (id == nMap) {
            g_G1CombatFrameLodActive = true;
            return;
        }
    if (nPlayersInView > LOD_ON_ABOVE) {
        g_G1CombatFrameLodActive = true;
        m_uLowSince = 0;
    } else if (nPlayersInView >= LOD_KEEP_FROM) {
        m_uLowSince = 0;
    } else {
        const uint64_t now = g_ClockMs();
        // Zero in m_uLowSince means that no low spell is being timed, so a clock reading of 0 is
        // stored as 1.
        if (m_uLowSince == 0)
            m_uLowSince = now ? now : 1;
        else if (now - m_uLowSince >= LOD_OFF_AFTER_MS)
            g_G1CombatFrameLodActive = false;
    }
}

// The negated test also catches NaN, which fails every comparison. A level that is negative, NaN
// or above 1 is drawn as a full battery. A level of 0.5 over a full width of 40 gives 20 in green;
// 0.15 is already yellow and 0.2 already green.
void g_HudBatteryWidthColour(float fLevel, float fFullWidth, eng::Color3B &colour, float &fWidth) {
    if (!(fLevel >= 0) || fLevel > 1)
        fLevel = 1;
    fWidth = fLevel * fFullWidth;
    colour = fLevel < 0.15f ? kRed : fLevel < 0.2f ? kYellow : kGreen;
}

// Picks the largest unit that fits and rounds up, so time that remains is not shown as zero. 1079
// frames give "60s", 1080 give "1m" and 1081 give "2m".
std::string g_HudStateTimeText(int64_t nFrames) {
    char s[32];
    auto up = [](int64_t t, int64_t d) { return static_cast<long long>((t + d - 1) / d); };
    if (nFrames > FRAMES_PER_DAY - 1)
        std::snprintf(s, sizeof s, "%lldd", up(nFrames, FRAMES_PER_DAY));
    else if (nFrames > FRAMES_PER_HOUR - 1)
        std::snprintf(s, sizeof s, "%lldh", up(nFrames, FRAMES_PER_HOUR));
    else if (nFrames <= FRAMES_PER_MINUTE - 1)
        std::snprintf(s, sizeof s, "%llds", up(nFrames, FRAMES_PER_SECOND));
    else
        std::snprintf(s, sizeof s, "%lldm", up(nFrames, FRAMES_PER_MINUTE));
    return s;
}

// Two encodings share one number. Values from -1 up are frames already and pass through; -1 is
// read by RefreshStateIcons as a state without a timer. Anything lower is a negated end time:
// -1000 at second 990 gives 10 * 18 = 180 frames. Past the end the result is a negative multiple
// of 18 or the int minimum, so it cannot be mistaken for -1.
int64_t g_HudStateFrames(int64_t nLeft, int64_t nNowSeconds) {
    if (nLeft > -2)
        return nLeft;
    // Negated end time in wall seconds; kept within the int range.
    const int64_t nFrames = (-nLeft - nNowSeconds) * FRAMES_PER_SECOND;
    if (nFrames > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (nFrames < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return nFrames;
}

// The begin calls at the top pair with the end calls at the bottom, and nothing returns in
// between. An early return added here would leave the frame caches open and skip the step of the
// frame counter.
void GameWorld::draw() {
    // The flag is kept because the closing sample must test the same answer. If profiling were
    // switched on during the frame and the flag read again at the end, the sample would be
    // measured from a start time of 0.
    const bool bProfileStart = ::G1CoarseProfileEnabled();
    const double dDrawStart = bProfileStart ? g_SteadyClockMs() : 0;

    const int nPlayerNpc = PlayerNpcIndex();
    G1SpriteFrameCacheBeginFrame();
    G1OverheadFrameBegin();
    const eng::Size &visible = eng::Director::instance().visibleSize();
    // Without a player NPC the layer is passed as null. The returned count drives the detail level
    // in the next line, so the selection has to come first.
    const int nPlayersInView = G1CrowdSelectStep(nPlayerNpc ? m_pNpcLayer : nullptr, nPlayerNpc, visible);
    m_CombatLod.Step(nPlayersInView);
    G1CrowdLabels::Shared().BeginDrawnFrame();
    G1RetainedSpriteCacheTick();

    // Read a second time and kept for the HUD, scene and tail samples, which all rely on start
    // times taken under this one answer.
    const bool bProfile = ::G1CoarseProfileEnabled();
    const double dHudStart = bProfile ? g_SteadyClockMs() : 0;
    IR_UpdateTime();
    g_ReconnectWatchdog(m_Reconnect);

    // Stands outside the player block, so the clock, battery and ping keep running while there is
    // no player NPC.
    if (HudFrame().StatusDue())
        RefreshStatusLine();

    if (nPlayerNpc) {
        // The ladder is requested once. The flag is set only after the request went out, so frames
        // without a core shell leave it to a later frame.
        if (!m_bLadderAsked && g_pCoreShell) {
            g_pCoreShell->OperationRequest(CORE_OP_QUERY_LADDER, 1, 0);
            m_bLadderAsked = true;
        }
        if (m_pJoystick) {
            m_pJoystick->m_nPlayerNpc = nPlayerNpc;
            if (m_bJoyPlayerPointSet) {
                m_pJoystick->m_PlayerPoint = m_JoyPlayerPoint;
            } else if (SubWorld) {
                // Until the body node is placed, the point it will take.
                int x = 0, y = 0;
                Npc[nPlayerNpc].GetMpsPos(&x, &y);
                SubWorld[0].GetLocalPositionByMps(x, y, 0);
                // The vertical axis is turned over against the visible height: in a view 720 high,
                // a local y of 200 becomes 520.
                m_pJoystick->m_PlayerPoint = eng::Vec2(static_cast<float>(x), visible.height - static_cast<float>(y));
            }
            // Runs after the index and the point were stored, so the joystick steers from this
            // frame's player position. It is not tied to HudDue, which would make movement follow
            // the slower HUD rhythm.
            if (m_pJoystick->isMoving())
                m_pJoystick->onRun();
        }
        if (HudFrame().HudDue())
            RefreshHud(nPlayerNpc);
        UpdateSubSkill();
    }

    if (bProfile)
        ::G1PerfAddSample(G1_PERF_HUD, g_SteadyClockMs() - dHudStart);
    const double dSceneStart = bProfile ? g_SteadyClockMs() : 0;
    g_ScenePlace.Paint();
    g_ScenePlace.PaintMap(m_nMiniMapPaintX, m_nMiniMapPaintY);
    double dTailStart = 0;
    if (bProfile) {
        const double a = g_SteadyClockMs();
        ::G1PerfAddSample(G1_PERF_SCENE, a - dSceneStart);
        const double b = g_SteadyClockMs();
        ::G1PerfAddSample(G1_PERF_NPC, b - a);
        // The tail is measured from the last reading, so the paint calls above do not count
        // towards it.
        dTailStart = b;
    }

    // Called even when nPlayerNpc is 0, because that call is what hides the icons left from an
    // earlier frame.
    RefreshStateIcons(nPlayerNpc);

    G1PerfData().npcNodes = m_pNpcLayer ? static_cast<int32_t>(m_pNpcLayer->childCount()) : 0;
    G1PerfData().missileNodes = m_pMissileLayer ? static_cast<int32_t>(m_pMissileLayer->childCount()) : 0;

    // Advances once per draw and after both due tests, so StatusDue and HudDue are answered from
    // the same step.
    m_HudFrame.Advance();

    if (bProfile)
        ::G1PerfAddSample(G1_PERF_HUD_TAIL, g_SteadyClockMs() - dTailStart);
    G1OverheadFrameEnd();
    G1SpriteFrameCacheEndFrame();
    if (bProfileStart)
        ::G1PerfAddSample(G1_PERF_DRAW, g_SteadyClockMs() - dDrawStart);
}

// Each label may be absent and is handled on its own. When GetSourceTime gives no time, the date
// and the clock keep their last text while battery and ping still update.
void GameWorld::RefreshStatusLine() {
    const time_t now = static_cast<time_t>(g_WallClockSeconds());
    const struct tm *t = GetSourceTime(now);
    if (m_pServerDateLabel && t) {
        char date[16] = {};
        strftime(date, sizeof date, "%d/%m/%Y", t);
        char text[192];
        t_snprintf(text, sizeof text, "%s - %s",
                   Field(m_ClientChoices.szServerName, sizeof m_ClientChoices.szServerName - 1).c_str(), date);
        // Three bytes for each source byte: one code-page character becomes at most three bytes of
        // UTF-8, so the converted text fits.
        char utf8[3 * sizeof text];
        size_t nUtf8 = 0;
        tcvn2utf8(text, std::strlen(text), 1, utf8, sizeof utf8, &nUtf8);
        const std::string_view shown(utf8, nUtf8);
        // This text changes only with the date or the server name, so the label is left alone in
        // between.
        if (shown != m_pServerDateLabel->string())
            m_pServerDateLabel->setString(std::string(shown));
    }
    if (m_pClockLabel && t) {
        char clock[16] = {};
        strftime(clock, sizeof clock, "%H:%M:%S", t);
        m_pClockLabel->setString(clock);
    }
    if (m_pBatteryLevel) {
        const float w0 = CachedLayoutFloat(Generated("Size", 3578).c_str(), "W0");
        const float h0 = CachedLayoutFloat(Generated("Size", 3578).c_str(), "H0");
        eng::Color3B colour;
        float fWidth = 0;
        g_HudBatteryWidthColour(host::current().batteryLevel(), w0, colour, fWidth);
        m_pBatteryLevel->setContentSize(eng::Size(fWidth, h0));
        m_pBatteryLevel->setColor(colour);
    }
    if (m_pNetLabel) {
        const unsigned uPing = g_SubWorldSet.m_uPingTime;
        // Below 200 ms is green, 200 to 999 is yellow, and 1000 or more is red.
        m_pNetLabel->setColor(uPing < 200 ? kGreen : uPing > 999 ? kRed : kYellow);
        char s[16];
        t_snprintf(s, sizeof s, "%ums", uPing);
        m_pNetLabel->setString(s);
    }
}

// Needs a valid, nonzero NPC index, since it indexes Npc and Player without a test; draw calls it
// only under that condition. Costly parts such as the portrait and the PK picture remember what
// they last showed and are reloaded only on a change.
void GameWorld::RefreshHud(int nPlayerNpc) {
    KNpc &npc = Npc[nPlayerNpc];
    KPlayer &player = Player[CLIENT_PLAYER_INDEX];
    char s[256];

    const std::string name = Field(npc.m_Name, sizeof npc.m_Name);
    t_snprintf(m_szPlayerName, sizeof m_szPlayerName, "%s", name.c_str());

    t_snprintf(s, sizeof s, "%d", npc.m_Level);
    SetText(m_pLevelText, s);
    // A rank of 0 or less counts as unranked and is shown as "?".
    if (npc.m_LadderOneRank > 0)
        t_snprintf(s, sizeof s, "%d", npc.m_LadderOneRank);
    else
        t_snprintf(s, sizeof s, "?");
    SetText(m_pStatText, s);

    // The numbers are copies, so the clamping below changes what is displayed and not the NPC's
    // own values.
    struct Resource {
        int nCur, nMax;
        eng::Label *pText;
        int nBarTag;
    } resources[] = {{npc.m_CurrentLife, npc.m_CurrentLifeMax, m_pLifeText, GW_ROLE_LIFE_BAR},
                     {npc.m_CurrentMana, npc.m_CurrentManaMax, m_pManaText, GW_ROLE_MANA_BAR},
                     {npc.m_CurrentStamina, npc.m_CurrentStaminaMax, m_pStaminaText, GW_ROLE_STAMINA_BAR}};
    eng::Node *pFrame = m_pRoleStateLayer ? m_pRoleStateLayer->childByTag(GW_ROLE_FRAME) : nullptr;
    for (Resource &r : resources) {
        ClampResource(r.nCur, r.nMax);
        t_snprintf(s, sizeof s, "%d/%d", r.nCur, r.nMax);
        SetText(r.pText, s);
        // A maximum of 0 would divide by zero. The text has been written by then; the bar keeps
        // its last percentage.
        if (!pFrame || r.nMax == 0)
            continue;
        if (auto *pBar = dynamic_cast<eng::ProgressTimer *>(pFrame->childByTag(r.nBarTag)))
            pBar->setPercentage(static_cast<float>(r.nCur) * 100.0f / static_cast<float>(r.nMax));
    }

    if (pFrame) {
        const int nFace = player.m_cTask.GetSaveVal(PORTRAIT_TASK);
        if (nFace != m_nPortraitShown) {
            // Stored before the picture is loaded, so a face that cannot be loaded is not tried
            // again on every refresh. The old face stays until the task value changes.
            m_nPortraitShown = nFace;
            char path[FACE_PATH_SIZE] = {};
            eng::Texture *t = nFace > 0 && g_UiBase.GetCurFacePath(nFace, path, sizeof path)
                                  ? FrameTexture(path, 0)
                                  : nullptr;
            if (t) {
                auto *pFace = dynamic_cast<eng::Sprite *>(pFrame->childByTag(GW_ROLE_FACE));
                // The first face creates the sprite with its anchor, layout and scale; later faces
                // only swap the texture and keep all of that.
                if (!pFace) {
                    pFace = eng::Sprite::createWithTexture(t);
                    if (pFace) {
                        pFace->setAnchorPoint(CachedLayoutPoint(Generated("Anchor", 3708).c_str(), "AnchorPoint"));
                        ApplyLayoutWithContentAlign(pFace, F, "Role_Face");
                        pFace->setScale(static_cast<float>(KuiLayout::Float(F, "Role_Face", "Scale")));
                        pFrame->addChild(pFace, 1, GW_ROLE_FACE);
                    }
                } else {
                    SetTextureWhole(pFace, t);
                }
            }
        }
    }

    const int64_t nExp = player.m_nExp, nNeed = player.m_nNextLevelExp;
    // A negative requirement leaves bar and text as they are. Negative experience is shown by
    // colour, because the bar gets the absolute value: -250 of 1000 fills 25 percent in magenta,
    // and the text reads "-250/1000(-25.00%)".
    if (nNeed >= 0 && m_pExpBar) {
        m_pExpBar->setColor(kWhite);
        if (nExp < 0)
            m_pExpBar->setColor(kMagenta);
        float fPercent = 0;
        // With a requirement of 0 the text shows 0.00% and the bar keeps its last fill.
        if (nNeed != 0) {
            fPercent = static_cast<float>(nExp) / (static_cast<float>(nNeed) / 100.0f);
            m_pExpBar->setPercentage(std::fabs(fPercent));
        }
        if (m_pExpText) {
            std::snprintf(s, sizeof s, "%lld/%lld(%0.2f%%)", static_cast<long long>(nExp), static_cast<long long>(nNeed),
                       static_cast<double>(fPercent));
            m_pExpText->setString(s);
            const eng::Vec2 off = CachedLayoutPoint("Chat_ExpLabel", "Offset");
            m_pExpText->setPosition(m_pExpBar->position().x + m_pExpBar->contentSize().width / 2 + off.x,
                                    m_pExpBar->position().y + off.y);
        }
    }

    {
        char place[KScenePlaceC::PLACE_NAME] = {};
        int nId = 0, nX = 0, nY = 0;
        g_ScenePlace.GetSceneNameAndFocus(place, nId, nX, nY);
        // Together with the division by 8 further down, one displayed step is 256 units across and
        // 512 down: 51200/102400 is shown as 200/200.
        nX /= 32;
        nY /= 64;
        SetText(m_pMiniMapName, tcvn2utf8(Field(place, sizeof place), 1));
        t_snprintf(s, sizeof s, "%d/%d", nX / 8, nY / 8);
        SetText(m_pMiniMapPoint, s);
    }

    if (m_pCityWarText) {
        // The names in the war record are in the code page, so the format is converted to it once
        // and the finished line goes to UTF-8 as a whole. Mixing encodings before that last
        // conversion would garble the text.
        static const std::string kFormat =
            g_Utf8ToTcvn("Bang chiếm lĩnh: %s\nThái thú: %s\nThuế suất: %d%%, vật giá: %d%%");
        // Server numbers start at 1 and the array at 0. A server outside the range has no record,
        // and its text is cleared.
        if (g_nServerID >= 1 && g_nServerID <= CITY_WAR_COUNT) {
            const KCityWarInfo &w = m_CityWarInfo[g_nServerID - 1];
            t_snprintf(s, sizeof s, kFormat.c_str(), Field(w.szOccupier, sizeof w.szOccupier).c_str(),
                       Field(w.szGovernor, sizeof w.szGovernor).c_str(), w.nTaxRate, w.nPriceRate);
            m_pCityWarText->setString(tcvn2utf8(s, 1));
        } else {
            m_pCityWarText->setString("");
        }
    }

    if (m_pChatAboveText && g_pAutoPlay) {
        // The walker is asked first: while it is busy its message wins over the auto-play one.
        // Only with the walker idle does the switch decide between an empty text, fighting and
        // waiting.
        if (g_pAutoPlay->RobotGetMode() == AUTO_WALKER_IDLE) {
            if (!g_pAutoPlay->GetAutoPlaySwitch())
                m_pChatAboveText->setString("");
            else
                m_pChatAboveText->setString(g_pAutoPlay->IsActiving() ? "Đang tự đánh..." : "AUTO dang cho...");
        } else {
            m_pChatAboveText->setString("Đang tìm đường...");
        }
    }

    const int nPk = player.m_cPK.GetNormalPKState();
    if (nPk != m_nPkModeShown) {
        m_nPkModeShown = nPk;
        static const char *const kPkPictures[GW_PK_COUNT] = {"spr/uigiaodien/practise.png", "spr/uigiaodien/fight.png",
                                                             "spr/uigiaodien/muder.png", "spr/uigiaodien/muder.png"};
        auto *pItem = m_pToolsMenu ? dynamic_cast<eng::MenuItemSprite *>(m_pToolsMenu->childByName("pk")) : nullptr;
        // A mode outside the table leaves the current picture in place. The last two modes share
        // one picture.
        if (pItem && nPk >= 0 && nPk < GW_PK_COUNT) {
            if (eng::Texture *t = eng::TextureCache::instance().addImage(kPkPictures[nPk])) {
                pItem->setNormalImage(eng::Sprite::createWithTexture(t));
                pItem->setSelectedImage(eng::Sprite::createWithTexture(t));
            }
        }
    }

    RefreshSelectedTarget(nPlayerNpc);

    if (m_pNoticeButton) {
        int nCount = 0;
        for (KNode *p = m_SystemMessageList.GetHead(); p && nCount < std::numeric_limits<int>::max(); p = p->GetNext())
            ++nCount;
        if (nCount > 0) {
            // The show and hide layouts are applied only when the visibility flips; while the
            // button stays visible, only the number is rewritten.
            if (!m_pNoticeButton->isVisible()) {
                m_pNoticeButton->setVisible(true);
                ApplyLayoutWithContentAlign(m_pNoticeButton, F, "ShortTools_Notice_Show");
            }
            t_snprintf(s, sizeof s, "%d", nCount);
            SetText(dynamic_cast<eng::Label *>(m_pNoticeButton->childByName("noticenum")), s);
        } else if (m_pNoticeButton->isVisible()) {
            m_pNoticeButton->setVisible(false);
            ApplyLayoutWithContentAlign(m_pNoticeButton, F, "ShortTools_Notice_Hide");
        }
    }

    const bool bGroundHidden = GetCoreOption(CORE_OPTION_HIDE_SCENERY) != 0;
    if (bGroundHidden != m_bGroundHidden) {
        m_bGroundHidden = bGroundHidden;
        // Sprites are freed once, on the change to hidden, and not on every refresh while the
        // option stays on.
        if (bGroundHidden)
            FreeAllSprite(0);
    }

    RefreshCountdown();
    RefreshStaticGuages();

    for (int i = 0; i < IME_ITEM_COUNT; ++i)
        if (const int nItem = g_cImeItem.GetItem(i))
            UpdateImmediaItem(i, UI_ITEM_KIND_SHOWN, static_cast<unsigned>(nItem));

    if (m_pPlayerFun) {
        // Bounded: each pop removes one due message.
        for (int nGuard = 0; nGuard < 64; ++nGuard) {
            int nChannel = 0, nLength = 0;
            unsigned char c1 = 0, c2 = 0;
            char text[CHANNEL_TEXT_SIZE] = {};
            if (!m_pPlayerFun->GetChannelData(nChannel, c1, c2, text, nLength))
                break;
            // The message is handled before it is popped. At most 64 are taken per refresh; a 65th
            // waits for the next one.
            OnDirectSendChannelMessage(nChannel, c1, c2, text, nLength);
            m_pPlayerFun->PopChannelData(nChannel);
        }
    }
}

// Works in two paths. If the panel already shows this target, only the life values are renewed, or
// the target is dropped. Otherwise the whole panel is filled for the new target.
void GameWorld::RefreshSelectedTarget(int nPlayerNpc) {
    eng::Node *pPanel = m_pSelNpcButton;
    if (!pPanel)
        return;
    KNpc &self = Npc[nPlayerNpc];
    const int nTarget = self.m_SelectedNpc;
    const bool bValid = nTarget >= 1 && nTarget < MAX_NPC;
    // Clears the NPC's selection as well as the panel. m_nSelectedNpcShown keeps its value, but
    // picking the same target again still refills the panel, because the short path also requires
    // it to be visible.
    auto drop = [&] {
        self.m_SelectedNpc = 0;
        pPanel->setVisible(false);
        ApplyLayoutWithContentAlign(pPanel, F, "MiniMap_SelectNpc_Hide");
        if (m_pControlLayer)
            m_pControlLayer->removeChildByTag(1, true);
    };
    char s[64];
    if (pPanel->isVisible() && nTarget == m_nSelectedNpcShown) {
        if (bValid) {
            KNpc &t = Npc[nTarget];
            // A player stays selected through death, while any other kind is dropped once it is
            // dying or reviving.
            const bool bAlive = t.m_Kind == NPC_KIND_PLAYER || (t.m_Doing != do_death && t.m_Doing != do_revive);
            // The index alone does not identify the target, since another NPC may take the same
            // slot. The name stored on the panel reveals that. It has to be the raw code-page
            // name, as set below, or the comparison would fail for names with accents.
            if (bAlive && pPanel->name() == Field(t.m_Name, sizeof t.m_Name)) {
                if (auto *pBar = dynamic_cast<eng::ProgressTimer *>(pPanel->childByTag(GW_SELNPC_LIFE_BAR)))
                    pBar->setPercentage(static_cast<float>(std::abs(t.GetLifePercent())));
                t_snprintf(s, sizeof s, "%d/%d", t.m_CurrentLife, t.m_CurrentLifeMax);
                SetText(dynamic_cast<eng::Label *>(pPanel->childByTag(GW_SELNPC_LIFE_TEXT)), s);
                return;
            }
        }
        drop();
        return;
    }
    if (nTarget == 0)
        return;
    if (!bValid) {
        drop();
        return;
    }
    KNpc &t = Npc[nTarget];
    const std::string name = Field(t.m_Name, sizeof t.m_Name);
    pPanel->setVisible(true);
    ApplyLayoutWithContentAlign(pPanel, F, "MiniMap_SelectNpc_Show");
    pPanel->setName(name);
    if (m_pControlLayer)
        m_pControlLayer->removeChildByTag(1, true);
    eng::Texture *pIcon = nullptr;
    if (t.m_Kind == NPC_KIND_PLAYER) {
        // The NPC's own series, else its faction's; anything outside 0..4 counts as 0.
        int nSeries = t.m_Series;
        if (nSeries < 0 || nSeries >= SERIES_COUNT)
            nSeries = t.m_Faction >= 0 && t.m_Faction < MAX_FACTION ? g_Faction.GetSeries(t.m_Faction) : 0;
        if (nSeries < 0 || nSeries >= SERIES_COUNT)
            nSeries = 0;
        // Either sign is enough for the female picture: series 2 with m_Female at 1 gives
        // "ui/2-1.png".
        const int nFemale = t.m_TemplateIndex == PLAYER_TEMPLATE_FEMALE || t.m_Female == 1 ? 1 : 0;
        t_snprintf(s, sizeof s, "ui/%d-%d.png", nSeries, nFemale);
        pIcon = eng::TextureCache::instance().addImage(s);
    } else if (t.m_Kind == NPC_KIND_NORMAL) {
        t_snprintf(s, sizeof s, "\\spr\\ui3\\npc\\series%d.spr", t.m_Series);
        pIcon = FrameTexture(s, 0);
    }
    if (auto *pSprite = dynamic_cast<eng::Sprite *>(pPanel->childByTag(GW_SELNPC_PORTRAIT))) {
        if (pIcon) {
            pSprite->setVisible(true);
            SetTextureWhole(pSprite, pIcon);
        } else {
            // Without a picture the portrait is hidden, so the previous target's face is not left
            // beside the new name.
            pSprite->setVisible(false);
        }
    }
    SetText(dynamic_cast<eng::Label *>(pPanel->childByTag(GW_SELNPC_NAME)), tcvn2utf8(name, 1));
    t_snprintf(s, sizeof s, "%d", t.m_Level);
    SetText(dynamic_cast<eng::Label *>(pPanel->childByTag(GW_SELNPC_LEVEL)), s);
    // From the next refresh on, this target takes the short path above, which is the one that sets
    // the life bar and its text.
    m_nSelectedNpcShown = nTarget;
}

// Hides all icons, then walks the state list and shows again those that are still due. Sprites are
// found by skill id as their tag and are kept when hidden, so a returning state reuses its sprite
// and label.
void GameWorld::RefreshStateIcons(int nPlayerNpc) {
    eng::Node *pLayer = m_pSkillStateLayer;
    if (!pLayer)
        return;
    const std::vector<eng::Node *> &kids = pLayer->children();
    for (size_t i = kids.size(); i-- > 0;)
        kids[i]->setVisible(false);
    if (!nPlayerNpc)
        return;
    KNpc &npc = Npc[nPlayerNpc];
    const float fStepX = CachedLayoutFloat("SkillState_Icon", "StepX");
    const float fPosY = CachedLayoutFloat("SkillState_Icon", "PositionY");
    const float fTarget = CachedLayoutFloat("SkillState_Icon", "TargetHeight");
    // Read once, so all icons of this pass are timed against the same second.
    const int64_t nNow = g_WallClockSeconds();
    int n = 0;
    int nGuard = 0;
    for (KNode *p = npc.m_StateList.GetHead(); p && nGuard < 4096; p = p->GetNext(), ++nGuard) {
        auto *st = static_cast<KStateNode *>(p);
        const int nId = st->m_SkillId;
        if (!g_IsValidSkillId(nId) || !g_IsValidSkillLevel(st->m_Level))
            continue;
        KSkill *pSkill = g_SkillManager.InstanceSkill(nId, st->m_Level);
        if (!pSkill)
            continue;
        // These two skills bypass the style filter and the expiry test, and show the current rage
        // value in place of a time.
        const bool bCounter = nId == SKILL_RAGE || nId == SKILL_YIN;
        if (!(pSkill->m_eSkillStyle == SKILL_SS_Missles || pSkill->m_eSkillStyle == SKILL_SS_InitiativeNpcState ||
              bCounter))
            continue;
        // The test above zero matters: without an active aura, a skill whose parent is reported as
        // 0 would otherwise match.
        const bool bAura = npc.m_AuraSkill > 0 && npc.m_AuraSkill == g_SkillManager.GetAuraParentSkill(nId);
        bool bSpecial = false;
        for (const KMagicAttrib &a : st->m_State)
            if (a.nAttribType != 0 && (std::abs(a.nValue[1]) == 18 || std::abs(a.nValue[1]) == 1))
                bSpecial = true;
        const int64_t t = g_HudStateFrames(st->m_LeftTime, nNow);
        const int nKind = st->m_Keep;
        // Auras and states at -1 have no timer at any time; flagged states lose it only in their
        // last 18 frames. With kind 1, 36 frames left show "2s" and 10 show "N/A". An unflagged
        // state at 0 is skipped. STATE_KIND_NO_TIMER serves here both as that frame limit and as a
        // kind, so changing it alters both tests.
        const bool bNoTimer = bAura || t == -1 ||
                              (t <= STATE_KIND_NO_TIMER && (bSpecial || nKind == 1 || nKind == STATE_KIND_NO_TIMER ||
                                                            pSkill->IsNoTimeState(nKind)));
        if (!bNoTimer && !bCounter && t <= 0)
            continue;

        int nOutX = 0, nOutY = 0, nW = 0, nH = 0;
        eng::Texture *tex = nullptr;
        // The 24 icon is preferred; the other is tried when the first is empty or does not load.
        for (const char *pIcon : {pSkill->m_szSkillIcon24, pSkill->m_szSkillIcon}) {
            if (!*pIcon)
                continue;
            const std::string path = Lower(pIcon);
            nW = nH = 0;
            tex = ccgetTxtData(path.c_str(), 0, 0, 0, 0, nOutX, nOutY, nullptr, 0, 1, nW, nH);
            if (tex)
                break;
        }
        // A frame of no height cannot be scaled to the row.
        if (!tex || nH <= 0)
            continue;
        auto *pIcon = dynamic_cast<eng::Sprite *>(pLayer->childByTag(nId));
        if (!pIcon) {
            pIcon = eng::Sprite::createWithTexture(tex);
            if (!pIcon)
                continue;
            // Set only on creation, from the height of the frame loaded then: a target height of
            // 24 and a frame of 48 give 0.5.
            pIcon->setScale(g_HudLayoutScale(fTarget, static_cast<float>(nH)));
            pLayer->addChild(pIcon, 0, nId);
        }
        pIcon->setVisible(true);
        SetTextureWhole(pIcon, tex);
        // The place comes from n, which counts shown icons only, so skipped states leave no gap.
        // With a step of 30 the fourth icon stands at x = 90.
        pIcon->setPosition(static_cast<float>(n) * fStepX, fPosY);

        char s[32];
        if (nId == SKILL_RAGE)
            t_snprintf(s, sizeof s, "%d nộ", npc.m_CurrentRage);
        else if (nId == SKILL_YIN)
            t_snprintf(s, sizeof s, "%d âm", npc.m_CurrentRage);
        else if (bNoTimer)
            t_snprintf(s, sizeof s, "N/A");
        else
            t_snprintf(s, sizeof s, "%s", g_HudStateTimeText(t).c_str());
        // The label is a child of the icon and so moves and hides with it.
        auto *pText = dynamic_cast<eng::Label *>(pIcon->childByName("skill_text"));
        if (!pText) {
            const eng::Vec2 box = CachedLayoutPoint(Generated("Size", 4157).c_str(), "Size");
            pText = eng::Label::create("", kFontName, 10, eng::Size(box.x, box.y), eng::TextHAlignment::Center,
                                       eng::TextVAlignment::Center);
            if (pText) {
                pText->setAnchorPoint(CachedLayoutPoint(Generated("Anchor", 4159).c_str(), "AnchorPoint"));
                ApplyLayoutWithContentAlign(pText, F, "SkillState_Text");
                pText->setColor(kGreen);
                // The label inherits the icon's scale, and the frame height here cancels the one
                // in that scale. With target 24, frame 48 and source height 24, the icon has 0.5
                // and the label 2, so the text appears at 1 whatever the frame's size.
                pText->setScale(g_HudLayoutScale(static_cast<float>(nH),
                                                 CachedLayoutFloat("SkillState_Text", "ScaleSourceHeight")));
                pIcon->addChild(pText, 0, std::string("skill_text"));
            }
        }
        SetText(pText, s);
        ++n;
    }
}

// Falls back to 1 when the denominator is 0 or the ratio is 0 or not finite, so a zero layout
// value cannot shrink a node to nothing. 24 over 48 gives 0.5; 24 over 0 gives 1.
float g_HudLayoutScale(float fNumerator, float fDenominator) {
    const float f = fDenominator != 0 ? fNumerator / fDenominator : 0;
    return f != 0 && std::isfinite(f) ? f : 1;
}
