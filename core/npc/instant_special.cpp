/*
 * Keeps the sprite and sound names of instant effects in fixed arrays and hands them out by index.
 * GetSprName and PlayUISound read both tables on first need, while the const getters return only
 * what is already stored. Bad indexes and missing names end in an empty text or in silence.
 */
#include "core/npc/instant_special.h"

#include <cstring>

#include "base/file_path.h"
#include "base/ini_file.h"
#include "base/sprintf.h"
#include "base/tab_file.h"
#include "core/npc/sound_name.h"
#include "core/world/core_option.h"
#include "core/world/sound.h"

namespace {

const char kEffectTable[] = "\\settings\\npcres\\\xCB\xB2\xBC\xE4\xCC\xD8\xD0\xA7.txt"; // 瞬间特效
const char kSoundList[] = "\\settings\\SoundList.txt";

} // namespace

KInstantSpecial::KInstantSpecial() {
    std::memset(m_szSprName, 0, sizeof(m_szSprName));
    std::memset(m_szSoundName, 0, sizeof(m_szSoundName));
    std::memset(m_szUISoundName, 0, sizeof(m_szUISoundName));
}

void KInstantSpecial::Load() {
    LoadSprName();
    LoadSoundName();
    // Missing files count as loaded: the tables are read at most once.
    m_bLoaded = 1;
}

void KInstantSpecial::LoadSprName() {
    std::memset(m_szSprName, 0, sizeof(m_szSprName));
    KTabFile file;
    if (!file.Load(kEffectTable))
        return;
    // Row 1 is skipped, so effect 0 is row 2; the name stands in column 3.
    for (int i = 0; i < MAX_SPR; ++i)
        file.GetString(i + 2, 3, "", m_szSprName[i], NAME_LEN);
}

void KInstantSpecial::LoadSoundName() {
    std::memset(m_szSoundName, 0, sizeof(m_szSoundName));
    KIniFile ini;
    if (!ini.Load(kSoundList))
        return;
    char key[16];
    char name[NAME_LEN];
    for (int i = 0; i < MAX_SOUND; ++i) {
        // The keys are plain numbers from 0, the same as the array index.
        t_sprintf(key, "%d", i);
        ini.GetString("Game", key, "", name, sizeof(name));
        g_SoundNameFromTable(name, m_szSoundName[i], NAME_LEN);
    }
    for (int i = 0; i < MAX_UI_SOUND; ++i) {
        t_sprintf(key, "%d", i);
        ini.GetString("Ui", key, "", name, sizeof(name));
        g_SoundNameFromTable(name, m_szUISoundName[i], NAME_LEN);
    }
}

void KInstantSpecial::GetSprName(int nIndex, char *pOut, int nSize) {
    if (!pOut || nSize <= 0)
        return;
    // Set first, so each later return leaves a valid empty string.
    pOut[0] = 0;
    if (nIndex < 0 || nIndex >= MAX_SPR)
        return;
    if (!m_bLoaded)
        Load();
    size_t n = std::strlen(m_szSprName[nIndex]);
    // A name that does not fit with its zero is left out whole, not cut: 10 characters need a size
    // of 11.
    if (n < static_cast<size_t>(nSize))
        std::memcpy(pOut, m_szSprName[nIndex], n + 1);
}

void KInstantSpecial::PlayUISound(int nIndex) {
    // Tested before loading, so a muted client does not read the tables just for this call.
    if (GetCoreOption(CORE_OPTION_EFFECT_VOLUME) == 0)
        return;
    if (!m_bLoaded)
        Load();
    // The index is checked before the array is read, and an empty name means there is nothing to
    // play.
    if (nIndex < 0 || nIndex >= MAX_UI_SOUND || !m_szUISoundName[nIndex][0] || !g_pSound ||
        m_PreDownloadDirPath.empty())
        return;
    g_PlayEffect(m_szUISoundName[nIndex], false, false);
}

// Does not load, so it gives an empty name until another call has filled the tables.
const char *KInstantSpecial::GetSoundName(int nIndex) const {
    return nIndex >= 0 && nIndex < MAX_SOUND ? m_szSoundName[nIndex] : "";
}

const char *KInstantSpecial::GetUISoundName(int nIndex) const {
    return nIndex >= 0 && nIndex < MAX_UI_SOUND ? m_szUISoundName[nIndex] : "";
}
