#pragma once

#include <string>

#include "platform/engine/fwd.h"
#include "platform/engine/widget.h"

// What a modal panel does when its background picture cannot be read: not open, or open on an
// empty background.
enum class KuiMissingPicture { REFUSE, EMPTY };

// The frame a modal panel shares, made from the panel's init(): the layer's own init, then its
// layer takes touches one by one at nPriority (swallowed by the panel's own touch test) and runs
// its update each frame, and its background, made from the picture, is its child. The panel
// places the background itself. Null, with nothing added, when the layer does not init or there
// is no background to give.
eng::Sprite *KuiFramePanel(eng::Layer *pLayer, int nPriority, const char *pPicture, KuiMissingPicture eMissing);

// The widget layer of a panel, its widgets touched one by one at nPriority (usually the panel's
// - 1), a child of pParent at nZ. Null, with nothing added, when it cannot be made.
eng::WidgetLayer *KuiAddWidgetLayer(eng::Node *pParent, int nPriority, int nZ = 0);

// Whether a touch lies on the background, its edges included: a panel swallows those.
bool KuiTouchOnBackground(const eng::Touch *pTouch, const eng::Node *pBackground);

// A titled button of a panel: its title yellow while pressed and white once the finger moves off.
// True at the release on it, where the panel acts (and colours the title as it needs).
bool KuiTitleButtonReleased(eng::Button *pButton, eng::TouchEventType type);

// A touchable titled button of a panel, tagged nTag, its touches going to listener, added to
// pWidgets; the panel places it. Null, with nothing added, when its pictures cannot be read.
eng::Button *KuiAddTitledButton(eng::WidgetLayer *pWidgets, const char *pNormal, const char *pPressed, float fTitleSize,
                                const std::string &utf8Title, int nTag, eng::Widget::TouchListener listener);
