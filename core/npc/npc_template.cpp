#include "core/npc/npc_template.h"

KNpcTemplate *g_pNpcTemplate[MAX_NPC_TEMPLATE] = {};
