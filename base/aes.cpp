/*
 * Encrypts and decrypts whole blocks with Rijndael, using byte tables computed at compile time.
 * MakeKey must run first: it sets the sizes, expands the key into one set of round keys per
 * direction and loads the chain register. Encrypt and Decrypt then walk the buffer block by block,
 * combining the block cipher with m_chain and m_work. CBC and CFB leave the last ciphertext block
 * in m_chain, so a new message or a change of direction needs another MakeKey, and one object
 * cannot serve two threads at once.
 */
#include "base/aes.h"

#include <cstring>

namespace {

// Doubles in GF(2^8) and reduces by the AES polynomial when the top bit falls out: 0x80 becomes
// 0x100, and the XOR with 0x1B leaves 0x1B after the cast.
constexpr unsigned char xtime(unsigned char x) {
    return static_cast<unsigned char>((x << 1) ^ ((x & 0x80) ? 0x1B : 0));
}

// Adds up the doublings of a that the bits of b select; for b = 11, binary 1011, the result is a,
// 2a and 8a XORed together.
constexpr unsigned char gmul(unsigned char a, unsigned char b) {
    unsigned char r = 0;
    while (b) {
        if (b & 1)
            r ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return r;
}

struct KTables {
    unsigned char sbox[256];
    unsigned char inv[256];
    unsigned char rcon[32];
    constexpr KTables() : sbox(), inv(), rcon() {
        for (int x = 0; x < 256; ++x) {
            // Multiplicative inverse: x^254.
            unsigned char v = static_cast<unsigned char>(x), p = 1;
            // Square-and-multiply over the bits of 254. Every non-zero x has x^255 = 1, which
            // makes x^254 its inverse.
            for (int e = 254; e; e >>= 1) {
                if (e & 1)
                    p = gmul(p, v);
                v = gmul(v, v);
            }
            if (x == 0)
                p = 0;
            unsigned s = p;
            // XORs the inverse with its left rotations by 1 to 4; bits shifted past the eighth
            // fall to the mask below. For x = 1 that gives 0x1F, and the XOR with 0x63 makes
            // sbox[1] = 0x7C, hence inv[0x7C] = 1.
            unsigned r =
                s ^ ((s << 1) | (s >> 7)) ^ ((s << 2) | (s >> 6)) ^ ((s << 3) | (s >> 5)) ^ ((s << 4) | (s >> 4));
            unsigned char b = static_cast<unsigned char>((r ^ 0x63) & 0xFF);
            sbox[x] = b;
            inv[b] = static_cast<unsigned char>(x);
        }
        unsigned char c = 1;
        // The highest index MakeKey reads is 28, for a 16-byte key with 32-byte blocks (word 116
        // of 120), so 32 entries cover every size.
        for (int i = 0; i < 32; ++i) {
            rcon[i] = c;
            c = xtime(c);
        }
    }
};
constexpr KTables T{};

// Row shift offsets for 4, 6 and 8 columns.
inline void shifts(int nb, int s[4]) {
    s[0] = 0;
    s[1] = 1;
    s[2] = nb == 8 ? 3 : 2;
    s[3] = nb == 8 ? 4 : 3;
}

inline void addKey(unsigned char *st, const unsigned char *k, int n) {
    for (int i = 0; i < n; ++i)
        st[i] ^= k[i];
}

inline void mixColumn(unsigned char *c) {
    unsigned char a0 = c[0], a1 = c[1], a2 = c[2], a3 = c[3];
    unsigned char t = a0 ^ a1 ^ a2 ^ a3;
    // Equals 2*a0 ^ 3*a1 ^ a2 ^ a3: a0 ^ t leaves the other three bytes, and the doubled a0 ^ a1
    // supplies the rest.
    c[0] = a0 ^ t ^ xtime(a0 ^ a1);
    c[1] = a1 ^ t ^ xtime(a1 ^ a2);
    c[2] = a2 ^ t ^ xtime(a2 ^ a3);
    c[3] = a3 ^ t ^ xtime(a3 ^ a0);
}

inline void invMixColumn(unsigned char *c) {
    unsigned char a0 = c[0], a1 = c[1], a2 = c[2], a3 = c[3];
    c[0] = gmul(a0, 14) ^ gmul(a1, 11) ^ gmul(a2, 13) ^ gmul(a3, 9);
    c[1] = gmul(a0, 9) ^ gmul(a1, 14) ^ gmul(a2, 11) ^ gmul(a3, 13);
    c[2] = gmul(a0, 13) ^ gmul(a1, 9) ^ gmul(a2, 14) ^ gmul(a3, 11);
    c[3] = gmul(a0, 11) ^ gmul(a1, 13) ^ gmul(a2, 9) ^ gmul(a3, 14);
}

// One cipher over nb columns; byte r + 4c of the block is row r, column c.
void encryptState(const unsigned char (*ke)[AES::MAX_BLOCK_SIZE], int rounds, int nb, const unsigned char *in,
                  unsigned char *out) {
    int n = 4 * nb, s[4];
    shifts(nb, s);
    unsigned char st[AES::MAX_BLOCK_SIZE], tmp[AES::MAX_BLOCK_SIZE];
    std::memcpy(st, in, static_cast<size_t>(n));
    addKey(st, ke[0], n);
    for (int r = 1; r <= rounds; ++r) {
        // Byte substitution and row shift in one pass: each target reads s[row] columns to the
        // right, wrapping round, so with 4 columns row 1 of column 3 comes from column 0. Working
        // in place would overwrite bytes still to be read.
        for (int c = 0; c < nb; ++c)
            for (int row = 0; row < 4; ++row)
                tmp[row + 4 * c] = T.sbox[st[row + 4 * ((c + s[row]) % nb)]];
        if (r < rounds)
            for (int c = 0; c < nb; ++c)
                mixColumn(tmp + 4 * c);
        addKey(tmp, ke[r], n);
        std::memcpy(st, tmp, static_cast<size_t>(n));
    }
    std::memcpy(out, st, static_cast<size_t>(n));
}

// The equivalent inverse cipher with its own round keys.
void decryptState(const unsigned char (*kd)[AES::MAX_BLOCK_SIZE], int rounds, int nb, const unsigned char *in,
                  unsigned char *out) {
    int n = 4 * nb, s[4];
    shifts(nb, s);
    unsigned char st[AES::MAX_BLOCK_SIZE], tmp[AES::MAX_BLOCK_SIZE];
    std::memcpy(st, in, static_cast<size_t>(n));
    addKey(st, kd[rounds], n);
    for (int r = rounds - 1; r >= 0; --r) {
        for (int c = 0; c < nb; ++c)
            for (int row = 0; row < 4; ++row)
                tmp[row + 4 * ((c + s[row]) % nb)] = T.inv[st[row + 4 * c]];
        // Mixing comes before the key is added, the reverse of a plain inversion; this works
        // because invMixColumn is linear over XOR and MakeKey has already applied it to these
        // round keys.
        if (r > 0)
            for (int c = 0; c < nb; ++c)
                invMixColumn(tmp + 4 * c);
        addKey(tmp, kd[r], n);
        std::memcpy(st, tmp, static_cast<size_t>(n));
    }
    std::memcpy(out, st, static_cast<size_t>(n));
}

} // namespace

AES::AES()
    : m_bKeyInit(false), m_nKeyLength(0), m_nBlockSize(0), m_chain0(), m_chain(), m_Ke(), m_Kd(), m_nRounds(0),
      m_work() {}

AES::~AES() {
    // Volatile writes, as the compiler could otherwise drop stores to an object about to end.
    volatile unsigned char *p = reinterpret_cast<volatile unsigned char *>(m_Ke);
    for (size_t i = 0; i < sizeof(m_Ke); ++i)
        p[i] = 0;
    p = reinterpret_cast<volatile unsigned char *>(m_Kd);
    for (size_t i = 0; i < sizeof(m_Kd); ++i)
        p[i] = 0;
}

void AES::MakeKey(const unsigned char *pKey, const unsigned char *pChain, int nKeyLength, int nBlockSize) {
    auto valid = [](int n) { return n == 16 || n == 24 || n == 32; };
    // Rejected arguments leave an earlier key and chain in force.
    if (!pKey || !valid(nKeyLength) || !valid(nBlockSize))
        return;
    m_nKeyLength = nKeyLength;
    m_nBlockSize = nBlockSize;
    std::memset(m_chain0, 0, sizeof(m_chain0));
    if (pChain)
        std::memcpy(m_chain0, pChain, static_cast<size_t>(nBlockSize));
    std::memcpy(m_chain, m_chain0, sizeof(m_chain));
    // The larger of the two sizes sets the round count, so a 16-byte key with 24-byte blocks runs
    // 12.
    if (nKeyLength == 32 || nBlockSize == 32)
        m_nRounds = 14;
    else if (nKeyLength == 24 || nBlockSize == 24)
        m_nRounds = 12;
    else
        m_nRounds = 10;

    int nk = nKeyLength / 4, nb = nBlockSize / 4;
    int total = nb * (m_nRounds + 1);
    unsigned char w[MAX_COLUMNS * (MAX_ROUNDS + 1)][4];
    for (int i = 0; i < nk; ++i)
        std::memcpy(w[i], pKey + 4 * i, 4);
    // Word i is word i - nk XORed with a value made from word i - 1. A 16-byte key and block grow
    // 4 words to 4 * 11 = 44, with rotation, substitution and rcon applied at every fourth.
    for (int i = nk; i < total; ++i) {
        unsigned char t[4];
        std::memcpy(t, w[i - 1], 4);
        if (i % nk == 0) {
            unsigned char t0 = t[0];
            t[0] = static_cast<unsigned char>(T.sbox[t[1]] ^ T.rcon[i / nk - 1]);
            t[1] = T.sbox[t[2]];
            t[2] = T.sbox[t[3]];
            t[3] = T.sbox[t0];
        } else if (nk > 6 && i % nk == 4) {
            // Only a 32-byte key reaches this extra substitution, halfway through each group of 8
            // words.
            for (int k = 0; k < 4; ++k)
                t[k] = T.sbox[t[k]];
        }
        for (int k = 0; k < 4; ++k)
            w[i][k] = static_cast<unsigned char>(w[i - nk][k] ^ t[k]);
    }
    std::memset(m_Ke, 0, sizeof(m_Ke));
    std::memset(m_Kd, 0, sizeof(m_Kd));
    for (int r = 0; r <= m_nRounds; ++r)
        for (int c = 0; c < nb; ++c) {
            std::memcpy(&m_Ke[r][4 * c], w[r * nb + c], 4);
            std::memcpy(&m_Kd[r][4 * c], w[r * nb + c], 4);
            // Only the middle rounds mix columns in decryptState, so the first and last keys stay
            // as they are.
            if (r > 0 && r < m_nRounds)
                invMixColumn(&m_Kd[r][4 * c]);
        }
    volatile unsigned char *p = &w[0][0];
    for (size_t i = 0; i < sizeof(w); ++i)
        p[i] = 0;
    m_bKeyInit = true;
}

void AES::DefEncryptBlock(const unsigned char *pIn, unsigned char *pOut) const {
    encryptState(m_Ke, m_nRounds, 4, pIn, pOut);
}

void AES::DefDecryptBlock(const unsigned char *pIn, unsigned char *pOut) const {
    decryptState(m_Kd, m_nRounds, 4, pIn, pOut);
}

void AES::GenEncryptBlock(const unsigned char *pIn, unsigned char *pOut) const {
    encryptState(m_Ke, m_nRounds, m_nBlockSize / 4, pIn, pOut);
}

void AES::GenDecryptBlock(const unsigned char *pIn, unsigned char *pOut) const {
    decryptState(m_Kd, m_nRounds, m_nBlockSize / 4, pIn, pOut);
}

void AES::EncryptBlock(const unsigned char *pIn, unsigned char *pOut) {
    if (!m_bKeyInit)
        return;
    if (m_nBlockSize == 16)
        DefEncryptBlock(pIn, pOut);
    else
        GenEncryptBlock(pIn, pOut);
}

void AES::DecryptBlock(const unsigned char *pIn, unsigned char *pOut) {
    if (!m_bKeyInit)
        return;
    if (m_nBlockSize == 16)
        DefDecryptBlock(pIn, pOut);
    else
        GenDecryptBlock(pIn, pOut);
}

void AES::Xor(unsigned char *pBuffer, const unsigned char *pData) const {
    if (!m_bKeyInit)
        return;
    for (int i = 0; i < m_nBlockSize; ++i)
        pBuffer[i] ^= pData[i];
}

void AES::Encrypt(const unsigned char *pIn, unsigned char *pOut, int nLen, int nMode) {
    // The key test must come first: before MakeKey the block size is 0 and the remainder would
    // divide by zero.
    if (!m_bKeyInit || nLen <= 0 || nLen % m_nBlockSize != 0 || nMode < ECB || nMode > CFB || !pIn || !pOut)
        return;
    int bs = m_nBlockSize;
    for (int off = 0; off < nLen; off += bs) {
        const unsigned char *p = pIn + off;
        unsigned char *x = pOut + off;
        switch (nMode) {
        case ECB:
            EncryptBlock(p, x);
            break;
        case CBC:
            std::memcpy(m_work, p, static_cast<size_t>(bs));
            Xor(m_work, m_chain);
            EncryptBlock(m_work, x);
            std::memcpy(m_chain, x, static_cast<size_t>(bs));
            break;
        // CFB, as the mode was range-checked above. The encrypted chain serves as key stream for a
        // full block, and the resulting ciphertext feeds the next one.
        default:
            EncryptBlock(m_chain, m_work);
            Xor(m_work, p);
            std::memcpy(x, m_work, static_cast<size_t>(bs));
            std::memcpy(m_chain, m_work, static_cast<size_t>(bs));
            break;
        }
    }
}

void AES::Decrypt(const unsigned char *pIn, unsigned char *pOut, int nLen, int nMode) {
    if (!m_bKeyInit || nLen <= 0 || nLen % m_nBlockSize != 0 || nMode < ECB || nMode > CFB || !pIn || !pOut)
        return;
    int bs = m_nBlockSize;
    unsigned char x[MAX_BLOCK_SIZE];
    for (int off = 0; off < nLen; off += bs) {
        // The ciphertext is saved because writing p overwrites it when both buffers are the same,
        // and CBC and CFB still need it as the next chain value.
        std::memcpy(x, pIn + off, static_cast<size_t>(bs));
        unsigned char *p = pOut + off;
        switch (nMode) {
        case ECB:
            DecryptBlock(x, p);
            break;
        case CBC:
            DecryptBlock(x, m_work);
            Xor(m_work, m_chain);
            std::memcpy(p, m_work, static_cast<size_t>(bs));
            std::memcpy(m_chain, x, static_cast<size_t>(bs));
            break;
        default:
            // CFB runs the cipher forwards here too, since decryption must rebuild the same key
            // stream.
            EncryptBlock(m_chain, m_work);
            Xor(m_work, x);
            std::memcpy(p, m_work, static_cast<size_t>(bs));
            std::memcpy(m_chain, x, static_cast<size_t>(bs));
            break;
        }
    }
}
