/*
 * Defines the city war, map flag and battle report globals, with the same preset for each city.
 */
#include "core/world/core_globals.h"

// Constant-initialised, so no reader depends on the order of static construction.
#define CITY_WAR_UNKNOWN                                                                                               \
    { "Chưa rõ", "Chưa rõ", 0, 0 }

// One initialiser per city; if CITY_WAR_COUNT grows without another, the added entry starts with
// empty names.
KCityWarInfo m_CityWarInfo[CITY_WAR_COUNT] = {CITY_WAR_UNKNOWN, CITY_WAR_UNKNOWN, CITY_WAR_UNKNOWN, CITY_WAR_UNKNOWN,
                                              CITY_WAR_UNKNOWN, CITY_WAR_UNKNOWN, CITY_WAR_UNKNOWN};
std::list<KFlagMap> m_mapFlagMap;
KCampaignInfo m_CampaignInfo;
std::map<int, KCampaignInfo> m_mapCampainChild;

#undef CITY_WAR_UNKNOWN
