#pragma once

#include <cstddef>
#include <cstdint>

#include "base/game_script_funs.h"
#include "core/world/core_globals.h"
#include "ui/chat/static_guage.h"

// The server's text commands come as lines of the notice channel: the sender field holds the
// command word, the text its argument. g_ServerTextCommand reads the arguments into records of
// their own sizes and hands each command to a sink; the main scene is the sink in the game.
// Every text a command fills ends inside its record. Main thread only.
enum {
    SERVER_CMD_SPR_PATH_MAX = 128,
    SERVER_CMD_TARGET_NAME_SIZE = 80,
    SERVER_CMD_WALK_MAX = 65535,
    SERVER_CMD_CAMPAIGN_CHILD_MAX = 256, // entries read from one line
};

// Cities of the city-war records, by the word of the sender field.
enum { CITY_XIANGYANG = 0, CITY_FENGXIANG, CITY_CHENGDU, CITY_LINAN, CITY_YANGZHOU, CITY_BIANJING, CITY_DALI };

// A timer gauge as the server describes it; the scene adds the clock to the duration.
struct KGaugeCommand {
    char szText[KStaticGuage::TEXT_SIZE];
    int nTextLen;
    bool bKillNotice; // plain text, drawn rich and moving
    int nDuration;
    uint8_t byFontSize, byRed, byGreen, byBlue;
    int16_t nX, nY;
    int8_t nRow;
};

class KServerCommandSink {
public:
    virtual ~KServerCommandSink() = default;
    virtual void ShowText(const char *pText, int nSeconds) = 0;
    // Both inside 1..SERVER_CMD_WALK_MAX; x is the map's doubled one.
    virtual void WalkTo(int nX, int nY) = 0;
    virtual void InstantSprite(const char *pPath) = 0;
    virtual void OpenWindow(const char *pName) = 0;
    virtual void CloseWindow(const char *pName) = 0;
    // The record of a city, or null to skip it.
    virtual KCityWarInfo *CityWarRecord(int nCity) = 0;
    virtual void RemoveSkillSettings() = 0;
    virtual void AddGauge(const KGaugeCommand &gauge) = 0;
    virtual void ShowLadder(const char *pDescription) = 0;
    virtual void SetFlagMap(const char *pText) = 0;
    // Campaign records are kept on battle maps only.
    virtual bool OnBattleMap() = 0;
    virtual void CampaignInfo(const KCampaignInfo &info) = 0;
    virtual void LeaveCampaign() = 0;
    virtual void CampaignChild(int nId, const KCampaignInfo &child) = 0;
    virtual void ClearCampaignChildren() = 0;
    virtual void TaskIndex(KTaskIndex *pIndex) = 0;
    virtual void TaskInfo(KTaskInfo *pInfo) = 0;
    virtual void TaskReload(const char *pWhat) = 0;
    virtual void TaskTrack(const char *pText) = 0;
    virtual void AutoPlay(const char *pWhat) = 0;
    virtual void TargetName(const char *pName) = 0;
    virtual void Interactive(const char *pNpcName) = 0;
    virtual void Sound(const char *pFile) = 0;
};

// True when the sender field is a command word, handled or ignored; false for a plain notice.
// nTextLen is the text's length as it came (NUL bytes inside it refuse a file path); the other
// form takes the text up to its NUL.
bool g_ServerTextCommand(const char *pWord, const char *pText, size_t nTextLen, KServerCommandSink &sink);
bool g_ServerTextCommand(const char *pWord, const char *pText, KServerCommandSink &sink);
