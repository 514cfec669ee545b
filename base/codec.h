#pragma once

#include <cstdint>

#include "base/mem_class.h"

// A block for a codec. The caller owns both buffers.
// Encode: lpData/dwDataLen in; lpPack must hold GetPackLen(dwDataLen); dwPackLen out.
// Decode: lpPack/dwPackLen in, with dwDataLen the capacity of lpData on entry; dwDataLen
// out is the count of plain bytes produced. Decoding never writes past the capacity.
struct TCodeInfo {
    char *lpData;
    uint64_t dwDataLen;
    char *lpPack;
    uint64_t dwPackLen;
};

// Codec ids stored in packed files.
constexpr int CODEC_NONE = 0;
constexpr int CODEC_LZO = 2;

// The copy codec.
class KCodec {
public:
    virtual ~KCodec() = default;
    virtual uint64_t GetPackLen(uint64_t dwDataLen) { return dwDataLen + dwDataLen / 10 + 1024; }
    virtual bool Encode(TCodeInfo *pCodeInfo);
    // False when the packed bytes do not fit the plain capacity.
    virtual bool Decode(TCodeInfo *pCodeInfo);
};

// LZO1X-1 packing, LZO1X unpacking.
class KCodecLzo : public KCodec {
public:
    // False when the work memory cannot be had.
    bool Encode(TCodeInfo *pCodeInfo) override;
    // False when the stream is damaged, cut short or does not fit the capacity.
    bool Decode(TCodeInfo *pCodeInfo) override;
    // One LZO1X-1 stream, end marker included; *pOutLen is set.
    bool Compress(const unsigned char *pIn, uint64_t uInLen, unsigned char *pOut, uint64_t *pOutLen);

private:
    KMemClass m_WorkMem; // compressor's work memory, from the first Encode
};

// Unknown ids leave *ppCodec empty.
void g_InitCodec(KCodec **ppCodec, int nCompressType);
void g_FreeCodec(KCodec **ppCodec, int nCompressType);
