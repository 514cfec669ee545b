#pragma once

#include "base/ini_file.h"

// The description lines of magic attributes, from the templates of "\settings\MagicDesc.ini".
class KMagicDesc {
public:
    enum { DESC_MAX = 256 };

    KMagicDesc();
    ~KMagicDesc();
    KMagicDesc(const KMagicDesc &) = delete;
    KMagicDesc &operator=(const KMagicDesc &) = delete;

    // Loads the template file; the result of the load.
    int Init();
    // The description of one attribute record (id and three values) in the shared buffer, which
    // every call overwrites; null for a null record. State 1 reads the timed-state templates and
    // negates the stored values back.
    char *GetDesc(const void *pAttrib, int nState);

    KIniFile m_Ini;

private:
    char m_szDesc[DESC_MAX];
};

extern KMagicDesc g_MagicDesc;

// Lookups of the player tables the descriptions name; replaced when those tables are built.
// Faction n's display name (TCVN3) or null; the number of player titles and title t's name or null.
struct KMagicDescTables {
    const char *(*pFactionShowName)(int nFaction);
    int (*pTitleCount)();
    const char *(*pTitleName)(int nTitle);
};
extern KMagicDescTables g_MagicDescTables;
