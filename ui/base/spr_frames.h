#pragma once

#include <string>
#include <vector>

#include "platform/engine/fwd.h"

// Interface sprites named by their readable path: the pak path is its GBK form with the ASCII
// letters lower-cased, and the frames live in the texture cache under "%u-%d". Main thread only.
std::string g_SprPakPath(const char *pUtf8Path);
// The text with its ASCII letters lower-cased, as the paks name their files.
std::string g_LowerAscii(std::string s);
// Loads every frame of the sprite; the textures in frame order (empty when it does not load).
// pWidth and pHeight (may be null) receive the canvas size, 0 when it does not load.
std::vector<eng::Texture *> g_LoadSprFrames(const char *pUtf8Path, int *pWidth = nullptr, int *pHeight = nullptr);
// The same for a path already in pak form (GBK); its ASCII letters are lower-cased here.
std::vector<eng::Texture *> g_LoadPakSprFrames(std::string gbkPath, int *pWidth = nullptr, int *pHeight = nullptr);
// Frame 0 of the sprite as a new sprite, or null.
eng::Sprite *g_CreateSprFrameSprite(const char *pUtf8Path);
// Frame n of the sprite as a new sprite; null when the sprite has no such frame.
eng::Sprite *g_CreateSprFrameSprite(const char *pUtf8Path, int nFrame);
// An image item of three frames (normal, selected, disabled); null when the sprite has fewer.
eng::MenuItemSprite *g_CreateSprMenuItem(const char *pUtf8Path, int nNormal, int nSelected, int nDisabled);
// Frame 0 of the sprite running all its frames, fDelay seconds each, without end.
eng::Sprite *g_CreateLoopingSprSprite(const char *pUtf8Path, float fDelay);
