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
