/*
 * Constants holding the guild messages, converted by g_MakeTcvn from the literals below, together
 * with the two functions that put such a text on screen. Most texts are complete as they stand and
 * suit g_TongSystemMessage. Those with a %d are templates: g_TongSystemMessageValue takes the
 * template and the one number to put in it.
 */
#pragma once

#include "base/code_page.h"

// Guild texts shown to the player, as TCVN3.
namespace guildtext {

// One text for two causes, a bad guild name or a bad master name; kBadName speaks of the guild
// name alone.
inline constexpr auto kBadNameOrMaster = g_MakeTcvn("Tên bang hội hoặc tên bang chủ không hợp lệ không thể tạo");
inline constexpr auto kLimitReached = g_MakeTcvn("Bang hội đã đạt giới hạn không thể tạo thêm");
inline constexpr auto kBadName = g_MakeTcvn("Bạn nhập vào tên bang hội không hợp lệ");
// Also covers two causes: the guild exists already, or the player is master of another one.
inline constexpr auto kExists = g_MakeTcvn("Bang hội đã tồn tại hoặc bạn đang là bang chủ của một bang hội khác");
inline constexpr auto kMemberCannotCreate = g_MakeTcvn("Thành viên bang hội không thể không thể lập một bang hội khác!");
// The %d is the required level, not the player's own. The repute, money and phúc duyên templates
// work the same way.
inline constexpr auto kNeedLevel = g_MakeTcvn("Bạn không đủ %d cấp không thể lập bang!");
inline constexpr auto kNeedRepute = g_MakeTcvn("Bạn không đủ %d danh vọng");
inline constexpr auto kNeedMoney = g_MakeTcvn("Bạn không đủ %d ngân lượng bạc để lập bang!");
inline constexpr auto kNeedSword = g_MakeTcvn("Bạn không có Nhạc vương kiếm!");
inline constexpr auto kNoticeUpdated = g_MakeTcvn("Thông báo Bang hội đã được cập nhật");
// Takes a player name through %s, so it must not go to g_TongSystemMessageValue, which supplies an
// int.
inline constexpr auto kApplies = g_MakeTcvn("Người chơi %s xin phép gia nhập bang hội");
inline constexpr auto kMasterTitle = g_MakeTcvn("Bang chủ");

inline constexpr auto kCreateFailed = g_MakeTcvn("Thành lập bang hội thất bại");
inline constexpr auto kJoinFailed = g_MakeTcvn("Gia nhập Lãnh Địa thất bại");
inline constexpr auto kBadCamp = g_MakeTcvn("Phe phái trong bang hội không hợp lệ");
inline constexpr auto kMustBeKiller = g_MakeTcvn("Bạn không phải là sát thủ không thể lập bang!");
inline constexpr auto kBusy = g_MakeTcvn("Bạn đang bận hoặc đang giao dịch không thể lập bang");
inline constexpr auto kNeedFuYuan = g_MakeTcvn("Bạn không đủ %d phúc duyên");
inline constexpr auto kDutiesFull = g_MakeTcvn("Chức vụ bổ nhiệm đã đủ số lượng!");
inline constexpr auto kOtherOffline = g_MakeTcvn("Đối phương không trực tuyến, thao tác thất bại");
inline constexpr auto kOtherTooWeak = g_MakeTcvn("Đối phương năng lực không đủ, thao tác thất bại");
inline constexpr auto kOtherMissing = g_MakeTcvn("Đối phương không tồn tại, thao tác thất bại");
inline constexpr auto kNoCampRight = g_MakeTcvn("Bạn không đủ quyền hạn để thay đổi phe phái");
inline constexpr auto kCampUnfit = g_MakeTcvn("Bạn chọn phe phái không phù hợp");
// The %d is the sum the guild treasury must hold, not the player's own money; kNoticeMoney follows
// the same pattern.
inline constexpr auto kCampMoney = g_MakeTcvn("Ngân khố không có đủ %d lượng, không thể thay đổi phe phái bổn bang");
inline constexpr auto kNoNoticeRight = g_MakeTcvn("Bạn không đủ quyền hạn để bảo lưu");
inline constexpr auto kNoticeMoney = g_MakeTcvn("Ngân khố không có đủ %d lượng, không thể bảo lưu");

} // namespace guildtext

// A system message (TCVN3) with its control bytes; pParam, when given, is the record behind p2.
void g_TongSystemMessage(const char *pText, int nType = 0, int nConfirm = 0, int nPriority = 0, int nParamSize = 0,
                         const void *pParam = nullptr);
// The same with one %d filled in.
void g_TongSystemMessageValue(const char *pTemplate, int nValue);
