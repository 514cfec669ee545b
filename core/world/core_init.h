#pragma once

#include "base/tab_file.h"
#include "base/timer.h"

// Core start-up and teardown, the core tables and the five-series tables.

// Runs the start-up steps on the first call only.
void g_InitCore();
// Stops the sound preload worker, frees the NPC templates, closes the world and the place;
// pools, tables and options stay. Returns g_UnInitMath's result (1).
int g_ReleaseCore();

// Start-up steps; each gives whether its loads succeeded (start-up goes on regardless).
int InitGameSetting();
int InitSkillSetting();
int InitMissleSetting();
int InitNpcSetting();
int InitTaskSetting();

void g_InitSeries();
int g_InitMath();
int g_UnInitMath();

// The failure box of a start-up step: "[NAME]CAN NOT LOAD." titled NAME.
void g_ShowLoadFailure(const char *pName);

extern KTimer g_cTimer; // the core clock, started by the start-up

extern KTabFile g_OrdinSkillsSetting;    // "\settings\Skills.txt"
extern KTabFile g_MisslesSetting;        // "\settings\Missles.txt"
extern KTabFile g_NpcSetting;            // "\settings\NpcS.txt"
extern KTabFile g_NpcKindFile;           // the character-type table
extern KTabFile g_StringResourseTabFile; // "\settings\StringResource.txt"
extern KTabFile g_RankTabSetting;        // "\settings\RankSetting.txt"

// The archive path of the character-type table: "\settings\npcres\人物类型.txt" in GBK.
extern const char g_szNpcKindFile[];

enum { WEAPON_PARTICULAR_COUNT = 100 };
// Physical skills by the particular type of the held weapon; 0 none.
extern int g_nMeleeWeaponSkill[WEAPON_PARTICULAR_COUNT];
extern int g_nRangeWeaponSkill[WEAPON_PARTICULAR_COUNT];
extern int g_nHandSkill; // with no weapon

enum { SERIES_COUNT = 5 };
extern int g_nAccrueSeries[SERIES_COUNT];    // the series that s generates
extern int g_nAccruedSeries[SERIES_COUNT];   // the series that generates s
extern int g_nConquerSeries[SERIES_COUNT];   // the series that s restrains
extern int g_nConqueredSeries[SERIES_COUNT]; // the series that restrains s
