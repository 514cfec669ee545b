#include "core/player/team.h"

KTeam g_Team[2];
