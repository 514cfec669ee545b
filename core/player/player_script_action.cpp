/*
 * Turns one server script message into what the player sees, such as a question, speech pages,
 * news or a list, and sends the answer back. OnScriptAction checks the header, copies the text
 * into a bounded buffer, splits it at '|' and passes finished records to CoreDataChanged. Texts
 * may come as numbers, which g_GetStringRes looks up, and OnReplaceText fills in names. The bWait
 * flag is kept in globals that OnSelectFromUI tests before it sends. A question also drives the
 * town service through TownHandOver before the UI hears of it.
 */
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/code_page.h"
#include "base/encode_text.h"
#include "base/sprintf.h"
#include "core/npc/npc.h"
#include "core/player/msg_bytes.h"
#include "core/player/player.h"
#include "core/player/script_action.h"
#include "core/player/text_item.h"
#include "core/world/auto_play.h"
#include "core/world/client_callback.h"
#include "core/world/core_init.h"
#include "core/world/net_client.h"
#include "core/world/sound.h"
#include "core/world/sub_world.h"

using namespace msgbytes;

// Holds bWait of the latest question; while it is 0, OnSelectFromUI drops answers of kind 0.
// g_bUISpeakActiveWithServer does the same for speech pages and kind 2.
int g_bUISelIntelActiveWithServer = 0;
int g_bUISelLastSelCount = 0;
int g_bUISpeakActiveWithServer = 0;

namespace {

constexpr auto kLady = g_MakeTcvn("Cô nương");
constexpr auto kYoungHero = g_MakeTcvn("Thiếu hiệp");
// TownAdvance compares this text, the next one and kLeave byte for byte with the received question
// and answers, so one changed character stops steps 37 and 39 from advancing.
constexpr auto kTeleportQuestion = g_MakeTcvn("Thần hành phù, đi đến nơi ngươi muốn");
constexpr auto kChooseQuestion = g_MakeTcvn("Hãy lựa chọn nơi cần đến");
constexpr auto kLeave = g_MakeTcvn("Rời khỏi");

enum {
    ACTION_QUESTION = 0,
    ACTION_SPEECH = 2,
    ACTION_NEWS = 3,
    ACTION_NEWS2 = 4,
    ACTION_MUSIC = 5,
    ACTION_TONG_CREATE = 6,
    ACTION_LIST = 7,
    ACTION_PROGRESS = 8,
    ACTION_STRING_BOX = 10,
    ACTION_EXCHANGE = 11,
};

enum {
    TRACE_QUESTION = 7,
    TRACE_HANDOVER = 8,
    TRACE_ADVANCE = 10,
    TRACE_ANSWER = 12,
    QUEST_STRING_TOWN = 10195,
};

// Copies [pFrom, pFrom + n) with at most nOut - 1 bytes and terminates.
void CopyPiece(char *pOut, int nOut, const char *pFrom, size_t n) {
    // nOut must be at least 1: with 0 the subtraction gives -1, which as size_t would lift the
    // limit.
    size_t nMax = static_cast<size_t>(nOut - 1);
    if (n > nMax)
        n = nMax;
    std::memcpy(pOut, pFrom, n);
    pOut[n] = 0;
}

// The waiting step of the town service mapped back to its talking step; -1 for others.
int TalkingStep(int s) {
    static const int kWait[][2] = {{4, 3},   {11, 10}, {14, 13}, {22, 21}, {25, 24},
                                   {30, 29}, {36, 35}, {38, 37}, {40, 39}};
    for (auto &w : kWait)
        if (w[0] == s)
            return w[1];
    return -1;
}

// Step 13 and 24 questions of the town maps: {map, step 13 number, step 24 number}.
const int kTownQuestions[][3] = {{1, 11432, 11433},  {11, 12630, 12634},  {37, 14815, 14816}, {78, 15289, 15299},
                                 {80, 10948, 15469}, {162, 13911, 13927}, {176, 10855, 10857}};

// Number of answers the step 39 question must have at this level. It does not simply grow: level
// 29 gives 5, level 45 gives 10, level 65 gives 8 and level 70 gives 12.
int AnswersByLevel(int nLevel) {
    if (nLevel < 20)
        return 6;
    if (nLevel < 30)
        return 5;
    if (nLevel < 40)
        return 6;
    if (nLevel < 50)
        return 10;
    if (nLevel < 60)
        return 11;
    if (nLevel < 70)
        return 8;
    return 12;
}

KNpc *NpcOf(int nIndex) {
    return Npc && nIndex > 0 && nIndex < MAX_NPC ? &Npc[nIndex] : nullptr;
}

} // namespace

// Linear search from row 2, where the first match wins. A number that is not found leaves an empty
// string in the buffer.
void g_GetStringRes(int nNumber, char *pBuffer, int nSize) {
    if (!pBuffer || nSize <= 0)
        return;
    pBuffer[0] = 0;
    char szKey[16];
    t_snprintf(szKey, sizeof(szKey), "%d", nNumber);
    KTabFile &tab = g_StringResourseTabFile;
    char szCell[32];
    for (int row = 2; row <= tab.GetHeight(); ++row) {
        szCell[0] = 0;
        tab.GetString(row, 1, "", szCell, sizeof(szCell));
        // The whole cell: "101" must not find a row "10195".
        if (std::strcmp(szCell, szKey) == 0) {
            tab.GetString(row, "STRING", "", pBuffer, nSize);
            pBuffer[nSize - 1] = 0;
            return;
        }
    }
}

// Replaces the placeholders in place within nSize. Without a talk NPC the npc placeholder stays in
// the text; without the player's own NPC the player name becomes empty and the sex wording is
// kYoungHero.
void KPlayer::OnReplaceText(char *pText, int nSize) {
    if (!pText || nSize <= 0)
        return;
    if (KNpc *talk = NpcOf(m_nTalkNpc)) {
        char szName[32];
        CopyPiece(szName, sizeof(szName), talk->m_Name, strnlen(talk->m_Name, sizeof(talk->m_Name)));
        TReplaceText(pText, "<npc>", szName, nSize);
    }
    KNpc *me = NpcOf(m_nIndex);
    char szName[32] = {};
    if (me)
        CopyPiece(szName, sizeof(szName), me->m_Name, strnlen(me->m_Name, sizeof(me->m_Name)));
    TReplaceText(pText, "<player>", szName, nSize);
    TReplaceText(pText, "<sex>", me && me->m_Female ? kLady.c_str() : kYoungHero.c_str(), nSize);
}

void KPlayer::SendTextCmdToServer(int nKind, const char *pText) {
    if (!pText)
        return;
    uint8_t msg[C2S_TEXT_CMD_SIZE] = {};
    msg[0] = C2S_TEXT_CMD;
    msg[1] = static_cast<uint8_t>(nKind);
    // At most 31 bytes of the text go in behind the two leading bytes; the rest of the zeroed
    // message stays 0.
    std::memcpy(msg + 2, pText, strnlen(pText, 31));
    g_pNetClient->SendPackToServer(msg, sizeof(msg));
}

void KPlayer::OnSelectFromUI(PLAYER_SELECTUI_COMMAND *pSelect, int nKind) {
    if (!pSelect)
        return;
    // An answer is sent only when the server waits for one: kind 0 needs the question flag, kind 2
    // the speech flag, and other kinds are refused.
    if (nKind == 0 ? !g_bUISelIntelActiveWithServer : nKind == 2 ? !g_bUISpeakActiveWithServer : true)
        return;
    pSelect->ProtocolType = C2S_SELECT_FROM_UI;
    uint8_t msg[C2S_SELECT_FROM_UI_SIZE];
    msg[0] = pSelect->ProtocolType;
    PutU32(msg, 1, static_cast<uint32_t>(pSelect->nSelectIndex));
    PutU32(msg, 5, static_cast<uint32_t>(pSelect->nSelectUi));
    const bool bSent = g_pNetClient->SendPackToServer(msg, sizeof(msg));
    if (nKind == 0 && pSelect->nSelectUi == 1)
        g_pAutoPlay->AutoTownTraceEvent(TRACE_ANSWER, pSelect->nSelectIndex, 1, bSent ? 1 : 0);
}

namespace {

// The next town-service step a question allows from talking step g, 0 for none.
int TownAdvance(KPlayer &me, int g, int u, const KUiQuestionAndAnswer &q) {
    KNpc *npc = NpcOf(me.m_nIndex);
    KPlayerAI &ai = me.m_cAI;
    if (!npc || (ai.m_bManualWalk && npc->m_Doing >= 2) || npc->m_FightMode || !SubWorld || npc->m_SubWorldIndex < 0)
        return 0;
    if (ai.m_nQuestRoute == 0 && g_pAutoPlay->GetQuestOutDoor() == 0)
        return 0;
    const int n = q.AnswerCount;
    // A talking step advances only when the question is the one expected there. The answer count
    // is compared before an answer is read by position, which keeps the index inside the record.
    switch (g) {
    case 3:
    case 10:
    case 21:
    case 29:
    case 35:
        return u == QUEST_STRING_TOWN && n == 10 ? g + 1 : 0;
    case 13:
    case 24:
        // The row is picked by the map of SubWorld[0]. On map 11, step 13 with question 12630 and
        // 2 answers gives 14; step 24 needs 12634 and 4 answers and gives 25.
        for (auto &t : kTownQuestions)
            if (t[0] == SubWorld[0].m_SubWorldID)
                return (g == 13 ? n == 2 && u == t[1] : n == 4 && u == t[2]) ? g + 1 : 0;
        return 0;
    case 37:
        return u == 0 && n == 8 && std::strcmp(q.Question, kTeleportQuestion.c_str()) == 0 &&
                       std::strcmp(q.Answer[0].AnswerText, kLeave.c_str()) == 0
                   ? 38
                   : 0;
    case 39: {
        // At level 45 h is 10, so the question needs 10 answers and kLeave as Answer[9]. Below
        // level 10 the step is refused although AnswersByLevel returns 6.
        const int h = AnswersByLevel(npc->m_Level);
        return u == 0 && npc->m_Level >= 10 && std::strcmp(q.Question, kChooseQuestion.c_str()) == 0 && n == h &&
                       std::strcmp(q.Answer[h - 1].AnswerText, kLeave.c_str()) == 0
                   ? 40
                   : 0;
    }
    default:
        return 0;
    }
}

// Moves the town service on when a question arrives. A waiting step is first mapped to its talking
// step, so a repeated question is accepted again: at step 11, g is 10, and question 10195 with 10
// answers gives 11 with the timer restarted. A question that does not fit sends step 11 back to
// 10; a step that is not a waiting one stays.
void TownHandOver(KPlayer &me, int bWait, int u, const KUiQuestionAndAnswer &q) {
    KPlayerAI &ai = me.m_cAI;
    const int s = ai.m_btTownStep;
    const int nTalk = TalkingStep(s);
    const int g = nTalk >= 0 ? nTalk : s;
    const int n = q.AnswerCount;
    const bool bReady = bWait && ai.m_bActive && ai.m_nNpcIndex > 0;
    const int f = bReady ? TownAdvance(me, g, u, q) : 0;
    if (f) {
        ai.m_btTownStep = static_cast<uint8_t>(f);
        ai.m_nTownStepTimer = 0;
        g_pAutoPlay->AutoTownTraceEvent(TRACE_ADVANCE, u, n, f);
        g_pAutoPlay->AutoTownTraceEvent(TRACE_HANDOVER, u, n, 1);
        return;
    }
    if (s != g) {
        ai.m_btTownStep = static_cast<uint8_t>(g);
        ai.m_nTownStepTimer = 0;
    }
    g_pAutoPlay->AutoTownTraceEvent(TRACE_HANDOVER, u, n, 0);
}

// Releases the question record, which comes from calloc and so must go back through free, not
// delete.
struct KFreeDeleter {
    void operator()(void *p) const { std::free(p); }
};

// The text of a string number read from the first 4 bytes of a field; empty for a shorter field.
void StringOfField(const char *pField, int nField, char *pOut, int nOut, int *pNumber) {
    pOut[0] = 0;
    if (nField < 4)
        return;
    const int n = I32(reinterpret_cast<const uint8_t *>(pField), 0);
    if (pNumber)
        *pNumber = n;
    g_GetStringRes(n, pOut, nOut);
}

} // namespace

void KPlayer::OnScriptAction(const uint8_t *pMsg, int nLen) {
    if (!pMsg || nLen < SCRIPT_ACTION_HEADER)
        return;
    // The length field holds the total minus 1. nTotal may be shorter than nLen, and the text
    // check uses nTotal so that bytes behind the message are not taken for text.
    const int nTotal = U16(pMsg, 1) + 1;
    if (nTotal < SCRIPT_ACTION_HEADER || nTotal > nLen)
        return;
    const int nKind = pMsg[3];
    if (nKind > ACTION_EXCHANGE)
        return;
    const int nCount = pMsg[4], bRes = pMsg[5], bWait = pMsg[6];
    const int nParam = I32(pMsg, 7), nParam2 = I32(pMsg, 11);
    const int nTextLen = I32(pMsg, 19);
    // The text must fit behind the header. An empty text drops the message whatever its kind, also
    // for kinds that do not read it, such as ACTION_TONG_CREATE.
    if (nTextLen < 0 || nTextLen > nTotal - SCRIPT_ACTION_HEADER || nTextLen == 0)
        return;
    const uint8_t *pField = pMsg + SCRIPT_ACTION_HEADER;
    char szWork[SCRIPT_WORK_SIZE];
    // A longer text is cut here; nTextLen keeps the full length, so the news case can still find
    // its time at the end of pField.
    const int nWork = nTextLen < SCRIPT_WORK_SIZE - 1 ? nTextLen : SCRIPT_WORK_SIZE - 1;
    std::memcpy(szWork, pField, static_cast<size_t>(nWork));
    szWork[nWork] = 0;

    switch (nKind) {
    case ACTION_QUESTION: {
        const int nAnswers = nCount > 0 ? nCount : 1;
        // The struct already holds one answer, so only nAnswers - 1 more are added: 3 answers take
        // the struct plus 2. calloc zeroes it all, so unfilled answers are empty.
        const size_t nBytes = sizeof(KUiQuestionAndAnswer) + sizeof(KUiAnswer) * static_cast<size_t>(nAnswers - 1);
        std::unique_ptr<KUiQuestionAndAnswer, KFreeDeleter> pRec(
            static_cast<KUiQuestionAndAnswer *>(std::calloc(1, nBytes)));
        if (!pRec)
            return;
        KUiQuestionAndAnswer &q = *pRec;
        q.nParam = nParam;
        int u = 0;
        const char *pAnswers = nullptr;
        if (bRes) {
            int nNumber = 0;
            // The field holds a number in bytes 0..3, one skipped byte, then the answers from byte
            // 5. u keeps the number for the town service and stays 0 for a question sent as text.
            StringOfField(szWork, nWork, q.Question, sizeof(q.Question), &nNumber);
            if (nWork >= 4) {
                TEncodeText(q.Question, static_cast<int>(std::strlen(q.Question)));
                u = nTextLen > 3 ? nNumber : 0;
                // After the number, with its first character skipped.
                pAnswers = szWork + (nWork > 4 ? 5 : 4);
            }
        } else {
            const char *pBar = std::strchr(szWork, '|');
            CopyPiece(q.Question, sizeof(q.Question), szWork,
                      pBar ? static_cast<size_t>(pBar - szWork) : std::strlen(szWork));
            pAnswers = pBar ? pBar + 1 : nullptr;
        }
        OnReplaceText(q.Question, sizeof(q.Question));
        q.QuestionLen = static_cast<int>(std::strlen(q.Question));
        q.AnswerCount = 0;
        const char *p = pAnswers;
        // AnswerCount is written at the piece with no '|' after it: "A|B" with nCount 2 or 5 gives
        // 2. The limit i < nCount keeps the writes inside the allocation.
        for (int i = 0; p && i < nCount; ++i) {
            const char *pBar = std::strchr(p, '|');
            KUiAnswer &a = q.Answer[i];
            CopyPiece(a.AnswerText, sizeof(a.AnswerText), p, pBar ? static_cast<size_t>(pBar - p) : std::strlen(p));
            a.AnswerLen = static_cast<int>(std::strlen(a.AnswerText));
            if (!pBar) {
                q.AnswerCount = i + 1;
                break;
            }
            p = pBar + 1;
        }
        // The flags and the town step are set before CoreDataChanged, so code it calls already
        // sees them. The record is freed when this case ends, so its pointer is good only during
        // that call.
        g_bUISelIntelActiveWithServer = bWait;
        g_bUISelLastSelCount = q.AnswerCount;
        g_pAutoPlay->AutoTownTraceEvent(TRACE_QUESTION, u, q.AnswerCount, bWait);
        TownHandOver(*this, bWait, u, q);
        CoreDataChanged(CORE_NOTIFY_SCRIPT_QUESTION, reinterpret_cast<uintptr_t>(&q), 0);
        break;
    }
    case ACTION_SPEECH: {
        if (nCount == 0)
            break;
        std::unique_ptr<KUiInformationParam[]> pPages(new KUiInformationParam[static_cast<size_t>(nCount)]());
        const char *p = szWork;
        for (int i = 0; i < nCount; ++i) {
            const char *pBar = std::strchr(p, '|');
            const size_t nPiece = pBar ? static_cast<size_t>(pBar - p) : std::strlen(p);
            KUiInformationParam &page = pPages[static_cast<size_t>(i)];
            if (bRes) {
                char szNumber[16];
                CopyPiece(szNumber, sizeof(szNumber), p, nPiece);
                g_GetStringRes(std::atoi(szNumber), page.sInformation, sizeof(page.sInformation));
            } else {
                CopyPiece(page.sInformation, sizeof(page.sInformation), p, nPiece);
            }
            OnReplaceText(page.sInformation, sizeof(page.sInformation));
            page.nInforLen =
                static_cast<uint16_t>(TEncodeText(page.sInformation, static_cast<int>(std::strlen(page.sInformation))));
            if (!pBar || i == nCount - 1) {
                if (nParam == 1)
                    page.bNeedConfirmNewLine = 1;
                break;
            }
            p = pBar + 1;
        }
        g_bUISpeakActiveWithServer = bWait;
        CoreDataChanged(CORE_NOTIFY_SCRIPT_INFO, reinterpret_cast<uintptr_t>(pPages.get()), nCount);
        break;
    }
    case ACTION_NEWS:
    case ACTION_NEWS2: {
        const int nSub = nCount;
        // Subtype 2 ends in a 16-byte _SYSTEMTIME, subtype 1 in 4 bytes that give wSecond. For
        // subtype 2 with nTextLen 50 the text is the first 34 bytes and the time is bytes 34..49.
        const int nTail = nSub == 2 ? 16 : 4;
        if (nSub > 2 || nTextLen < nTail)
            break;
        const int nText = nSub == 0 ? nTextLen : nTextLen - nTail;
        KNewsMessage news = {};
        news.nType = nSub;
        if (bRes) {
            StringOfField(szWork, nText < nWork ? nText : nWork, news.sMsg, sizeof(news.sMsg), nullptr);
        } else {
            const int n = nText < nWork ? nText : nWork;
            CopyPiece(news.sMsg, sizeof(news.sMsg), szWork, strnlen(szWork, static_cast<size_t>(n)));
        }
        news.nMsgLen = TEncodeText(news.sMsg, static_cast<int>(std::strlen(news.sMsg)));
        _SYSTEMTIME time = {};
        const uint8_t *pTime = pField + nTextLen - nTail;
        if (nSub == 2)
            std::memcpy(&time, pTime, sizeof(time));
        else
            time.wSecond = static_cast<uint16_t>(U32(pTime, 0) & 0xFFFF);
        CoreDataChanged(nKind == ACTION_NEWS ? CORE_NOTIFY_NEWS_MESSAGE : CORE_NOTIFY_NEWS_MESSAGE2,
                        reinterpret_cast<uintptr_t>(&news), reinterpret_cast<intptr_t>(&time));
        break;
    }
    case ACTION_MUSIC:
        if (g_pSound) {
            g_pSound->stopMusic(false);
            g_PlayBackgroundMusic(szWork, true);
        }
        break;
    case ACTION_TONG_CREATE:
        m_cTong.OpenCreateInterface();
        break;
    case ACTION_LIST: {
        char szText[SCRIPT_WORK_SIZE];
        if (bRes)
            StringOfField(szWork, nWork, szText, sizeof(szText), nullptr);
        else
            CopyPiece(szText, sizeof(szText), szWork, std::strlen(szWork));
        char szTitle[SCRIPT_WORK_SIZE];
        const char *pBar = std::strchr(szText, '|');
        CopyPiece(szTitle, sizeof(szTitle), szText, pBar ? static_cast<size_t>(pBar - szText) : std::strlen(szText));
        OnReplaceText(szTitle, sizeof(szTitle));
        const char *p = pBar ? pBar + 1 : nullptr;
        // For "T|a|b" the title is T, and a and b go to g_cTextItem one at a time before a window
        // opens. nParam2 goes with each piece and then picks the window: 0 the chest, 1 the
        // currency shop.
        for (int i = 0; p && i < nCount; ++i) {
            const char *pNext = std::strchr(p, '|');
            char szPiece[512];
            CopyPiece(szPiece, sizeof(szPiece), p, pNext ? static_cast<size_t>(pNext - p) : std::strlen(p));
            g_cTextItem.GetData(nParam2, szPiece);
            p = pNext ? pNext + 1 : nullptr;
        }
        if (nParam2 == 0) {
            CoreDataChanged(CORE_NOTIFY_TREASURE_CHEST_OPEN, reinterpret_cast<uintptr_t>(szTitle), 0);
        } else if (nParam2 == 1 && szTitle[0]) {
            // The shop fields are reset before the notification, so values of an earlier shop are
            // gone when the window opens. The title serves as the currency, so an empty one opens
            // nothing.
            m_nBuySellShop = -1;
            m_nBuySellWord = -1;
            m_btPriceRate = 100;
            m_nBuySellWord2 = -1;
            m_nBuySellWords[0] = m_nBuySellWords[1] = 0;
            g_cTextItem.SetCurrency(szTitle, 32);
            CoreDataChanged(CORE_NOTIFY_CURRENCY_SHOP_OPEN, 0, 0);
        }
        break;
    }
    case ACTION_PROGRESS:
        // For this and the next two kinds the text passes unchanged; it lives on the stack and is
        // valid only until the call returns.
        CoreDataChanged(CORE_NOTIFY_PROGRESS_BAR_OPEN, reinterpret_cast<uintptr_t>(szWork), nParam);
        break;
    case ACTION_STRING_BOX:
        CoreDataChanged(CORE_NOTIFY_STRING_BOX_OPEN, reinterpret_cast<uintptr_t>(szWork), nParam);
        break;
    case ACTION_EXCHANGE:
        CoreDataChanged(CORE_NOTIFY_EXCHANGE_ITEM_OPEN, reinterpret_cast<uintptr_t>(szWork), nParam);
        break;
    default:
        break;
    }
}
