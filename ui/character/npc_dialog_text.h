#pragma once

#include <cstddef>

struct KUiQuestionAndAnswer;
struct KUiInformationParam;
class KITabFile;

// The text work of the NPC dialogs, apart from the engine so that it can be checked on its own.
// Every function reads the core's records within their fields and writes only its own buffers.
namespace npc_dialog_text {

enum {
    QUESTION_SIZE = 2048,
    ANSWER_TEXT_SIZE = 256,
    SPEECH_SIZE = 512,
    PICTURE_PATH_SIZE = 128, // 127 bytes and the terminator
    NPC_TYPE_SIZE = 32,      // 31 bytes and the terminator
};

constexpr const char *kTargetNpc = "<targetnpc>";

// The question, copied: at most QuestionLen bytes, up to the first zero, at most 2,047. A leading
// '#' is dropped and asks for the rich form; then the text is encoded and cut at the encoded
// length. Returns the length.
int PrepareQuestion(const KUiQuestionAndAnswer *pRecord, char (&out)[QUESTION_SIZE], bool *pRich);

// The answers the core allocated: a negative count is 0.
int AnswerCount(const KUiQuestionAndAnswer *pRecord);
// Answer i's text within its 256 bytes, terminated.
void AnswerText(const KUiQuestionAndAnswer *pRecord, int i, char (&out)[ANSWER_TEXT_SIZE]);

// A leading "[img=NAME]": the sprite path (NAME holding ".spr") or the NPC type of the picture.
struct Picture {
    bool bTag = false;     // a complete tag of acceptable length stands at the start
    bool bNpcType = false; // the type was used (the path comes from its standing action)
    char szPath[PICTURE_PATH_SIZE] = {};
    char szNpcType[NPC_TYPE_SIZE] = {};
    size_t nQuestionStart = 0; // where the question proper starts in the text
};
// With a dialog NPC, "<targetnpc>" is the "NpcResType" of its template's row in the NPC table
// (null: empty). A name too long for its buffer is refused.
Picture ParsePicture(const char *pText, size_t nLen, bool bTalkNpc, int nTalkNpcTemplate, KITabFile *pNpcTable);

// A speech record's text copied (its length read as a signed 16-bit number, bounded to 0..511 and
// the first zero) with its line breaks, colours, borders and inline pictures removed. Returns the
// length.
int PrepareSpeech(const KUiInformationParam *pRecord, char (&out)[SPEECH_SIZE]);

} // namespace npc_dialog_text
