#include "scene/game_world.h"
#include "scene/game_world_tags.h"
#include "ui/character/skill.h"

void GameWorld::OpenSkillPanel() {
    DropStaleFlag(GW_TAG_SKILL);
    if (IsPanelOpen(GW_TAG_SKILL))
        return;
    KuiSkill *p = KuiSkill::create(0, this, KuiCallback(&GameWorld::closeSkillPanelCallback));
    if (p)
        AddPanel(p, GW_TAG_SKILL);
}

void GameWorld::closeSkillPanelCallback(eng::Node *) {
    SetPanelOpen(GW_TAG_SKILL, false);
}
