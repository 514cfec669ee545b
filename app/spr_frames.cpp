/*
 * Loads frame 0 of a sprite file through the INI data loader, then picks up the later frames from
 * the sprite texture cache by key.
 */
#include "app/spr_frames.h"

#include <string>

#include "base/code_page.h"
#include "base/file_path.h"
#include "base/get_ini_data.h"
#include "base/spr_texture_cache.h"
#include "base/sprintf.h"

bool g_LoadSprFrames(const char *pUtf8Path, KSprFrames *pOut, int *pWidth, int *pHeight) {
    if (!pUtf8Path || !pOut)
        return false;
    pOut->textures.clear();
    std::string path = utf2gbk(pUtf8Path);
    for (char &c : path)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    int w = 0, h = 0, frames = 0;
    eng::Texture *first = _getinidata.getinidata_new(path.c_str(), 0, &w, &h, &frames);
    // The sizes are written before the frame is tested, so they are set even when the load gives
    // nothing.
    if (pWidth)
        *pWidth = w;
    if (pHeight)
        *pHeight = h;
    if (!first)
        return false;
    pOut->textures.push_back(first);
    // The id comes from the same converted, lower-cased path that was given to the loader.
    const uint32_t id = g_FileName2Id(path.c_str());
    for (int i = 1; i < frames; ++i) {
        char key[KGetIniData::KEY_SIZE];
        t_snprintf(key, sizeof(key), "%u-%d", id, i);
        eng::Texture *t = g_GetSprTextureCache() ? g_GetSprTextureCache()->Find(key) : nullptr;
        // Stopping at the first gap keeps vector index and frame number equal: with frame 3 of 8
        // absent, frames 0 to 2 are returned and the result is still true.
        if (!t)
            break;
        pOut->textures.push_back(t);
    }
    return true;
}
