/*
 * Packs and unpacks the blocks of a TCodeInfo, by plain copy or with LZO1X. g_InitCodec picks the
 * class by id, callers work through the KCodec pointer, and g_FreeCodec deletes the object.
 */
#include "base/codec.h"

#include <cstring>
#include <lzo/lzo1x.h>
#include <new>

namespace {
bool LzoReady() {
    // lzo_init runs once, at the first use; a failure is remembered and every later call fails
    // too.
    static const bool s_ok = lzo_init() == LZO_E_OK;
    return s_ok;
}
} // namespace

bool KCodec::Encode(TCodeInfo *pCodeInfo) {
    if (!pCodeInfo || (pCodeInfo->dwDataLen && (!pCodeInfo->lpData || !pCodeInfo->lpPack)))
        return false;
    // memmove, so the two buffers may overlap.
    if (pCodeInfo->dwDataLen)
        std::memmove(pCodeInfo->lpPack, pCodeInfo->lpData, size_t(pCodeInfo->dwDataLen));
    pCodeInfo->dwPackLen = pCodeInfo->dwDataLen;
    return true;
}

bool KCodec::Decode(TCodeInfo *pCodeInfo) {
    if (!pCodeInfo || pCodeInfo->dwPackLen > pCodeInfo->dwDataLen)
        return false;
    if (pCodeInfo->dwPackLen) {
        if (!pCodeInfo->lpData || !pCodeInfo->lpPack)
            return false;
        std::memmove(pCodeInfo->lpData, pCodeInfo->lpPack, size_t(pCodeInfo->dwPackLen));
    }
    pCodeInfo->dwDataLen = pCodeInfo->dwPackLen;
    return true;
}

bool KCodecLzo::Compress(const unsigned char *pIn, uint64_t uInLen, unsigned char *pOut, uint64_t *pOutLen) {
    if (!pIn || !pOut || !pOutLen || !LzoReady())
        return false;
    // Kept for later calls, so one codec must not compress on two threads at once.
    if (!m_WorkMem.GetMemPtr() && !m_WorkMem.Alloc(LZO1X_1_MEM_COMPRESS))
        return false;
    lzo_uint out = 0;
    if (lzo1x_1_compress(pIn, lzo_uint(uInLen), pOut, &out, m_WorkMem.GetMemPtr()) != LZO_E_OK)
        return false;
    *pOutLen = out;
    return true;
}

bool KCodecLzo::Encode(TCodeInfo *pCodeInfo) {
    if (!pCodeInfo || !pCodeInfo->lpPack || (pCodeInfo->dwDataLen && !pCodeInfo->lpData))
        return false;
    // Compress refuses a null input, so an empty block without data points here; with length 0 the
    // byte is not read.
    static const unsigned char kNone = 0;
    const unsigned char *in = pCodeInfo->lpData ? reinterpret_cast<const unsigned char *>(pCodeInfo->lpData) : &kNone;
    return Compress(in, pCodeInfo->dwDataLen, reinterpret_cast<unsigned char *>(pCodeInfo->lpPack),
                    &pCodeInfo->dwPackLen);
}

bool KCodecLzo::Decode(TCodeInfo *pCodeInfo) {
    if (!pCodeInfo || !pCodeInfo->lpPack || !pCodeInfo->lpData || !LzoReady())
        return false;
    // Goes in as the capacity and comes back as the bytes written. dwDataLen is replaced even on
    // failure, so set it again before another try.
    lzo_uint out = lzo_uint(pCodeInfo->dwDataLen);
    int r = lzo1x_decompress_safe(reinterpret_cast<const unsigned char *>(pCodeInfo->lpPack),
                                  lzo_uint(pCodeInfo->dwPackLen), reinterpret_cast<unsigned char *>(pCodeInfo->lpData),
                                  &out, nullptr);
    pCodeInfo->dwDataLen = out;
    return r == LZO_E_OK;
}

void g_InitCodec(KCodec **ppCodec, int nCompressType) {
    if (!ppCodec)
        return;
    *ppCodec = nullptr;
    // nothrow leaves null when memory runs out, so test *ppCodec after the call.
    if (nCompressType == CODEC_NONE)
        *ppCodec = new (std::nothrow) KCodec;
    else if (nCompressType == CODEC_LZO)
        *ppCodec = new (std::nothrow) KCodecLzo;
}

void g_FreeCodec(KCodec **ppCodec, int /*nCompressType*/) {
    if (!ppCodec || !*ppCodec)
        return;
    delete *ppCodec;
    *ppCodec = nullptr;
}
