/*
 * Turns a sprite's readable path into cached textures and builds sprites, menu items and looping
 * animations from them. The creating functions all go through g_LoadSprFrames to
 * g_LoadPakSprFrames, which loads the file to learn its canvas size and frame count and then
 * collects the frames from the texture cache. Both steps must use the same lower-cased path,
 * because the cache id is computed from it.
 */
#include "ui/base/spr_frames.h"

#include <utility>

#include "base/code_page.h"
#include "base/file_path.h"
#include "base/get_ini_data.h"
#include "base/spr_texture_cache.h"
#include "base/sprintf.h"
#include "platform/engine/animation.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"
#include "platform/engine/sprite_frame.h"

std::string g_LowerAscii(std::string s) {
    // Plain range checks keep the result independent of the locale, and bytes above 0x7F pass
    // unchanged.
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string g_SprPakPath(const char *pUtf8Path) {
    return g_LowerAscii(utf2gbk(pUtf8Path ? pUtf8Path : ""));
}

std::vector<eng::Texture *> g_LoadSprFrames(const char *pUtf8Path, int *pWidth, int *pHeight) {
    return g_LoadPakSprFrames(g_SprPakPath(pUtf8Path), pWidth, pHeight);
}

std::vector<eng::Texture *> g_LoadPakSprFrames(std::string path, int *pWidth, int *pHeight) {
    std::vector<eng::Texture *> frames;
    path = g_LowerAscii(std::move(path));
    int w = 0, h = 0, n = 0;
    // Asking for frame 0 also fills in n, which bounds the loop below. An empty path is not looked
    // up and leaves all sizes 0.
    eng::Texture *pFirst = path.empty() ? nullptr : _getinidata.getinidata_new(path.c_str(), 0, &w, &h, &n);
    // Written before the early return, so the caller's variables are set even when no frames are
    // returned.
    if (pWidth)
        *pWidth = w;
    if (pHeight)
        *pHeight = h;
    if (!pFirst || !g_GetSprTextureCache())
        return frames;
    const uint32_t id = g_FileName2Id(path.c_str());
    for (int i = 0; i < n; ++i) {
        char key[KGetIniData::KEY_SIZE];
        // Frame 2 of a file with id 123456 has the key "123456-2".
        t_snprintf(key, sizeof(key), "%u-%d", id, i);
        eng::Texture *t = g_GetSprTextureCache()->Find(key);
        // Stopping at the first gap keeps a texture's index equal to its frame number; the list
        // may then be shorter than n.
        if (!t)
            break;
        frames.push_back(t);
    }
    return frames;
}

eng::Sprite *g_CreateSprFrameSprite(const char *pUtf8Path) {
    const std::vector<eng::Texture *> frames = g_LoadSprFrames(pUtf8Path);
    return frames.empty() ? nullptr : eng::Sprite::createWithTexture(frames[0]);
}

eng::Sprite *g_CreateSprFrameSprite(const char *pUtf8Path, int nFrame) {
    const std::vector<eng::Texture *> frames = g_LoadSprFrames(pUtf8Path);
    // The sign is checked first, since a negative number cast to size_t would become huge.
    if (nFrame < 0 || static_cast<size_t>(nFrame) >= frames.size() || !frames[nFrame])
        return nullptr;
    return eng::Sprite::createWithTexture(frames[nFrame]);
}

eng::MenuItemSprite *g_CreateSprMenuItem(const char *pUtf8Path, int nNormal, int nSelected, int nDisabled) {
    const std::vector<eng::Texture *> frames = g_LoadSprFrames(pUtf8Path);
    const int n = static_cast<int>(frames.size());
    if (nNormal >= n || nSelected >= n || nDisabled >= n)
        return nullptr;
    return eng::MenuItemSprite::create(eng::Sprite::createWithTexture(frames[nNormal]),
                                       eng::Sprite::createWithTexture(frames[nSelected]),
                                       eng::Sprite::createWithTexture(frames[nDisabled]));
}

eng::Sprite *g_CreateLoopingSprSprite(const char *pUtf8Path, float fDelay) {
    const std::vector<eng::Texture *> frames = g_LoadSprFrames(pUtf8Path);
    if (frames.empty())
        return nullptr;
    eng::Sprite *pSprite = eng::Sprite::createWithTexture(frames[0]);
    std::vector<eng::SpriteFrame *> sf;
    for (eng::Texture *t : frames)
        sf.push_back(eng::SpriteFrame::create(t));
    eng::Animation *pAnim = eng::Animation::create(sf, fDelay, -1);
    // Without an animation the caller still gets the sprite, standing on frame 0.
    if (!pSprite || !pAnim)
        return pSprite;
    pAnim->setRestoreOriginalFrame(true);
    if (eng::Animate *pAnimate = eng::Animate::create(pAnim))
        pSprite->runAction(pAnimate);
    return pSprite;
}
