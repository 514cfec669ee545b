#pragma once

// Deployment secrets shared with the content server: the two salts of the request
// signature and the key and initial chain of the payload decryption. The built-in values
// are only defaults; the application replaces them at start-up from its settings store, and
// tests set their own. Never log or show these values.

#include <cstddef>
#include <string>

struct KSecretSettings {
    std::string szSignSaltA; // 26 characters
    std::string szSignSaltB; // 16 characters
    std::string szAesKey;    // 10 ASCII letters and digits; used followed by zero bytes up to 16
    unsigned char cAesChain[16];
};

// The built-in values.
KSecretSettings g_DefaultSecretSettings();
// A copy of the current values; safe on any thread.
KSecretSettings g_GetSecretSettings();
void g_SetSecretSettings(const KSecretSettings &settings);
// Back to the built-in values.
void g_ResetSecretSettings();
// Clears memory that held a secret; the compiler may not drop it.
void g_WipeSecret(void *p, size_t n);
