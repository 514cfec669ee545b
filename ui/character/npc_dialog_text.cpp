/*
 * Turns the core's question and speech records into bounded, terminated text for the dialogs,
 * keeping no state between calls. A length given by a record is cut to the buffer and to the first
 * zero before its bytes are copied. ParsePicture is meant for the text PrepareQuestion wrote and
 * splits off a leading picture tag, while PrepareSpeech strips control units out of its copy.
 */
#include "ui/character/npc_dialog_text.h"

#include <cstdint>
#include <cstring>

#include "base/encode_text.h"
#include "base/tab_file.h"
#include "core/player/script_action.h"

namespace npc_dialog_text {

namespace {

constexpr char kTagOpen[] = "[img=";
constexpr size_t kTagOpenLen = sizeof(kTagOpen) - 1;
// A unit kind after the inline picture that a speech drops as well.
constexpr unsigned char kEncodedUnitAfterPicture = 0x07;

size_t BoundedLen(const char *p, size_t nMax) {
    const void *z = std::memchr(p, 0, nMax);
    return z ? static_cast<size_t>(static_cast<const char *>(z) - p) : nMax;
}

bool Contains(const char *p, size_t n, const char *pWord) {
    const size_t w = std::strlen(pWord);
    // The sum is compared instead of n - w, which would wrap for a word longer than the text: with
    // n 3 and w 4 the loop does not run.
    for (size_t i = 0; i + w <= n; ++i)
        if (std::memcmp(p + i, pWord, w) == 0)
            return true;
    return false;
}

} // namespace

int PrepareQuestion(const KUiQuestionAndAnswer *pRecord, char (&out)[QUESTION_SIZE], bool *pRich) {
    out[0] = 0;
    if (pRich)
        *pRich = false;
    if (!pRecord || pRecord->QuestionLen <= 0)
        return 0;
    size_t n = static_cast<size_t>(pRecord->QuestionLen);
    if (n > QUESTION_SIZE - 1)
        n = QUESTION_SIZE - 1;
    n = BoundedLen(pRecord->Question, n);
    size_t from = 0;
    if (n > 0 && pRecord->Question[0] == '#') {
        from = 1;
        if (pRich)
            *pRich = true;
    }
    const size_t len = n - from;
    std::memcpy(out, pRecord->Question + from, len);
    out[len] = 0;
    // The encoder works in place, and its result is held to 0..len so that the terminator stays
    // within the copied text.
    int nEncoded = TEncodeText(out, static_cast<int>(len));
    if (nEncoded < 0)
        nEncoded = 0;
    if (nEncoded > static_cast<int>(len))
        nEncoded = static_cast<int>(len);
    out[nEncoded] = 0;
    return nEncoded;
}

int AnswerCount(const KUiQuestionAndAnswer *pRecord) {
    return (pRecord && pRecord->AnswerCount > 0) ? pRecord->AnswerCount : 0;
}

void AnswerText(const KUiQuestionAndAnswer *pRecord, int i, char (&out)[ANSWER_TEXT_SIZE]) {
    out[0] = 0;
    if (!pRecord || i < 0 || i >= AnswerCount(pRecord))
        return;
    const char *p = pRecord->Answer[i].AnswerText;
    const size_t n = BoundedLen(p, ANSWER_TEXT_SIZE - 1);
    std::memcpy(out, p, n);
    out[n] = 0;
}

Picture ParsePicture(const char *pText, size_t nLen, bool bTalkNpc, int nTalkNpcTemplate, KITabFile *pNpcTable) {
    Picture r;
    if (!pText)
        return r;
    nLen = BoundedLen(pText, nLen);
    if (nLen < kTagOpenLen || std::memcmp(pText, kTagOpen, kTagOpenLen) != 0)
        return r;
    const char *pName = pText + kTagOpenLen;
    const void *pClose = std::memchr(pName, ']', nLen - kTagOpenLen);
    if (!pClose)
        return r;
    // For "[img=a.spr]Hi" nName is 5, so the question starts at 5 + 5 + 1 = 11, the 'H'.
    const size_t nName = static_cast<size_t>(static_cast<const char *>(pClose) - pName);
    // A tag whose name does not fit is no picture; the text after it is still the question.
    r.nQuestionStart = kTagOpenLen + nName + 1;
    if (Contains(pName, nName, ".spr")) {
        if (nName >= PICTURE_PATH_SIZE)
            return r;
        std::memcpy(r.szPath, pName, nName);
        r.szPath[nName] = 0;
        r.bTag = true;
        return r;
    }
    // Without a dialog NPC the placeholder falls to the else branch and is taken literally as a
    // type name.
    const bool bTarget = nName == std::strlen(kTargetNpc) && std::memcmp(pName, kTargetNpc, nName) == 0;
    if (bTarget && bTalkNpc) {
        if (pNpcTable)
            pNpcTable->GetString(nTalkNpcTemplate + 2, "NpcResType", "", r.szNpcType, NPC_TYPE_SIZE);
        // Ends the type whatever length the table held. With no table it stays empty, yet the tag
        // still counts as an NPC picture.
        r.szNpcType[NPC_TYPE_SIZE - 1] = 0;
    } else {
        if (nName >= NPC_TYPE_SIZE)
            return r;
        std::memcpy(r.szNpcType, pName, nName);
        r.szNpcType[nName] = 0;
    }
    r.bTag = true;
    r.bNpcType = true;
    return r;
}

int PrepareSpeech(const KUiInformationParam *pRecord, char (&out)[SPEECH_SIZE]) {
    out[0] = 0;
    if (!pRecord)
        return 0;
    // A length of 65535 reads as -1 here and becomes 0, which gives an empty speech.
    int n = static_cast<int16_t>(pRecord->nInforLen);
    if (n < 0)
        n = 0;
    if (n > SPEECH_SIZE - 1)
        n = SPEECH_SIZE - 1;
    n = static_cast<int>(BoundedLen(pRecord->sInformation, static_cast<size_t>(n)));
    std::memcpy(out, pRecord->sInformation, static_cast<size_t>(n));
    out[n] = 0;
    static const unsigned char kKinds[] = {ENCODE_TEXT_ENTER,       ENCODE_TEXT_COLOR,      ENCODE_TEXT_COLOR_END,
                                           ENCODE_TEXT_BORDER,      ENCODE_TEXT_BORDER_END, ENCODE_TEXT_PIC,
                                           kEncodedUnitAfterPicture};
    // Each pass removes one kind in place and hands its length to the next. A result outside 0..n
    // is ignored, so n never grows.
    for (unsigned char k : kKinds) {
        const int m = TClearSpecialCtrlInEncodedText(out, n, k);
        if (m >= 0 && m <= n)
            n = m;
    }
    out[n] = 0;
    return n;
}

} // namespace npc_dialog_text
