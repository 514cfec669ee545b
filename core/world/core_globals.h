#pragma once

#include <list>
#include <map>

// Globals of the main scene's chat commands, empty or preset when the library is loaded.

struct KCityWarInfo {
    char szOccupier[64]; // occupying guild
    char szGovernor[64];
    int nTaxRate;
    int nPriceRate;
};

enum { CITY_WAR_COUNT = 7 }; // index = game server id - 1

// A flag marker of the small map.
// What a map flag shows.
enum { FLAG_MAP_TEXT = 1, FLAG_MAP_PICTURE = 2 };

struct KFlagMap {
    int nId;
    int nType; // FLAG_MAP_TEXT or FLAG_MAP_PICTURE
    char szContent[80];
    int nX;
    int nY;
};

// One placed text of the battle report.
struct KCampaignInfo {
    char szText[256];
    int nX;
    int nY;
};

extern KCityWarInfo m_CityWarInfo[CITY_WAR_COUNT];
extern std::list<KFlagMap> m_mapFlagMap;
// The battle report: its picture path and place, and its entries by key. Empty at load.
extern KCampaignInfo m_CampaignInfo;
extern std::map<int, KCampaignInfo> m_mapCampainChild;
