/*
 * Turns .spr frames into sprites and two-state buttons, sets labels only when their text differs,
 * and reaches the scene and the description window through links that can be null.
 */
#include "ui/items/item_window.h"

#include "base/code_page.h"
#include "base/get_ini_data.h"
#include "platform/engine/label.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "ui/base/desc_opener.h"
#include "ui/base/item_scene.h"
#include "ui/base/spr_frames.h"

iItemScene *g_ItemWindowScene() {
    return KItemSceneLink::Get();
}

eng::Node *g_MakeSprFrame(const char *pUtf8Path, int nFrame) {
    const std::string path = g_SprPakPath(pUtf8Path);
    int w = 0, h = 0, frames = 0;
    eng::Texture *pTexture = _getinidata.getinidata_one(path.c_str(), nFrame, &w, &h, &frames, nullptr, 1, 0);
    return pTexture ? eng::Sprite::createWithTexture(pTexture) : nullptr;
}

eng::MenuItemSprite *g_MakeSprButton(const char *pUtf8Path, std::function<void(eng::Ref *)> callback) {
    eng::Node *pNormal = g_MakeSprFrame(pUtf8Path, 0);
    // The pressed frame is tried only once the normal one exists, because the button needs both.
    eng::Node *pPressed = pNormal ? g_MakeSprFrame(pUtf8Path, 1) : nullptr;
    if (!pNormal || !pPressed)
        return nullptr;
    return eng::MenuItemSprite::create(pNormal, pPressed, nullptr, std::move(callback));
}

void g_SetLabelTcvn(eng::Label *pLabel, std::string &shown, const std::string &tcvn) {
    if (!pLabel || shown == tcvn)
        return;
    shown = tcvn;
    pLabel->setString(tcvn2utf8(tcvn, 1));
}

void g_RequestItemDesc(int nKind, const KUiItemdObject &record, int nCode) {
    if (iDescOpener *w = KDescOpenerLink::Get()) {
        // OpenDesc() gets a local copy, so nothing it writes there reaches the caller's record;
        // the pointer is valid only during this call.
        KUiItemdObject copy = record;
        w->OpenDesc(nKind, &copy, nCode);
    }
}
