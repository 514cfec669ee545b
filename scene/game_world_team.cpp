/*
 * Opens the skill and team panels and hands team data to the open team panel. Both openers drop a
 * stale flag, keep a panel that is already open and let AddPanel set the flag. The close callbacks
 * only clear it, as neither opening locks the touch. Data that arrives while the team panel is
 * closed is dropped.
 */
#include "scene/game_world.h"
#include "ui/base/panel_tags.h"
#include "ui/character/skill.h"
#include "ui/character/team.h"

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

void GameWorld::OpenTeamPanel() {
    DropStaleFlag(GW_TAG_TEAM);
    if (IsPanelOpen(GW_TAG_TEAM))
        return;
    // A panel without its background is not made, and the flag stays clear.
    KuiTeam *p = KuiTeam::create(this, KuiCallback(&GameWorld::closeTeamPanelCallback));
    if (p)
        AddPanel(p, GW_TAG_TEAM);
}

void GameWorld::closeTeamPanelCallback(eng::Node *) {
    SetPanelOpen(GW_TAG_TEAM, false);
}

void GameWorld::UpdateDataTeam(KUiPlayerTeam *pTeam) {
    if (!IsPanelOpen(GW_TAG_TEAM))
        return;
    if (auto *p = dynamic_cast<KuiTeam *>(childByTag(GW_TAG_TEAM)))
        p->UpdateData(pTeam);
}
