/*
 * Turns a command word and its argument text into calls on a KServerCommandSink. The longer
 * g_ServerTextCommand picks a branch by the word; the helpers then walk the text with one cursor,
 * Field for a text part and the ZEF_ calls for numbers and symbols, and fill a record on the
 * stack. Each step must therefore take its part in the order the line has it. Nothing is kept here
 * between calls: what lasts lies with the sink, and CityWar even writes straight into a record the
 * sink returns.
 */
#include "ui/chat/server_command.h"

#include <algorithm>
#include <cstring>

#include "base/encode_text.h"
#include "base/file_path.h"
#include "base/ini_file.h"
#include "platform/host/log.h"
#include "ui/chat/static_guage.h"

namespace {

constexpr const char *kLogTag = "ServerCommand";

bool Contains(const char *p, const char *w) {
    return std::strstr(p, w) != nullptr;
}

bool Is(const char *p, const char *w) {
    return std::strcmp(p, w) == 0;
}

// Text up to the separator (or the end), cut to n - 1 bytes; the cursor moves past the separator.
bool Field(const char *&p, char cSep, char *pOut, size_t n) {
    // With "ab|c" and n = 2 the output is "a", yet the cursor moves past the whole field to "c",
    // so the tail of a cut part never spills into the next one. n must be at least 1, as n - 1
    // would wrap at 0.
    const char *end = std::strchr(p, cSep);
    const size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
    const size_t k = std::min(len, n - 1);
    std::memcpy(pOut, p, k);
    pOut[k] = 0;
    // Without a separator the cursor ends on the NUL, so later reads from it find an empty text.
    p += len + (end ? 1 : 0);
    return end != nullptr;
}

void Copy(const char *p, char *pOut, size_t n) {
    const size_t k = strnlen(p, n - 1);
    std::memcpy(pOut, p, k);
    pOut[k] = 0;
}

// The terminators a server may send at the end of a text are not part of it.
size_t TrimTrailingNul(const char *p, size_t n) {
    // "ab" with two NULs behind it counts 2. A NUL with another byte after it stays counted, so
    // that the path checks get to see it.
    while (n > 0 && p[n - 1] == 0)
        --n;
    return n;
}

// A file path the server names outside the game's folders is not opened.
void RefusePath(const char *pWord, const char *pPath) {
    host::log(host::LogLevel::Warn, kLogTag, "%s refused path: %.128s", pWord, pPath);
}

// The cursor moved here is the function's own copy; the caller's pointer stays where it was.
int Number(const char *p, int nDefault) {
    return ZEF_StringGetInt(&p, nDefault);
}

void CityWar(const char *pWord, const char *pText, KServerCommandSink &sink) {
    static const struct {
        const char *name;
        int city;
    } kCities[] = {
        {"fengxiang", CITY_FENGXIANG}, {"bianjing", CITY_BIANJING}, {"yangzhou", CITY_YANGZHOU}, {"linan", CITY_LINAN},
        {"xiangyang", CITY_XIANGYANG}, {"chengdu", CITY_CHENGDU},   {"dali", CITY_DALI}};
    int nCity = -1;
    // The city's name is part of the command word. The first table row found in it wins, and
    // without a match the sink is not asked for a record.
    for (const auto &c : kCities)
        if (nCity < 0 && Contains(pWord, c.name))
            nCity = c.city;
    KCityWarInfo *r = nCity >= 0 ? sink.CityWarRecord(nCity) : nullptr;
    if (!r)
        return;
    const char *p = pText;
    char num[32];
    // The fields go into the sink's record as they are read, so a short line changes only its
    // front: "A" sets the occupier alone, and "A|B|5" also the governor and tax rate while the
    // price rate keeps its old value.
    if (!Field(p, '|', r->szOccupier, sizeof(r->szOccupier)))
        return;
    if (!Field(p, '|', r->szGovernor, sizeof(r->szGovernor)))
        return;
    const bool bMore = Field(p, '|', num, sizeof(num));
    r->nTaxRate = Number(num, 0);
    if (!bMore)
        return;
    Field(p, '|', num, sizeof(num));
    r->nPriceRate = Number(num, 0);
}

void Gauge(bool bKill, const char *pText, KServerCommandSink &sink) {
    // The line is text '&' duration, font size, red, green, blue, x, y, row, the numbers parted by
    // commas. The colour defaults to white and the row to ROW_WAITING.
    KGaugeCommand g{};
    const char *p = pText;
    Field(p, '&', g.szText, sizeof(g.szText));
    g.nTextLen = static_cast<int>(std::strlen(g.szText));
    g.bKillNotice = bKill;
    // A kill notice stays plain text with its strlen as length. Other texts are encoded inside
    // their buffer, and the length must be taken again from that call.
    if (!bKill)
        g.nTextLen = TEncodeText(g.szText, g.nTextLen);
    g.nDuration = ZEF_StringGetInt(&p, 0);
    ZEF_StringSkipSymbol(&p, ',');
    g.byFontSize = static_cast<uint8_t>(ZEF_StringGetInt(&p, KStaticGuage::DEFAULT_FONT_SIZE));
    ZEF_StringSkipSymbol(&p, ',');
    g.byRed = static_cast<uint8_t>(ZEF_StringGetInt(&p, 255));
    ZEF_StringSkipSymbol(&p, ',');
    g.byGreen = static_cast<uint8_t>(ZEF_StringGetInt(&p, 255));
    ZEF_StringSkipSymbol(&p, ',');
    g.byBlue = static_cast<uint8_t>(ZEF_StringGetInt(&p, 255));
    ZEF_StringSkipSymbol(&p, ',');
    g.nX = static_cast<int16_t>(ZEF_StringGetInt(&p, 0));
    ZEF_StringSkipSymbol(&p, ',');
    g.nY = static_cast<int16_t>(ZEF_StringGetInt(&p, 0));
    ZEF_StringSkipSymbol(&p, ',');
    g.nRow = static_cast<int8_t>(ZEF_StringGetInt(&p, KStaticGuage::ROW_WAITING));
    sink.AddGauge(g);
}

void CampaignInfo(const char *pText, KServerCommandSink &sink) {
    // Away from a battle map the line's content is not read: its arrival alone makes the sink
    // leave the campaign.
    if (!sink.OnBattleMap()) {
        sink.LeaveCampaign();
        return;
    }
    KCampaignInfo info{};
    const char *p = pText;
    Field(p, '&', info.szText, sizeof(info.szText));
    info.nX = ZEF_StringGetInt(&p, 0);
    ZEF_StringSkipSymbol(&p, ',');
    info.nY = ZEF_StringGetInt(&p, 0);
    sink.CampaignInfo(info);
}

void CampaignChildren(const char *pText, KServerCommandSink &sink) {
    if (!sink.OnBattleMap()) {
        sink.ClearCampaignChildren();
        return;
    }
    // Each entry: '#' id '&' text '&' a ',' b; id -1 clears the map.
    const char *p = std::strchr(pText, '#');
    // In "#3&Gate&10,20#4&..." the first round hands over id 3, "Gate", 10 and 20, then looks for
    // the next '#' behind the numbers. A '#' inside an entry's text therefore starts no new entry.
    // Records go out one by one and add to what the sink has; the guard bounds the rounds for one
    // line.
    for (int nGuard = 0; p && nGuard < SERVER_CMD_CAMPAIGN_CHILD_MAX; ++nGuard) {
        ++p;
        const int nId = ZEF_StringGetInt(&p, 0);
        // This also clears the children handed over earlier from the same line, and whatever
        // follows it is not read.
        if (nId == -1) {
            sink.ClearCampaignChildren();
            break;
        }
        ZEF_StringSkipSymbol(&p, '&');
        KCampaignInfo c{};
        Field(p, '&', c.szText, sizeof(c.szText));
        c.nX = ZEF_StringGetInt(&p, 0);
        ZEF_StringSkipSymbol(&p, ',');
        c.nY = ZEF_StringGetInt(&p, 0);
        sink.CampaignChild(nId, c);
        p = std::strchr(p, '#');
    }
}

void TaskIndex(const char *pText, KServerCommandSink &sink) {
    KTaskIndex t{};
    const char *p = pText;
    Field(p, '&', t.szTitle, sizeof(t.szTitle));
    t.nTaskId = ZEF_StringGetInt(&p, 0);
    ZEF_StringSkipSymbol(&p, ',');
    t.nValue = ZEF_StringGetInt(&p, 0);
    // Encoding comes after the numbers are read and works on the record's copy, so it cannot
    // disturb the cursor in pText. The record lives on this stack: the sink must copy what it
    // wants to keep.
    t.nTitleLen = TEncodeText(t.szTitle, static_cast<int>(std::strlen(t.szTitle)));
    sink.TaskIndex(&t);
}

void TaskInfo(const char *pText, KServerCommandSink &sink) {
    KTaskInfo t{};
    const char *p = pText;
    t.nTaskId = ZEF_StringGetInt(&p, 0);
    ZEF_StringSkipSymbol(&p, '&');
    // Everything behind the first '&' is the text, further '&' included, cut to fit the record.
    const size_t n = std::min(std::strlen(p), sizeof(t.szText) - 1);
    std::memcpy(t.szText, p, n);
    t.szText[n] = 0;
    t.nTextLen = TEncodeText(t.szText, static_cast<int>(n));
    sink.TaskInfo(&t);
}

} // namespace

bool g_ServerTextCommand(const char *pWord, const char *pText, KServerCommandSink &sink) {
    // A null text goes on with length 0 and is refused by the other form.
    return g_ServerTextCommand(pWord, pText, pText ? std::strlen(pText) : 0, sink);
}

// pText must end in a NUL even though its length is given, since most branches read it as a C
// string. The first matching branch wins. Words tested with Contains may carry more, such as a
// value or a city; those tested with Is must match whole.
bool g_ServerTextCommand(const char *pWord, const char *pText, size_t nTextLen, KServerCommandSink &sink) {
    if (!pWord || !pText)
        return false;
    if (Contains(pWord, "//SHOWTEXT//")) {
        // "//SHOWTEXT//=5" passes 5; with no '=' or nothing behind it the sink gets -1.
        const char *eq = std::strchr(pWord, '=');
        sink.ShowText(pText, eq && eq[1] ? Number(eq + 1, -1) : -1);
    } else if (Contains(pWord, "//DIRECT//")) {
        // "100/200" walks to x 200, y 200. A pair out of range is dropped, but the word still
        // counts as handled.
        const char *p = pText;
        const int a = ZEF_StringGetInt(&p, 0);
        ZEF_StringSkipSymbol(&p, '/');
        const int b = ZEF_StringGetInt(&p, 0);
        // The walk doubles x: both stay inside the map coordinates.
        if (a >= 1 && a <= SERVER_CMD_WALK_MAX && b >= 1 && b <= SERVER_CMD_WALK_MAX)
            sink.WalkTo(2 * a, b);
    } else if (Contains(pWord, "//INSTANTSPR//")) {
        // path '#' n ',' m: only the path is used.
        char path[SERVER_CMD_SPR_PATH_MAX + 1];
        const char *p = pText;
        Field(p, '#', path, sizeof path);
        // Field stops at the first NUL and cuts at the buffer's end, so the length is measured
        // again on the raw bytes. Requiring nPath to fit SERVER_CMD_SPR_PATH_MAX makes sure that
        // the path checked is the one handed over and not a shortened one.
        const void *pEnd = std::memchr(pText, '#', nTextLen);
        const size_t nPath = pEnd ? static_cast<size_t>(static_cast<const char *>(pEnd) - pText) : nTextLen;
        const size_t nShown = TrimTrailingNul(pText, nPath);
        // An empty path ends the sprite.
        if (nShown == 0 || (nPath <= SERVER_CMD_SPR_PATH_MAX && g_IsSafeSpritePath(pText, nShown)))
            sink.InstantSprite(nShown ? path : "");
        else
            RefusePath(pWord, path);
    } else if (Is(pWord, "//OPENWINDOW//")) {
        sink.OpenWindow(pText);
    } else if (Is(pWord, "//CLOSEWINDOW//")) {
        sink.CloseWindow(pText);
    } else if (Contains(pWord, "//CITYWAR//")) {
        CityWar(pWord, pText, sink);
    } else if (Is(pWord, "//REMOVESKILLSET//")) {
        if (Is(pText, "SUB") || Is(pText, "ALL"))
            sink.RemoveSkillSettings();
    } else if (Contains(pWord, "//STATICGUAGE//") || Contains(pWord, "//KILLNOTICE//")) {
        Gauge(Contains(pWord, "//KILLNOTICE//"), pText, sink);
    } else if (Is(pWord, "//SHOWLADDER//")) {
        sink.ShowLadder(pText);
    } else if (Is(pWord, "//SETFLAGMAP//")) {
        sink.SetFlagMap(pText);
    } else if (Is(pWord, "//CAMPAIGNINFO//")) {
        CampaignInfo(pText, sink);
    } else if (Is(pWord, "//CAMPAIGNCHILD//")) {
        CampaignChildren(pText, sink);
    } else if (Is(pWord, "//TASKINDEX//")) {
        TaskIndex(pText, sink);
    } else if (Is(pWord, "//TASKINFO//")) {
        TaskInfo(pText, sink);
    } else if (Is(pWord, "//TASKRELOAD//")) {
        sink.TaskReload(pText);
    } else if (Is(pWord, "//TASKTRACK//")) {
        sink.TaskTrack(pText);
    } else if (Is(pWord, "//AUTOPLAY//")) {
        sink.AutoPlay(pText);
    } else if (Contains(pWord, "//TARGETNAME//")) {
        char name[SERVER_CMD_TARGET_NAME_SIZE];
        Copy(pText, name, sizeof name);
        sink.TargetName(name);
    } else if (Contains(pWord, "//PA_INTERACTIVE//")) {
        sink.Interactive(pText);
    } else if (Contains(pWord, "//SOUND//")) {
        // An empty file name is skipped without a log line; unlike the sprite's empty path it has
        // no meaning of its own.
        const size_t nFile = TrimTrailingNul(pText, nTextLen);
        if (g_IsSafeGamePath(pText, nFile))
            sink.Sound(pText);
        else if (nFile)
            RefusePath(pWord, pText);
    } else {
        // An unknown word with "//" in it still counts as a command, so the caller does not take
        // it for a plain notice.
        return Contains(pWord, "//");
    }
    return true;
}
