/*
 * Turns a numbered notice from the server into a system message for the interface. The handler
 * decodes the number and the bytes after it, picks a row of a fixed table, and lets that row's
 * reading kind and effect decide what fills the template and which further notifications go out.
 * The wording is converted from UTF-8 to TCVN3 once per text and leaves through CoreDataChanged.
 * Team texts read the flag in the player's team part and the names in g_Team[0], so they depend on
 * the team state at the moment the notice arrives.
 */
#include <cstring>
#include <string>

#include "base/code_page.h"
#include "base/sprintf.h"
#include "base/str_base.h"
#include "core/npc/npc.h"
#include "core/npc/npc_set.h"
#include "core/player/player.h"
#include "core/player/team.h"
#include "core/world/auto_play.h"
#include "core/world/client_callback.h"
#include "core/player/tong_records.h"
#include "net/protocol_process.h"

namespace {

// Both limits leave room for a terminator: a name of 31 characters needs 32 bytes, and a text of
// 127 exactly fills the 128 bytes of szArg.
enum { SHOW_MSG_FIRST = 1, SHOW_MSG_LAST = 101, NAME_LIMIT = 31, TEXT_LIMIT = 127 };
// The length field counts from offset 1, so its own two bytes and the two of the number make 4;
// the type byte at offset 0 is not counted.
constexpr int kShowMsgMinLength = 4;
// Type at 0, length at 1 and 2, number at 3 and 4 come before the arguments.
constexpr int kArgumentsAt = 5;

// What a row reads from the argument area.
enum Reads { R_NONE, R_NAME, R_PARAM, R_TEXT };

// What a row does beyond showing its text.
enum Effect {
    // Has no case in the handler's switch: the default path fills the first text with the number
    // or the decoded string.
    E_NONE,
    E_OWN_NAME,       // the second text, 3/1/1/0, when the name is the own one
    E_TEAM_DISMISSED, // in a team: captain the first text, member the second with the captain's name
    E_TEAM_LEFT,      // in a team: own id the first text (captain's name), a member id the second
    E_CAPTAIN_NAME,   // with the captain's name
    E_MEMBER_ONLY,    // only for a member id: both texts
    E_TRADE_PARTNER,  // with the trade partner's name
    E_NPC_NAME,       // with the name of the NPC whose server id is the parameter, when in view
    // The handler returns before it decodes a string, though automatic play has been told the
    // number by then.
    E_IGNORED,
    E_TONG_EXPELLED, // then the guild result (own name, kind 0) and the channels
    E_CHANNELS,      // then the channels
    E_TONG_MASTER,   // then the guild result (master's name, kind 2)
    E_TRACE_FIRST,   // the automatic town trip's trace before the text
    E_MARKET_GOODS,  // then the market goods
};

// eReads says how the argument bytes are decoded, eEffect who supplies the value shown, and both
// must agree with the placeholder in the text. A %d is served by ShowRowNumber alone, which is
// reached by an R_PARAM row with E_NONE; the other paths pass a string, so a %d there would
// misread its argument.
struct ShowMsgRow {
    int nNumber;
    Reads eReads;
    const char *pText;  // UTF-8 wording; TCVN3 when shown
    const char *pText2; // the second text of the rows that have one
    uint8_t eType, byConfirmType, byPriority;
    Effect eEffect;
};

// A row is found by position, number minus one, so the rows must stay in order without gaps.
// Leaving one out would shift the later ones and end the table with a zeroed row whose text
// pointers are null.
const ShowMsgRow kRows[SHOW_MSG_LAST] = {
    {1, R_NONE, "Bạn đã đạt giới hạn cấp không thể nhận kinh nghiệm", "", 0, 0, 0, E_NONE},
    {2, R_NAME, "%s bị khai trừ khỏi nhóm", "Bạn bị khai trừ khỏi nhóm", 0, 0, 0, E_OWN_NAME},
    {3, R_NONE, "Bạn đã giải tán nhóm của mình", "%s giải tán nhóm!", 3, 1, 1, E_TEAM_DISMISSED},
    {4, R_PARAM, "Bạn đã rời khỏi nhóm của %s", "%s rời khỏi nhóm", 0, 0, 0, E_TEAM_LEFT},
    {5, R_NAME, "Người chơi %s từ chối lời gia nhập tổ đội của nhóm bạn", "", 0, 0, 0, E_NONE},
    {6, R_NONE, "Nhóm mà bạn vừa tương tác không tồn tại", "", 0, 0, 0, E_NONE},
    {7, R_NONE, "Nhóm mà bạn vừa đồng ý gia nhập đã đủ thành viên", "", 0, 0, 0, E_NONE},
    {8, R_NONE, "Bạn đã tham gia nhóm của %s", "", 3, 10, 3, E_CAPTAIN_NAME},
    {9, R_NONE, "Bạn không thể tham gia nhóm của người chơi mới", "", 0, 0, 3, E_NONE},
    {10, R_PARAM, "Đảm nhận nhóm trưởng thất bại!", "Không thể giao chức vụ đội trưởng cho người mới chơi", 0, 0, 0,
     E_MEMBER_ONLY},
    {11, R_NONE, "Bạn không thể lấy vật phẩm của người khác", "", 0, 0, 0, E_NONE},
    {12, R_NONE, "Vật phẩm quá xa không thể lấy", "", 0, 0, 0, E_NONE},
    {13, R_PARAM, "Bạn bị mất %d lượng bạc", "", 0, 0, 0, E_NONE},
    {14, R_NONE, "Khoảng trống trong túi của Bạn không đủ!", "", 1, 1, 1, E_NONE},
    {15, R_NONE, "%s khoảng trống trong túi không đủ!", "", 0, 0, 0, E_TRADE_PARTNER},
    {16, R_NONE, "Tiền của Bạn vượt quá giới hạn!", "", 1, 1, 1, E_NONE},
    {17, R_NONE, "Tiền của %s vượt quá giới hạn!", "", 0, 0, 0, E_TRADE_PARTNER},
    {18, R_PARAM, "%s cự tuyệt giao dịch với Bạn!", "", 0, 0, 0, E_NPC_NAME},
    {19, R_TEXT, "Bạn nhận được %s", "", 0, 0, 0, E_NONE},
    {20, R_NONE, "Bạn không thể lấy tiền của người khác", "", 0, 0, 0, E_NONE},
    {21, R_NONE, "Bạn hiện giờ không thể lập nhóm!", "", 0, 0, 0, E_NONE},
    {22, R_NONE, "Nhóm mà bạn xin phép gia nhập đã đủ thành viên", "", 0, 0, 0, E_NONE},
    {23, R_NONE, "Nhóm mà bạn xin phép gia nhập không cùng phe với bạn", "", 0, 0, 0, E_NONE},
    {24, R_NONE, "Nhóm của bạn hiện tại đã đủ số lượng", "", 0, 0, 0, E_NONE},
    {25, R_NONE, "Đối phương hiện giờ không cùng phe với bạn!", "", 0, 0, 0, E_NONE},
    {26, R_NONE, "Đối phương hiện giờ không thể lập nhóm!", "", 0, 0, 0, E_NONE},
    {27, R_NAME, "Bạn gửi đến %s lời mời gia nhập tổ đội", "", 0, 0, 0, E_NONE},
    {28, R_NONE, "", "", 0, 0, 0, E_IGNORED},
    {29, R_PARAM, "Hiện giờ PK của bạn >= %d, trước khi PK xin hãy hủy bỏ trạng thái khóa bảo hiểm", "", 0, 0, 0,
     E_NONE},
    {30, R_NONE, "Trạng thái PK này chưa mở", "", 0, 0, 0, E_NONE},
    {31, R_NONE, "Bạn hiện giờ đang ở trong trạng thái phi chiến đấu!", "", 0, 0, 0, E_NONE},
    {32, R_NONE, "Người mới không thể giết thù!", "", 0, 0, 0, E_NONE},
    {33, R_NONE, "Bạn đang cùng với người khác trao đổi ý kiến!", "", 0, 0, 0, E_NONE},
    {34, R_NONE, "Bạn đang cùng với người khác giết thù!", "", 0, 0, 0, E_NONE},
    {35, R_NONE, "Bạn không thể giết người mới!", "", 0, 0, 0, E_NONE},
    {36, R_NONE, "Đối phương đang ở trong trạng thái phi chiến đấu!", "", 0, 0, 0, E_NONE},
    {37, R_NONE, "Đối phương đang cùng với người khác giết thù!", "", 0, 0, 0, E_NONE},
    {38, R_NONE, "Bạn hiện giờ không thể cừu sát!", "", 0, 0, 0, E_NONE},
    {39, R_NONE, "Người này đang trong trạng thái đóng cừu sát", "", 0, 0, 0, E_NONE},
    {40, R_NONE, "Đổi trạng thái PK cần phải đợi 1 phút", "", 0, 0, 0, E_NONE},
    {41, R_NONE, "Trạng thái đặc biệt không thể chuyển kiểu chiến đấu", "", 0, 0, 0, E_NONE},
    {42, R_NONE, "Chế đội PK nhóm không thể tự ý chuyển trạng thái chiến đấu", "", 0, 0, 0, E_NONE},
    {43, R_NONE, "Điểm PK của bạn quá nhiều, không thể hạ thủ được!", "", 0, 0, 0, E_NONE},
    {44, R_NONE, "Điểm kinh nghiệm âm của bạn quá nhiều, không thể hạ thủ được!", "", 0, 0, 0, E_NONE},
    {45, R_NONE, "Bạn chưa gia nhập Bang không thể chuyển trạng thái bang chiến!", "", 0, 0, 0, E_NONE},
    {46, R_NONE, "Bạn đã bị trọng thương(3)", "", 2, 3, 0, E_NONE},
    {47, R_NONE, "Bạn đã bị trọng thương, có muốn dùng Thế Thân phù hồi sinh?(15)", "", 2, 4, 0, E_NONE},
    {48, R_TEXT, "Bạn đã bị mất %s", "", 0, 0, 0, E_NONE},
    {49, R_NAME, "Người chơi %s từ chối lời mời gia nhập bang hội", "", 0, 0, 0, E_NONE},
    {50, R_NONE, "Bạn bị trục xuất ra khỏi bang", "", 0, 0, 0, E_TONG_EXPELLED},
    {51, R_NONE, "Bạn đã rời khỏi bang hội thành công, phải qua thời gian ước thúc mới có thể gia nhập bang hội", "", 0,
     0, 0, E_CHANNELS},
    {52, R_NONE, "Rời khỏi bang hội thất bại", "", 0, 0, 0, E_NONE},
    {53, R_NONE, "Bạn không có đủ ngân lượng không thể tự ý rời khỏi", "", 0, 0, 0, E_NONE},
    {54, R_NONE, "Bạn bây giờ đảm nhận chức vị Bang chủ", "", 0, 0, 0, E_TONG_MASTER},
    {55, R_NONE, "Bây giờ bạn trở thành thành viên bình thường", "", 0, 0, 0, E_TONG_MASTER},
    {56, R_NAME, "Người chơi %s không đủ điều kiện gia nhập bang hội", "", 0, 0, 0, E_NONE},
    {57, R_NONE, "Thành viên bang hội không thể gia nhập bang hội khác", "", 0, 0, 0, E_NONE},
    {58, R_NONE, "Bạn phải là sát thủ mới có thể gia nhập bang hội", "", 0, 0, 0, E_NONE},
    {59, R_NONE, "Bạn phải rời khỏi tổ đội mới có thể gia nhập bang hội", "", 0, 0, 0, E_NONE},
    {60, R_NONE, "Bạn vừa chủ động rời khỏi bang hội, đang trong thời gian ước thúc không thể gửi yêu cầu", "", 0, 0, 0,
     E_NONE},
    {61, R_NONE, "Bang hội mà bạn xin gia nhập đã đóng chức năng chiêu mộ đệ tử", "", 0, 0, 0, E_NONE},
    {62, R_NONE, "Bang hội đã đóng chức năng chiêu mộ đệ tử", "", 0, 0, 0, E_NONE},
    {63, R_NONE, "Bạn vừa rời khỏi bang hội chưa thể gia nhập bây giờ", "", 0, 0, 0, E_NONE},
    {64, R_NONE, "Người này vừa rời khỏi bang hội chưa thể gia nhập bây giờ", "", 0, 0, 0, E_NONE},
    {65, R_NONE, "Bang hội mà bạn xin gia nhập đã đủ thành viên", "", 0, 0, 0, E_NONE},
    {66, R_NONE, "Bang hội của bạn đã đủ thành viên không thể chiêu mộ thêm", "", 0, 0, 0, E_NONE},
    {67, R_NONE, "Trạng thái không được bảo vệ không thể thực hiện", "", 0, 0, 0, E_TRACE_FIRST},
    {68, R_NONE, "Bạn trong trạng thái không được bảo vệ không thể thực hiện", "", 0, 0, 0, E_TRACE_FIRST},
    {69, R_PARAM, "%s trong trạng thái không được bảo vệ không thể thực hiện", "", 0, 0, 0, E_NPC_NAME},
    {70, R_NONE, "Khoảng trống trong túi không đủ", "", 1, 1, 0, E_NONE},
    {71, R_NONE, "Bạn không có đủ ngân lượng", "", 1, 1, 0, E_NONE},
    {72, R_NONE, "Bạn không có đủ Xu", "", 1, 1, 0, E_NONE},
    {73, R_NONE, "Bạn không có đủ Xu", "", 1, 1, 0, E_NONE},
    {74, R_NONE, "Bạn không có đủ phúc duyên", "", 1, 1, 0, E_NONE},
    {75, R_NONE, "Bạn không có đủ danh vọng", "", 1, 1, 0, E_NONE},
    {76, R_NONE, "Bạn không có đủ tích lũy", "", 1, 1, 0, E_NONE},
    {77, R_NONE, "Bạn không có đủ vinh dự", "", 1, 1, 0, E_NONE},
    {78, R_NONE, "Bạn không có đủ uy danh", "", 1, 1, 0, E_NONE},
    {79, R_NONE, "Xin lỗi, công năng này tạm thời đã bị đóng!", "", 0, 0, 0, E_NONE},
    {80, R_NONE, "Thao tác này yêu cầu giải mã khóa!", "", 0, 0, 0, E_TRACE_FIRST},
    {81, R_NONE, "Nhằm bảo vệ tài sản cho bạn vật phẩm này không được tùy ý vứt bỏ", "", 0, 0, 0, E_NONE},
    {82, R_NONE, "Nhằm bảo vệ tài sản cho bạn vật phẩm này không thể thao tác", "", 0, 0, 0, E_NONE},
    {83, R_NONE, "Không thể sử dụng thổ địa phù ở đây", "", 1, 1, 0, E_NONE},
    {84, R_NONE, "Trang bị đã hư hỏng hoàn toàn không thể sửa chữa bằng phương pháp bình thường", "", 0, 0, 0, E_NONE},
    {85, R_NONE, "Hiện đã có vật phẩm đồng loại rồi", "", 0, 0, 0, E_NONE},
    {86, R_NONE, "Thanh phím tắt không thể đặt vào vật phẩm này!", "", 0, 0, 0, E_NONE},
    {87, R_NONE, "Bạn phải đợi một lát mới có thể lên hoặc xuống ngựa", "", 0, 0, 0, E_NONE},
    {88, R_NONE, "Bạn đang thiền tọa không thể lên ngựa", "", 0, 0, 0, E_NONE},
    {89, R_NONE, "Nguyên liệu xung huyệt không đủ!", "", 0, 0, 0, E_NONE},
    {90, R_NONE, "Xung huyệt thành công!", "", 0, 0, 0, E_NONE},
    {91, R_NONE, "Xung huyệt thất bại!", "", 0, 0, 0, E_NONE},
    {92, R_NONE, "Thao tác thành công!", "", 0, 0, 0, E_NONE},
    {93, R_NONE, "Thao tác thất bại, xin đừng nản chí!", "", 0, 0, 0, E_NONE},
    {94, R_NONE, "Tiền của bạn không đủ! Thao tác thất bại!", "", 0, 0, 0, E_NONE},
    {95, R_NONE, "Bạn còn thiếu hoặc đã đặt sai vật liệu! Xin kiểm tra lại!", "", 0, 0, 0, E_NONE},
    {96, R_NONE, "Trang bị và khoáng thạch của bạn có sự khác biệt thuộc tính, không thể thực hiện thao tác!", "", 0, 0,
     0, E_NONE},
    {97, R_NONE, "Thao tác thành công!", "", 2, 17, 0, E_MARKET_GOODS},
    {98, R_NONE, "Vật phẩm không đúng!", "", 2, 17, 0, E_NONE},
    {99, R_NONE, "Bạn không thể mua vật phẩm của bản thân!", "", 2, 17, 0, E_NONE},
    {100, R_NONE, "Đối phương không còn bán vật phẩm này nữa!", "", 2, 17, 0, E_NONE},
    {101, R_NONE, "Hành trang đối phương không đủ ô trống hoặc ngân lượng đã đạt tối đa!", "", 2, 17, 0, E_NONE},
};

// The TCVN3 form of a row's text, made on first use.
const char *RowText(int nNumber, int nWhich) {
    // One entry more than the table has rows, so that a number indexes directly and entry 0 stays
    // unused. The returned pointer remains good for later calls, because a text is not changed
    // once it is made.
    static std::string s_Texts[SHOW_MSG_LAST + 1][2];
    static bool s_Made[SHOW_MSG_LAST + 1][2];
    // A flag of its own is needed because many second texts are empty, and an empty string could
    // not tell "made" from "not yet made".
    if (!s_Made[nNumber][nWhich]) {
        const ShowMsgRow &r = kRows[nNumber - 1];
        s_Texts[nNumber][nWhich] = utf2tcvn(nWhich ? r.pText2 : r.pText, 1);
        s_Made[nNumber][nWhich] = true;
    }
    return s_Texts[nNumber][nWhich].c_str();
}

// Takes finished text, not a template: a percent sign in it is not interpreted here. The record
// lives on this stack frame, so its address is good only until CoreDataChanged returns.
void Show(const char *pText, uint8_t eType, uint8_t byConfirm, uint8_t byPriority) {
    KSystemMessage msg;
    std::memset(&msg, 0, sizeof(msg));
    g_StrCpyLen(msg.szMessage, pText, sizeof(msg.szMessage) - 1);
    msg.eType = eType;
    msg.byConfirmType = byConfirm;
    msg.byPriority = byPriority;
    msg.byParamSize = 0;
    CoreDataChanged(CORE_NOTIFY_SYSTEM_MESSAGE, reinterpret_cast<uintptr_t>(&msg), 0);
}

// A row's template filled with one text (or none), shown with the row's control bytes.
void ShowRow(const ShowMsgRow &r, int nWhich, const char *pArg) {
    // The converted row text is the format and the argument is plain data, so a percent sign
    // inside a name stays literal. For a row without %s the surplus argument is ignored under
    // printf rules, which lets one call serve both kinds; a null argument becomes an empty string.
    char szText[260];
    t_snprintf(szText, sizeof(szText), RowText(r.nNumber, nWhich), pArg ? pArg : "");
    Show(szText, r.eType, r.byConfirmType, r.byPriority);
}

// Uses the first text only, which must hold exactly one %d. Rows 13 and 29 come this way.
void ShowRowNumber(const ShowMsgRow &r, int nParam) {
    char szText[260];
    t_snprintf(szText, sizeof(szText), RowText(r.nNumber, 0), nParam);
    Show(szText, r.eType, r.byConfirmType, r.byPriority);
}

KNpc *OwnNpc() {
    if (!Player || !Npc)
        return nullptr;
    // Index 0 counts as "no NPC", so the usable range is 1 to MAX_NPC - 1.
    const int nIndex = Player[CLIENT_PLAYER_INDEX].m_nIndex;
    return nIndex > 0 && nIndex < MAX_NPC ? &Npc[nIndex] : nullptr;
}

// The own NPC's name, terminated.
std::string OwnName() {
    KNpc *pNpc = OwnNpc();
    // The length is bounded by the field's width, since a name that fills the field has no
    // terminator to stop at. Without an own NPC the result is empty, and callers have to allow for
    // that.
    return pNpc ? std::string(pNpc->m_Name, strnlen(pNpc->m_Name, sizeof(pNpc->m_Name))) : std::string();
}

// A name of the team record (0 the captain, k + 1 member slot k), at most 31 characters.
std::string TeamRecordName(int nRecord) {
    // The captain has no member slot, which is why member slot k lies one record further on: slot
    // 2 is record 3.
    const char *pName = g_Team[0].m_sMember[nRecord].Name;
    return std::string(pName, strnlen(pName, sizeof(g_Team[0].m_sMember[nRecord].Name) - 1));
}

// A 32-byte name kept by a player part, at most 31 characters.
std::string RecordName(const char (&szName)[32]) {
    // The parameter is a reference to an array of exactly 32 characters, so a field of another
    // width fails to compile instead of being read with the wrong bound.
    return std::string(szName, strnlen(szName, sizeof(szName) - 1));
}

// The result record is local and is passed by address, so it is good only during the call. An
// empty name is possible and is sent on as it is.
void RaiseTongResult(const char *pName, int nKind) {
    KUiGameObjectWithName result;
    std::memset(&result, 0, sizeof(result));
    g_StrCpyLen(result.szName, pName, sizeof(result.szName) - 1);
    result.nData = nKind;
    CoreDataChanged(CORE_NOTIFY_TONG_RESULT, reinterpret_cast<uintptr_t>(&result), 1);
}

} // namespace

void KProtocolProcess::s2cShowMsg(const unsigned char *pMsg) {
    if (!pMsg)
        return;
    // Low byte first: the bytes 08 00 give a length of 8.
    const int nLen = pMsg[1] | (pMsg[2] << 8);
    if (nLen < kShowMsgMinLength)
        return;
    const int nNumber = pMsg[3] | (pMsg[4] << 8);
    const unsigned char *pArgs = pMsg + kArgumentsAt;
    // The whole message takes nLen + 1 bytes, of which five come before the arguments. A length of
    // 8 therefore leaves 4 argument bytes, just enough for one number, and the minimum of 4 leaves
    // none.
    const int nArgs = nLen + 1 - kArgumentsAt;
    int32_t nParam = 0;
    // With fewer than four bytes the parameter stays 0 instead of being read past the message. For
    // row 13, the bytes E8 03 00 00 give 1000, which then replaces the %d.
    if (nArgs >= 4)
        std::memcpy(&nParam, pArgs, sizeof(nParam));

    // Comes before the range check, so automatic play also hears of numbers that have no row and
    // of the ignored row 28.
    if (Player)
        g_pAutoPlay->NoteShopPurchaseMessage(nNumber);
    if (nNumber < SHOW_MSG_FIRST || nNumber > SHOW_MSG_LAST)
        return;
    const ShowMsgRow &r = kRows[nNumber - 1];
    if (r.eEffect == E_IGNORED)
        return;

    char szArg[TEXT_LIMIT + 1] = {};
    // The copy stops at the row's limit, at the end of the arguments or at a zero byte, whichever
    // is first. With a length of 7 there are three argument bytes, so a three-letter name without
    // a terminator is read whole. The zeroed buffer supplies the terminator, and rows that read no
    // string pass on an empty one.
    if (r.eReads == R_NAME || r.eReads == R_TEXT) {
        const int nLimit = r.eReads == R_NAME ? NAME_LIMIT : TEXT_LIMIT;
        for (int i = 0; i < nLimit && i < nArgs && pArgs[i]; ++i)
            szArg[i] = static_cast<char>(pArgs[i]);
    }

    const KPlayerTeam *pTeam = Player ? &Player[CLIENT_PLAYER_INDEX].m_cTeam : nullptr;
    const bool bInTeam = pTeam && pTeam->m_nFlag;
    switch (r.eEffect) {
    case E_OWN_NAME: {
        const std::string sOwn = OwnName();
        // The test for an empty own name matters: without an own NPC, a message with an empty
        // argument would otherwise match and tell the player of his own expulsion. The second text
        // is shown with 3, 1, 1 because the row's own control bytes, all 0, belong to the first
        // text.
        if (!sOwn.empty() && sOwn == szArg)
            Show(RowText(nNumber, 1), 3, 1, 1);
        else
            ShowRow(r, 0, szArg);
        return;
    }
    case E_TEAM_DISMISSED:
        if (!bInTeam)
            return;
        // Figure 0 is the captain, who gets the wording for his own act; anyone else reads the
        // captain's name from record 0.
        if (pTeam->m_nFigure == 0)
            ShowRow(r, 0, nullptr);
        else
            ShowRow(r, 1, TeamRecordName(0).c_str());
        return;
    case E_TEAM_LEFT: {
        // s2cLeaveTeam clears the flag for the own id and deletes other members, so this notice
        // has to be handled before that message; afterwards there is no team or no such member
        // left to name.
        if (!bInTeam)
            return;
        KNpc *pNpc = OwnNpc();
        if (pNpc && nParam == static_cast<int32_t>(pNpc->m_dwID)) {
            ShowRow(r, 0, TeamRecordName(0).c_str());
            return;
        }
        // An id without a member slot shows nothing. For slot 0 the name comes from record 1.
        const int k = g_Team[0].FindMemberID(nParam);
        if (k >= 0)
            ShowRow(r, 1, TeamRecordName(k + 1).c_str());
        return;
    }
    case E_CAPTAIN_NAME:
        // There is no team check here, unlike the two cases above, so the text takes whatever
        // record 0 holds at this moment.
        ShowRow(r, 0, TeamRecordName(0).c_str());
        return;
    case E_MEMBER_ONLY:
        // The parameter acts as a filter and not as text: an id that is not found ends here, while
        // a found one produces two separate messages with the same control bytes.
        if (g_Team[0].FindMemberID(nParam) < 0)
            return;
        ShowRow(r, 0, nullptr);
        ShowRow(r, 1, nullptr);
        return;
    case E_TRADE_PARTNER:
        // Without a player the template is still shown, with an empty name. The temporary string
        // lives until the whole call has ended, so its c_str() is good throughout ShowRow.
        ShowRow(r, 0, Player ? RecordName(Player[CLIENT_PLAYER_INDEX].m_cTrade.m_cName).c_str() : "");
        return;
    case E_NPC_NAME: {
        // The parameter is a server id and has to be turned into a local index; an NPC that is not
        // known here gives no message at all.
        const int nIndex = NpcSet.SearchID(static_cast<unsigned int>(nParam));
        if (nIndex < 1 || nIndex >= MAX_NPC || !Npc)
            return;
        // One byte longer than the field and zeroed, so the name ends properly even when it fills
        // the full width.
        char szName[sizeof(Npc[0].m_Name) + 1] = {};
        std::memcpy(szName, Npc[nIndex].m_Name, sizeof(Npc[nIndex].m_Name));
        ShowRow(r, 0, szName);
        return;
    }
    case E_TONG_EXPELLED:
        ShowRow(r, 0, nullptr);
        // The text goes out first, then the guild result, then the channel change. The own name is
        // looked up here because the message carries none.
        RaiseTongResult(OwnName().c_str(), 0);
        CoreDataChanged(CORE_NOTIFY_CHANNELS_CHANGED, 0, 0);
        return;
    case E_CHANNELS:
        ShowRow(r, 0, nullptr);
        CoreDataChanged(CORE_NOTIFY_CHANNELS_CHANGED, 0, 0);
        return;
    case E_TONG_MASTER:
        ShowRow(r, 0, nullptr);
        // Takes the master's name as the guild part holds it now. Rows 54 and 55 share this path
        // although one announces the rank gained and the other the rank lost.
        RaiseTongResult(Player ? RecordName(Player[CLIENT_PLAYER_INDEX].m_cTong.m_szMasterName).c_str() : "", 2);
        return;
    case E_TRACE_FIRST:
        // The trace gets the message number, so it can tell rows 67, 68 and 80 apart.
        g_pAutoPlay->AutoTownTraceEvent(4, nNumber, 0, 0);
        ShowRow(r, 0, nullptr);
        return;
    case E_MARKET_GOODS:
        ShowRow(r, 0, nullptr);
        CoreDataChanged(CORE_NOTIFY_MARKET_GOODS, 0, 0);
        return;
    default:
        break;
    }
    // R_PARAM rows with an effect of their own have already returned, so the ones left here have a
    // %d in their text. The rest take szArg, which is empty for R_NONE.
    if (r.eReads == R_PARAM)
        ShowRowNumber(r, nParam);
    else
        ShowRow(r, 0, szArg);
}
