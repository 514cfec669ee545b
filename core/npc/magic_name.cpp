/*
 * Finds the numeric id of a magic attribute by its text name, through a linear search of a
 * constant table that lives for the whole run and needs no set-up before the first call.
 */
#include "core/npc/magic_name.h"

#include <cstring>

namespace {

// Stand-in until the whole name table is linked in: the names the skill level data use.
struct MagicName {
    int nId;
    const char *pName;
};

// The ids have gaps, such as 12 to 15 and 25 to 56, so each row carries its id and a row's
// position must not be used as one. A new row can go anywhere as long as its name is not already
// present, because the search stops at the first match.
const MagicName kNames[] = {
    {1, "skill_cost_v"},
    {2, "skill_costtype_v"},
    {3, "skill_mintimepercast_v"},
    {4, "skill_misslenum_v"},
    {5, "skill_misslesform_v"},
    {6, "skill_param1_v"},
    {7, "skill_param2_v"},
    {8, "skill_attackradius"},
    {9, "skill_eventskilllevel"},
    {10, "skill_showevent"},
    {11, "skill_appendskill"},
    {12, "skill_maxmissle"},
    {15, "missle_movekind_v"},
    {16, "missle_speed_v"},
    {17, "missle_lifetime_v"},
    {18, "missle_height_v"},
    {19, "missle_damagerange_v"},
    {20, "missle_radius_v"},
    {21, "missle_missrate"},
    {22, "missle_hitcount"},
    {23, "missle_reserve1"},
    {24, "missle_reserve2"},
    {25, "missle_reserve3"},
    {56, "attackrating_v"},
    {57, "attackrating_p"},
    {58, "ignoredefense_p"},
    {59, "seriesdamage_p"},
    {60, "magicdamage_v"},
    {61, "physicsdamage_v"},
    {62, "colddamage_v"},
    {63, "firedamage_v"},
    {64, "lightingdamage_v"},
    {65, "poisondamage_v"},
    {66, "physicsenhance_p"},
    {67, "steallife_p"},
    {68, "stealmana_p"},
    {69, "dohurt_p"},
    {70, "knockback_p"},
    {71, "deadlystrike_p"},
    {72, "fatallystrike_p"},
    {73, "stun_p"},
    {74, "replace"},
    {75, "fetter_p"},
    {76, "burn_p"},
    {77, "reset_bufftime"},
    {78, "execscript"},
    {79, "weak_p"},
    {80, "dodrag_p"},
    {81, "remove_buff"},
    {82, "lightingdamage_p"},
    {85, "lifemax_v"},
    {88, "lifereplenish_v"},
    {181, "skill_mintimepercastonhorse_v"},
    {207, "skill_desc"},
    {208, "skill_collideevent"},
    {209, "skill_vanishedevent"},
    {210, "skill_startevent"},
    {211, "skill_flyevent"},
    {212, "skill_dohurt"},
    {213, "skill_bymissle"},
    {281, "addskilldamage1"},
    {282, "addskilldamage2"},
    {283, "addskilldamage3"},
    {284, "addskilldamage4"},
    {285, "addskilldamage5"},
    {286, "addskilldamage6"},
    {287, "addskilldamage7"},
    {288, "addskilldamage8"},
    {289, "addskilldamage9"},
    {290, "addskilldamage10"},
    {292, "cost_sp"},
    {303, "state_superpose"},
    {318, "missle_range"},
    {319, "missle_dmginterval"},
    {320, "missle_zspeed"},
    {321, "missle_target_missle"},
};

} // namespace

// Returns -1 for failure, which no row uses as an id. Null is turned away before strcmp, which
// must not receive it.
int g_String2MagicID(const char *pName) {
    if (!pName || !*pName)
        return -1;
    // The comparison is case-sensitive and takes the whole name: "firedamage_v" gives 63, while
    // "FireDamage_v" or "firedamage" falls through to -1.
    for (const MagicName &n : kNames)
        if (std::strcmp(n.pName, pName) == 0)
            return n.nId;
    return -1;
}
