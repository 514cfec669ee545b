#pragma once

// Rijndael block cipher (AES of FIPS 197 and its 24- and 32-byte blocks): key and block
// sizes of 16, 24 or 32 bytes, three chaining modes over whole blocks, no fill bytes.

class AES {
public:
    enum { ECB = 0, CBC = 1, CFB = 2 };
    enum { MAX_BLOCK_SIZE = 32, MAX_ROUNDS = 14, MAX_COLUMNS = 8 };

    AES();
    virtual ~AES();

    // Nothing happens for a null key or a size other than 16, 24 and 32. A null chain counts
    // as zeros. Resets the chain register to the chain.
    void MakeKey(const unsigned char *pKey, const unsigned char *pChain, int nKeyLength, int nBlockSize);

    // One block; nothing when not initialised.
    void EncryptBlock(const unsigned char *pIn, unsigned char *pOut);
    void DecryptBlock(const unsigned char *pIn, unsigned char *pOut);

    // nLen bytes in whole blocks (in and out may be the same buffer). Nothing when not
    // initialised, for 0 bytes, a length that is not a multiple of the block or another mode.
    // The chain register carries over between calls.
    void Encrypt(const unsigned char *pIn, unsigned char *pOut, int nLen, int nMode = ECB);
    void Decrypt(const unsigned char *pIn, unsigned char *pOut, int nLen, int nMode = ECB);

    // Exclusive-ors one block of data into the buffer.
    void Xor(unsigned char *pBuffer, const unsigned char *pData) const;

    bool IsInitialised() const { return m_bKeyInit; }
    int KeyLength() const { return m_nKeyLength; }
    int BlockSize() const { return m_nBlockSize; }
    int Rounds() const { return m_nRounds; }

private:
    void DefEncryptBlock(const unsigned char *pIn, unsigned char *pOut) const;
    void DefDecryptBlock(const unsigned char *pIn, unsigned char *pOut) const;
    void GenEncryptBlock(const unsigned char *pIn, unsigned char *pOut) const;
    void GenDecryptBlock(const unsigned char *pIn, unsigned char *pOut) const;

    bool m_bKeyInit;
    int m_nKeyLength;
    int m_nBlockSize;
    unsigned char m_chain0[MAX_BLOCK_SIZE];
    unsigned char m_chain[MAX_BLOCK_SIZE];
    // Round keys as bytes in state order (column-major), one block per round.
    unsigned char m_Ke[MAX_ROUNDS + 1][MAX_BLOCK_SIZE];
    // The equivalent inverse cipher's round keys.
    unsigned char m_Kd[MAX_ROUNDS + 1][MAX_BLOCK_SIZE];
    int m_nRounds;
    unsigned char m_work[MAX_BLOCK_SIZE];
};
