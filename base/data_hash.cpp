/*
 * Two unrelated hashes: a salted double MD5 for signing requests and a 32-bit path hash computed
 * byte by byte.
 */
#include "base/data_hash.h"

#include "base/md5.h"
#include "base/secret_settings.h"

std::string data_hash_string(const char *pText) {
    KSecretSettings s = g_GetSecretSettings();
    std::string first = pText ? pText : "";
    first += s.szSignSaltA;
    char d1[33];
    g_MD5Hex(first.data(), static_cast<int>(first.size()), d1);
    std::string second = d1;
    second += s.szSignSaltB;
    char d2[33];
    g_MD5Hex(second.data(), static_cast<int>(second.size()), d2);
    // Both strings carry a salt, so they are wiped with the salts once the last digest is made.
    g_WipeSecret(&first[0], first.size());
    g_WipeSecret(&second[0], second.size());
    g_WipeSecret(&s.szSignSaltA[0], s.szSignSaltA.size());
    g_WipeSecret(&s.szSignSaltB[0], s.szSignSaltB.size());
    return d2;
}

uint32_t data_hash(const char *pText, int n) {
    if (!pText || n <= 0)
        return 0xC2840648u;
    uint32_t h = 0;
    for (int i = 0; i < n; ++i) {
        unsigned char b = static_cast<unsigned char>(pText[i]);
        // Bytes from 0x80 up are sign-extended, so 0xE1 adds as -31 times its position.
        uint32_t v;
        if (b >= 'A' && b <= 'Z')
            v = b + 32u;
        else if (b == '/')
            v = '\\';
        else
            v = static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(b)));
        // For "A" alone: 97 + 154 = 251, times 0xFFFFFFEF (-17 modulo 2^32) is 0xFFFFEF55, and the
        // final XOR gives 0x3D7BE91D.
        h = h + static_cast<uint32_t>(i + 1) * v + 154u;
        if (h >= 0x8000000Bu)
            h -= 0x8000000Bu;
        h *= 0xFFFFFFEFu;
    }
    return h ^ 0xC2840648u;
}
