// The NPC dialogs' text work on any record: the question copy, the '#' test, the encoding, the
// picture tag with the NPC-type look-up, the answers and the speech filter. Nothing is read past
// a record, every copy is terminated within its buffer, and the records stay as they came.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/tab_file.h"
#include "core/player/script_action.h"
#include "ui/character/npc_dialog_text.h"

namespace {

// MAX_ANSWERS bounds the memory allocated for one input, and MAX_RECORDS is the number of speech
// records checked each time.
enum { MAX_ANSWERS = 8, MAX_RECORDS = 3 };

// Takes up to n bytes from the input, the rest zero.
void Take(const uint8_t *&p, size_t &left, void *pOut, size_t n) {
    // p and left move together by k, so the input is never overrun. Once it is used up, fields
    // come out all zero and memcpy is skipped, as p may be null for an empty input.
    const size_t k = left < n ? left : n;
    std::memset(pOut, 0, n);
    if (k)
        std::memcpy(pOut, p, k);
    p += k;
    left -= k;
}

// Searches only the buffer's own nSize bytes. abort is how a broken rule reaches the fuzzer as a
// crash.
void Terminated(const char *p, size_t nSize) {
    if (!std::memchr(p, 0, nSize))
        std::abort();
}

KTabFile &NpcTable() {
    static KTabFile s_Table;
    static bool s_bLoaded = false;
    if (!s_bLoaded) {
        // One row has an empty type, so a look-up can meet a filled and an empty cell. The table
        // is loaded once and kept between inputs.
        static const char kText[] = "Name\tNpcResType\na\tenemy001\nb\t\nc\tenemy003\n";
        s_Table.LoadFromBuffer(kText, sizeof kText - 1);
        s_bLoaded = true;
    }
    return s_Table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t *p = data;
    size_t left = size;
    // Byte 0 supplies the talk flag, bytes 1 to 4 the question length, 5 to 8 the answer count and
    // 9 the last choice, taken modulo 4. The integers start at odd offsets, hence memcpy.
    uint8_t head[10];
    Take(p, left, head, sizeof head);
    int32_t nQuestionLen = 0, nAnswerCount = 0;
    std::memcpy(&nQuestionLen, head + 1, 4);
    std::memcpy(&nAnswerCount, head + 5, 4);
    const int nAllocated = nAnswerCount < 1 ? 1 : nAnswerCount > MAX_ANSWERS ? MAX_ANSWERS : nAnswerCount;

    // The struct already holds one answer, so a count of 3 adds two more. The block is exactly
    // that large, which lets AddressSanitizer catch a read past the last answer.
    std::vector<unsigned char> question(sizeof(KUiQuestionAndAnswer) + (nAllocated - 1) * sizeof(KUiAnswer));
    auto *q = reinterpret_cast<KUiQuestionAndAnswer *>(question.data());
    // Question and answers without terminators: the bytes fill their fields.
    Take(p, left, q->Question, sizeof q->Question);
    // The length goes in unchecked, negative or huge. The count is capped only from above, so zero
    // and negative counts still reach the code.
    q->QuestionLen = nQuestionLen;
    q->AnswerCount = nAnswerCount > MAX_ANSWERS ? MAX_ANSWERS : nAnswerCount;
    for (int i = 0; i < nAllocated; ++i) {
        Take(p, left, q->Answer[i].AnswerText, sizeof q->Answer[i].AnswerText);
        q->Answer[i].AnswerLen = static_cast<int>(sizeof q->Answer[i].AnswerText);
    }
    KUiInformationParam records[MAX_RECORDS];
    for (KUiInformationParam &r : records) {
        uint8_t len[2];
        Take(p, left, len, sizeof len);
        Take(p, left, r.sInformation, sizeof r.sInformation);
        // Any length from 0 to 65535 can result, well beyond what the text field may hold.
        r.nInforLen = static_cast<uint16_t>(len[0] | (len[1] << 8));
        r.bNeedConfirmNewLine = len[0] & 1;
    }
    const std::vector<unsigned char> questionBefore = question;
    std::vector<unsigned char> recordsBefore(sizeof records);
    std::memcpy(recordsBefore.data(), records, sizeof records);

    char text[npc_dialog_text::QUESTION_SIZE];
    bool bRich = false;
    const int n = npc_dialog_text::PrepareQuestion(q, text, &bRich);
    // The returned length must leave room for the terminator, so it has to be strictly below the
    // buffer size.
    if (n < 0 || n >= npc_dialog_text::QUESTION_SIZE || text[n] != 0)
        std::abort();
    const bool bTalk = (head[0] & 1) != 0;
    const npc_dialog_text::Picture pic =
        npc_dialog_text::ParsePicture(text, static_cast<size_t>(n), bTalk, head[9] % 4, &NpcTable());
    Terminated(pic.szPath, sizeof pic.szPath);
    Terminated(pic.szNpcType, sizeof pic.szNpcType);
    // Equality is allowed: the question may start right at the terminator, with no text left after
    // the tag.
    if (pic.nQuestionStart > static_cast<size_t>(n))
        std::abort();

    const int nAnswers = npc_dialog_text::AnswerCount(q);
    if (nAnswers < 0 || nAnswers > nAllocated)
        std::abort();
    for (int i = 0; i < nAnswers; ++i) {
        char answer[npc_dialog_text::ANSWER_TEXT_SIZE];
        npc_dialog_text::AnswerText(q, i, answer);
        Terminated(answer, sizeof answer);
    }
    for (const KUiInformationParam &r : records) {
        char speech[npc_dialog_text::SPEECH_SIZE];
        const int m = npc_dialog_text::PrepareSpeech(&r, speech);
        if (m < 0 || m >= npc_dialog_text::SPEECH_SIZE || speech[m] != 0)
            std::abort();
    }
    if (question != questionBefore || std::memcmp(recordsBefore.data(), records, sizeof records) != 0)
        std::abort();
    return 0;
}
