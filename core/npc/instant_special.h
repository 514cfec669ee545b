#pragma once

// Names of the instant effect sprites and of the game and interface sounds, read once, by
// whichever operation comes first, from "瞬间特效.txt" and "\settings\SoundList.txt".
class KInstantSpecial {
public:
    enum { MAX_SPR = 20, MAX_SOUND = 20, MAX_UI_SOUND = 10, NAME_LEN = 512 };

    KInstantSpecial();
    // Nothing for a null out or a size of 0 or less. The name of effect 0..19 when it is
    // shorter than the size, else "" (an index out of range loads nothing).
    void GetSprName(int nIndex, char *pOut, int nSize);
    // Interface sound 0..9, once, when the effect volume is on, the name is known, the audio
    // engine exists and the second storage folder is known.
    void PlayUISound(int nIndex);

    bool IsLoaded() const { return m_bLoaded != 0; }
    const char *GetSoundName(int nIndex) const;
    const char *GetUISoundName(int nIndex) const;

private:
    void Load();
    void LoadSprName();
    void LoadSoundName();

    int m_bLoaded = 0;
    char m_szSprName[MAX_SPR][NAME_LEN];
    char m_szSoundName[MAX_SOUND][NAME_LEN];
    char m_szUISoundName[MAX_UI_SOUND][NAME_LEN];
};
