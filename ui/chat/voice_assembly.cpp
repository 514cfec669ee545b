/*
 * Joins the pieces of a voice clip until the last one arrives, then decodes the text and has
 * KVoiceClipStore write it. AddPiece does all the work on one small list; pieces are appended in
 * the order they come.
 */
#include "ui/chat/voice_assembly.h"

#include "ui/chat/audio_message.h"
#include "ui/chat/voice_clip_store.h"

size_t KVoiceAssembly::TotalBytes() const {
    size_t n = 0;
    for (const KAssembly &a : m_Assemblies)
        n += a.bytes.size();
    return n;
}

void KVoiceAssembly::DropIdle(uint32_t uNowMs) {
    for (size_t i = 0; i < m_Assemblies.size();) {
        // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFF00 to 0x100 it gives
        // 512 ms.
        if (uNowMs - m_Assemblies[i].uLastMs > static_cast<uint32_t>(IDLE_MS))
            m_Assemblies.erase(m_Assemblies.begin() + static_cast<long>(i));
        else
            ++i;
    }
}

KVoiceAssembly::Result KVoiceAssembly::AddPiece(const std::string &sender, const std::string &attachment,
                                                const char *pPiece, size_t nLength, uint32_t uNowMs,
                                                std::string *pPath) {
    // Must run before the search, because erasing shifts the indices that nAt relies on.
    DropIdle(uNowMs);
    size_t nAt = m_Assemblies.size();
    for (size_t i = 0; i < m_Assemblies.size(); ++i)
        if (m_Assemblies[i].sender == sender && m_Assemblies[i].attachment == attachment)
            nAt = i;
    // Byte 2, the piece number, is not compared with anything. A bare four-byte head passes with
    // an empty payload.
    const bool bValid = pPiece && nLength >= PIECE_HEAD && pPiece[0] == 'a' && pPiece[1] == 'p' &&
                        (pPiece[3] == 'D' || pPiece[3] == 'E');
    if (!bValid) {
        // Only the sender's own assembly goes.
        if (nAt < m_Assemblies.size())
            m_Assemblies.erase(m_Assemblies.begin() + static_cast<long>(nAt));
        return PIECE_DROPPED;
    }
    if (nAt == m_Assemblies.size()) {
        // The front is the assembly begun first, even if it got a piece just now.
        if (m_Assemblies.size() >= MAX_ASSEMBLIES)
            m_Assemblies.erase(m_Assemblies.begin());
        m_Assemblies.push_back({sender, attachment, std::string(), uNowMs});
        nAt = m_Assemblies.size() - 1;
    }
    const size_t nPayload = nLength - PIECE_HEAD;
    // The limit counts all senders, but only this sender's assembly is given up.
    if (TotalBytes() + nPayload > MAX_TOTAL_BYTES) {
        m_Assemblies.erase(m_Assemblies.begin() + static_cast<long>(nAt));
        return PIECE_DROPPED;
    }
    KAssembly &a = m_Assemblies[nAt];
    a.bytes.append(pPiece + PIECE_HEAD, nPayload);
    a.uLastMs = uNowMs;
    if (pPiece[3] == 'D')
        return PIECE_KEPT;
    // The bytes move out first because the erase ends the reference. The entry goes before
    // decoding, so a clip that fails leaves nothing behind.
    const std::string text = std::move(a.bytes);
    m_Assemblies.erase(m_Assemblies.begin() + static_cast<long>(nAt));
    std::string clip;
    if (!BinaryStringDecode(reinterpret_cast<const unsigned char *>(text.data()), text.size(), clip))
        return PIECE_DROPPED;
    std::string path;
    if (!KVoiceClipStore::instance().WriteChannelClip(clip.data(), clip.size(), &path))
        return PIECE_DROPPED;
    if (pPath)
        *pPath = path;
    return CLIP_DONE;
}
