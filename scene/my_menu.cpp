#include "scene/my_menu.h"

#include "platform/engine/menu_item.h"

KuiMyMenu *KuiMyMenu::menuWithItem(eng::MenuItem *pItem) {
    KuiMyMenu *p = eng::createObject<KuiMyMenu>();
    if (p && pItem)
        p->addChild(pItem);
    return p;
}
