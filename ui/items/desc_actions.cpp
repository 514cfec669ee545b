// The action buttons under a description, chosen by the container code.
#include "ui/items/desc.h"

// The item actions arrive with the description actions; until then an item description
// offers no button.
void KuiDesc::addItemButtons(const KItem &) {}

// The skill-bar actions arrive with the description actions.
void KuiDesc::addSkillButtons() {}
