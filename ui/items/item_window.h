#pragma once

#include <functional>
#include <string>

#include "platform/engine/fwd.h"
#include "platform/engine/geometry.h"
#include "ui/items/item_records.h"

class iItemScene;

// Helpers the item windows share.

// The running main scene, or null.
iItemScene *g_ItemWindowScene();

// The close button of the item windows: frames 0 and 1 of the close sprite under its GBK path.
// Null when either frame cannot be made (the window must then not be opened).
constexpr const char *kItemCloseSprite = "\\spr\\Ui3\\状态与装备\\装备和属性－关闭.spr";
eng::MenuItemSprite *g_MakeSprButton(const char *pUtf8Path, std::function<void(eng::Ref *)> callback);
// Frame n of a .spr picture under its GBK path (lower-cased) as a sprite; null when it cannot be made.
eng::Node *g_MakeSprFrame(const char *pUtf8Path, int nFrame);

// Sets a label's text (TCVN3, shown converted) only when it changed; the shown TCVN3 text is kept
// in shown.
void g_SetLabelTcvn(eng::Label *pLabel, std::string &shown, const std::string &tcvn);

// The description request of the item windows, through the main scene.
void g_RequestItemDesc(int nKind, const KUiItemdObject &record, int nCode);
