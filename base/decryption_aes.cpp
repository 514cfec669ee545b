/*
 * Decrypts one Base64 text with AES in CBC mode, checks and removes the padding, and wipes the key
 * material and the plain buffer before returning.
 */
#include "base/decryption_aes.h"

#include <cstring>
#include <vector>

#include "base/aes.h"
#include "base/secret_settings.h"
#include "platform/engine/base64.h"

std::string DecryptionAES(const char *pText) {
    if (!pText)
        return std::string();
    std::vector<unsigned char> in;
    if (!eng::base64Decode(pText, std::strlen(pText), in))
        return std::string();
    size_t n = in.size();
    // The bound is the largest multiple of 16 that fits the int passed to Decrypt.
    if (n == 0 || n % 16 != 0 || n > 0x7FFFFFF0u)
        return std::string();

    KSecretSettings s = g_GetSecretSettings();
    unsigned char key[16] = {};
    // A key text under 16 bytes leaves zeros behind it; a longer one is cut.
    std::memcpy(key, s.szAesKey.data(), s.szAesKey.size() < 16 ? s.szAesKey.size() : 16);
    std::vector<unsigned char> out(n + 1, 0);
    {
        AES aes;
        aes.MakeKey(key, s.cAesChain, 16, 16);
        aes.Decrypt(in.data(), out.data(), static_cast<int>(n), AES::CBC);
    }
    g_WipeSecret(key, sizeof(key));
    g_WipeSecret(s.cAesChain, sizeof(s.cAesChain));
    g_WipeSecret(&s.szAesKey[0], s.szAesKey.size());

    std::string result;
    unsigned char p = out[n - 1];
    // A last byte of 5 needs the last five bytes all 5 and leaves at most n - 5 bytes of text.
    bool ok = p >= 1 && p <= 16 && p <= n;
    for (size_t i = n - (ok ? p : 0); ok && i < n; ++i)
        ok = out[i] == p;
    if (ok)
        result.assign(reinterpret_cast<const char *>(out.data()),
                      strnlen(reinterpret_cast<const char *>(out.data()), n - p));
    g_WipeSecret(out.data(), out.size());
    return result;
}
