/*
 * Holds the popup's fixed texts and finds them by number. Skill styles are found by binary search,
 * weapon limits by a walk through the rows and riding limits by a switch, while the appearance
 * rows are handed out whole for the caller to search. A number without a text gives null, which
 * the skill description takes as a sign to leave the line out. The returned pointers lead to
 * string literals, so they stay valid for the whole run and can key the conversion table behind
 * DescText, which goes by address.
 */
#include "ui/items/desc_tables.h"

#include <algorithm>
#include <iterator>

namespace {

// Rows are grouped rather than sorted by code, and codes repeat: 46 has four rows and 246 has two.
// A binary search would therefore not work here, and a search by code that stops at the first
// match would return just the first of those texts. The order of rows with the same code matters
// to such a search, so keep it when adding rows. The texts are stored exactly as written,
// including bracketed marks and the spaces at the end of some names, which count in any
// comparison.
const KDescKeyText kAppearance[] = {
    {52, "[Hiệu ứng]Kim Ô Bàn Nhược Giới Đao"},
    {54, "[Hiệu ứng]Kim Ô Đinh Hương Đao"},
    {53, "[Hiệu ứng]Kim Ô Man Đà La Đao"},
    {55, "[Hiệu ứng]Kim Ô ánh Huyết Đao"},
    {56, "[Hiệu ứng]Kim Ô Nguyệt ảnh Bảo Đao"},
    {112, "[Hiệu ứng]Minh Phượng Hư Không Giới Đao[Nam]"},
    {115, "[Hiệu ứng]Minh Phượng Bá Vương Bảo Đao"},
    {118, "[Hiệu ứng]Minh Phượng Vạn Hoa Bảo Đao[Nữ]"},
    {121, "[Hiệu ứng]Minh Phượng Minh Vương Bảo Đao"},
    {128, "[Hiệu ứng]Minh Phượng Sí Địa Đao"},
    {131, "[Hiệu ứng]Minh Phượng Cửu Thiên Hàn Thiết"},
    {137, "Tinh Sương-Đạo Đế Giới Đao[Nam]"},
    {140, "Tinh Sương-Lữ Sương Bảo Đao"},
    {143, "Tinh Sương-Thiên Hương Bảo Đao[Nữ]"},
    {146, "Tinh Sương-Phụ Cốt Huyết Nhận"},
    {153, "Tinh Sương-Khốc Viêm Bảo Đao"},
    {156, "Tinh Sương-Minh Lôi Bảo Đao"},
    {162, "[Hiệu ứng]Nguyệt Khuyết Phá Kiếp Giới Đao[Nam]"},
    {165, "[Hiệu ứng]Nguyệt Khuyết Trường Không Bảo Đao"},
    {168, "[Hiệu ứng]Nguyệt Khuyết Tương Tư Bảo Đao[Nữ]"},
    {171, "[Hiệu ứng]Nguyệt Khuyết U Minh Huyết Nhẫn"},
    {178, "[Hiệu ứng]Nguyệt Khuyết Liệt Dương Bảo Đao"},
    {181, "[Hiệu ứng]Nguyệt Khuyết Lăng Phong Bảo Đao"},
    {57, "[Hiệu ứng]Kim Ô Vô ý Trường Kiếm"},
    {58, "[Hiệu ứng]Kim Ô Lục Hợp Kiếm"},
    {59, "[Hiệu ứng]Kim Ô Tường Vân Bảo Kiếm"},
    {108, "[Hiệu ứng]Kim Ô Minh Nguyệt Kiếm"},
    {116, "[Hiệu ứng]Minh Phượng Tản Hoa Trường Kiếm[Nữ]"},
    {129, "[Hiệu ứng]Minh Phượng Không Minh Kiếm"},
    {130, "[Hiệu ứng]Minh Phượng Bồng Lai Kiếm"},
    {132, "[Hiệu ứng]Minh Phượng Tham Thương Kiếm"},
    {133, "[Hiệu ứng]Minh Phượng Ô Ngọc Kiếm"},
    {141, "Tinh Sương-Lạc Anh Bảo Kiếm[Nữ]"},
    {155, "Tinh Sương-Quân Uy Thần Kiếm"},
    {157, "Tinh Sương-Oanh Minh Thần Kiếm"},
    {158, "Tinh Sương-Hạo Thiên Kiếm"},
    {166, "[Hiệu ứng]Nguyệt Khuyết Kinh Hồng Bảo Kiếm[Nữ]"},
    {179, "[Hiệu ứng]Nguyệt Khuyết Linh Động Thần Kiếm"},
    {182, "[Hiệu ứng]Nguyệt Khuyết Mộc Vũ Thần Kiếm"},
    {184, "[Hiệu ứng]Nguyệt Khuyết Thanh Phong Kiếm"},
    {50, "[Hiệu ứng]Kim Ô Chiếu Đảm Thương"},
    {51, "[Hiệu ứng]Kim Ô Dạng Phong Thương"},
    {114, "[Hiệu ứng]Minh Phượng Anh Hùng Thương"},
    {127, "[Hiệu ứng]Minh Phượng Dục Nhật Thương"},
    {139, "Tinh Sương-Lưu Kim Thương"},
    {164, "[Hiệu ứng]Nguyệt Khuyết Phong Yên  Thương"},
    {177, "[Hiệu ứng]Nguyệt Khuyết Tham Lang Thương"},
    {60, "[Hiệu ứng]Kim Ô Chấn Nhạc Chùy"},
    {113, "[Hiệu ứng]Minh Phượng Chiến Thần Qua Chùy"},
    {138, "Tinh Sương-Thôn Tà Thần Chùy"},
    {163, "[Hiệu ứng]Nguyệt Khuyết Phấn Vũ Thần Chùy"},
    {40, "[Hiệu ứng]Kim Ô Già Lam Tăng Côn[Nam]"},
    {41, "[Hiệu ứng]Kim Ô Long Huyết Trượng"},
    {111, "[Hiệu ứng]Minh Phượng Cực Lạc Tăng Côn[Nam]"},
    {126, "[Hiệu ứng]Minh Phượng Quang Phục Trượng"},
    {136, "Tinh Sương-Diệt Đế Pháp Côn[Nam]"},
    {151, "Tinh Sương-Phá Lỗ Trượng"},
    {161, "[Hiệu ứng]Nguyệt Khuyết Sát Kiếp Pháp Côn[Nam]"},
    {176, "[Hiệu ứng]Nguyệt Khuyết Hào Kiệt Trượng"},
    {44, "[Hiệu ứng]Kim Ô Cẩm Lan Triền Thủ"},
    {45, "[Hiệu ứng]Kim Ô Ngưng Sương Triền Thủ"},
    {46, "[Hiệu ứng]Kim Ô U Minh Triền Thủ"},
    {47, "[Hiệu ứng]Kim Ô Thiết Cốt Triền Thủ"},
    {61, "[Hiệu ứng]Kim Ô Anh Lạc Uyên Ương Đao[Nữ]"},
    {119, "[Hiệu ứng]Minh Phượng Phương Hoa Song Đao[Nữ]"},
    {144, "Tinh Sương-Thái Vận Uyên Ương Đao[Nữ]"},
    {169, "[Hiệu ứng]Nguyệt Khuyết Phong Nguyệt Uyên Ương Đao[Nữ]"},
    {46, "[Hiệu ứng]Kim Ô Tuyệt ám Khí"},
    {46, "[Hiệu ứng]Kim Ô Bích Lạc Tiễn"},
    {46, "[Hiệu ứng]Kim Ô Tịch Lịch Tiêu"},
    {185, "[Hiệu ứng]Diệu Dương Mộng Long Triền Thủ[Nam]"},
    {186, "[Hiệu ứng]Diệu Dương Phục Ma Pháp Côn[Nam]"},
    {187, "[Hiệu ứng]Diệu Dương Tư Không Giới Đao[Nam]"},
    {188, "[Hiệu ứng]Diệu Dương Hám Thiên Thần Chùy"},
    {189, "[Hiệu ứng]Diệu Dương Kế Nghiệp Thương"},
    {190, "[Hiệu ứng]Diệu Dương Ngự Long Bảo Đao"},
    {191, "[Hiệu ứng]Diệu Dương Vô Gian Bảo Kiếm[Nữ]"},
    {192, "[Hiệu ứng]Diệu Dương Vô Ma Triền Thủ[Nữ]"},
    {193, "[Hiệu ứng]Diệu Dương Tê Hoàng Bảo Đao[Nữ]"},
    {194, "[Hiệu ứng]Diệu Dương Bích Hải Uyên Ương Đao[Nữ]"},
    {195, "[Hiệu ứng]Diệu Dương U Lung Triền Thủ"},
    {196, "[Hiệu ứng]Diệu Dương Minh ảo Huyết Nhận"},
    {197, "[Hiệu ứng]Diệu Dương Băng Hàn Phi Đao"},
    {198, "[Hiệu ứng]Diệu Dương Thiên Quang Tụ Tiễn"},
    {199, "[Hiệu ứng]Diệu Dương ám Khí"},
    {200, "[Hiệu ứng]Diệu Dương Đồng Cừu Triền Thủ"},
    {201, "[Hiệu ứng]Diệu Dương Địch Khái Trượng"},
    {202, "[Hiệu ứng]Diệu Dương Ma Sát Thương"},
    {203, "[Hiệu ứng]Diệu Dương Ma Hoàng Bảo Đao"},
    {204, "[Hiệu ứng]Diệu Dương Lăng Nhạc Thần Kiếm"},
    {207, "[Hiệu ứng]Diệu Dương Lôi Khung Thần Kiếm"},
    {206, "[Hiệu ứng]Diệu Dương Sương Tinh Bảo Đao"},
    {209, "[Hiệu ứng]Diệu Dương Phù Vân Kiếm"},
    {226, "Anh Hào Vô Sắc Trường Kiếm[Nữ]"},
    {239, "Anh Hào Thái Cực Kiếm  "},
    {242, "Anh Hào Tử Điện Kiếm"},
    {243, "Anh Hào Thương Lan Kiếm"},
    {247, "Tử Mãng Chi Triệu Nam Kiếm"},
    {248, "[Hiệu ứng]Tinh Sương Chi Thái Nhạc Kiếm"},
    {249, "[Hiệu ứng]Diệu Dương Chi Tiêu Thần Kiếm"},
    {250, "[Hiệu ứng]Anh Hào Chi Hoa ẩn Kiếm"},
    {222, "Anh Hào Kim Cang Giới Đao[Nam]"},
    {225, "Anh Hào Đại Lực Bảo Đao"},
    {228, "Anh Hào Tố La Đao[Nữ]"},
    {232, "Anh Hào Bí Linh Phi Đao"},
    {238, "Anh Hào Nghiệp Hỏa Đao"},
    {241, "Anh Hào Bạch Hồng Đao"},
    {246, "Diệu Dương Phần Diệm Đao"},
    {224, "Anh Hào Hổ Đầu Thương"},
    {237, "Anh Hào Lệ Âm Thương"},
    {223, "Anh Hào Tử Kim Chùy"},
    {221, "Anh Hào Phật Đà Tăng Côn[Nam]"},
    {236, "Anh Hào Liên Hoa Trượng"},
    {229, "Anh Hào Bích La Uyên Ương Đao"},
    {251, "Tử Mãng Chi Thái Thốc Cầm"},
    {252, "Tinh Sương Chi Cô Tẩy Cầm"},
    {253, "Nguyệt Khuyết Chi Nhã Nhạc Cầm"},
    {254, "Anh Hào Chi Di Tắc Cầm"},
    {210, "Thương Lang Chi Trung Dũng Thuẫn"},
    {212, "Tử Mãng Chi Dương Uy Thuẫn "},
    {214, "Xích Lân Chi Khiếu Lôi Thuẫn"},
    {216, "Kim Ô Chi Hạo Nhiên Thuẫn"},
    {217, "Bạch Hổ Chi Minh Kim Thuẫn"},
    {246, "Diệu Dương Phần Diệm Thuẫn"},
};
// The array takes its size from its rows, so this stops the build when a row is added or lost
// without the number being changed. It checks the count alone: a wrong code or a swapped text
// still compiles.
static_assert(std::size(kAppearance) == 124, "the appearance table has 124 rows");

// 78 codes sharing 55 texts; sorted by code for the search.
const KDescKeyText kSkillStyles[] = {
    {101, "Lưu phái: <color=Cyan>Thương pháp (Ngoại công)<color>"},
    {102, "Lưu phái: <color=Cyan>Đao pháp (Ngoại công)<color>"},
    {103, "Lưu phái: <color=Cyan>Chùy pháp (Ngoại công)<color>"},
    {104, "Lưu phái: <color=Earth>Thương pháp (Hỗ trợ)<color>"},
    {105, "Lưu phái: <color=Earth>Đao pháp (Hỗ trợ)<color>"},
    {106, "Lưu phái: <color=Earth>Chùy pháp (Hỗ trợ)<color>"},
    {200, "Lưu phái: <color=Earth>Võ công hỗ trợ <color>"},
    {201, "Lưu phái: <color=Cyan>Côn pháp (Ngoại công)<color>"},
    {202, "Lưu phái: <color=Cyan>Quyền pháp (Ngoại công)<color>"},
    {203, "Lưu phái: <color=Cyan>Đao pháp (Ngoại công)<color>"},
    {204, "Lưu phái: <color=Cyan>Côn pháp/Đao pháp (Ngoại công)<color>"},
    {205, "Lưu phái: <color=Earth>Chưởng pháp/Côn pháp/Đao pháp (Hỗ trợ)<color>"},
    {206, "Lưu phái: <color=Earth>Côn pháp (Hỗ trợ)<color>"},
    {207, "Lưu phái: <color=Earth>Quyền pháp (Hỗ trợ)<color>"},
    {208, "Lưu phái: <color=Earth>Đao pháp (Hỗ trợ)<color>"},
    {301, "Lưu phái: <color=Cyan>Phi tiêu (Ngoại công)<color>"},
    {302, "Lưu phái: <color=Cyan>Phi đao (Ngoại công)<color>"},
    {303, "Lưu phái: <color=Cyan>Tụ tiễn (Ngoại công)<color>"},
    {304, "Lưu phái: <color=Green>Hãm Tĩnh (Nội công)<color>"},
    {305, "Lưu phái: <color=Cyan>Phi Tiêu/Phi đao/Tụ tiễn (Ngoại công)<color>"},
    {306, "Lưu phái: <color=Earth>Phi Tiêu/Phi đao/Tụ tiễn (Hỗ trợ)<color>"},
    {401, "Lưu phái: <color=Cyan>Đao pháp (Ngoại công)<color>"},
    {402, "Lưu phái: <color=Green>Chưởng pháp (Nội công)<color>"},
    {403, "Lưu phái: <color=Fire>Bùa chú (Phòng ngự)<color>"},
    {404, "Lưu phái: <color=Earth>Đao pháp (Hỗ trợ)<color>"},
    {405, "Lưu phái: <color=Earth>Chưởng pháp (Hỗ trợ)<color>"},
    {501, "Lưu phái: <color=Cyan>Kiếm pháp (Ngoại công)<color>"},
    {502, "Lưu phái: <color=Green>Chưởng pháp (Nội công)<color>"},
    {503, "Lưu phái: <color=Pink>Hỗ trợ<color>"},
    {504, "Lưu phái: <color=Earth>Kiếm pháp (Hỗ trợ)<color>"},
    {505, "Lưu phái: <color=Earth>Chưởng pháp (Hỗ trợ)<color>"},
    {601, "Lưu phái: <color=Cyan>Đao pháp (Ngoại công)<color>"},
    {602, "Lưu phái: <color=Green>Song đao (Nội công)<color>"},
    {603, "Lưu phái: <color=Earth>Đao pháp (Hỗ trợ)<color>"},
    {604, "Lưu phái: <color=Earth>Song Đao (Hổ trợ)<color>"},
    {701, "Lưu phái: <color=Cyan>Bổng pháp (Ngoại công)<color>"},
    {702, "Lưu phái: <color=Green>Chưởng pháp (Nội công)<color>"},
    {703, "Lưu phái: <color=Earth>Bổng pháp (Hỗ trợ)<color>"},
    {704, "Lưu phái: <color=Earth>Chưởng pháp (Hỗ trợ)<color>"},
    {801, "Lưu phái: <color=Cyan>Mâu pháp (Ngoại công)<color>"},
    {802, "Lưu phái: <color=Green>Đao pháp (Nội công)<color>"},
    {803, "Lưu phái: <color=Fire>Bùa chú (Ngoại công)<color>"},
    {804, "Lưu phái: <color=Cyan>Mâu pháp (Hỗ trợ)<color>"},
    {805, "Lưu phái: <color=Green>Đao pháp (Hỗ trợ)<color>"},
    {901, "Lưu phái: <color=Cyan>Kiếm pháp (Ngoại công)<color>"},
    {902, "Lưu phái: <color=Green>Quyền pháp (Nội công)<color>"},
    {903, "Lưu phái: <color=Cyan>Kiếm pháp (Hỗ trợ)<color>"},
    {904, "Lưu phái: <color=Green>Quyền pháp (Hỗ trợ)<color>"},
    {1001, "Lưu phái: <color=Cyan>Đao pháp (Ngoại công)<color>"},
    {1002, "Lưu phái: <color=Green>Kiếm pháp (Nội công)<color>"},
    {1003, "Lưu phái: <color=Fire>Bùa chú (Nội công)<color>"},
    {1004, "Lưu phái: <color=Earth>Đao pháp (Hỗ trợ)<color>"},
    {1005, "Lưu phái: <color=Green>Kiếm pháp (Hỗ trợ)<color>"},
    {1006, "Lưu phái: <color=Cyan>Ngoại công<color>"},
    {1007, "Lưu phái: <color=Green>Nội công<color>"},
    {1008, "Lưu phái: <color=Earth>Hỗ trợ - bị động<color>"},
    {1009, "Lưu phái: <color=Fire>Hỗ trợ - chủ động<color>"},
    {1010, "Lưu phái: <color=Fire>Bùa chú<color>"},
    {1011, "Lưu phái: <color=Cyan>Đao pháp (Ngoại công)<color>"},
    {1012, "Lưu phái: <color=Cyan>Thuẫn pháp (Ngoại công)<color>"},
    {1013, "Lưu phái: <color=Earth>Đao pháp (Hỗ trợ)<color>"},
    {1014, "Lưu phái: <color=Earth>Thuẫn pháp (Hỗ trợ)<color>"},
    {1015, "Lưu phái: <color=Earth>Thuẫn pháp (Bị động)<color>"},
    {1016, "Lưu phái: <color=Earth>Đao pháp (Bị động)<color>"},
    {1017, "Lưu phái: <color=Earth>Hỗ trợ - bị động<color>"},
    {1101, "Lưu phái: <color=Cyan>Ngoại công<color>"},
    {1102, "Lưu phái: <color=Green>Nội công<color>"},
    {1103, "Lưu phái: <color=Earth>Hỗ trợ - bị động<color>"},
    {1104, "Lưu phái: <color=Fire>Hỗ trợ - chủ động<color>"},
    {1105, "Lưu phái: <color=Fire>Bùa chú<color>"},
    {1301, "Lưu phái: <color=Cyan>Kiếm pháp (Ngoại công)<color>"},
    {1302, "Lưu phái: <color=Green>Cầm pháp (Nội công)<color>"},
    {1303, "Lưu phái: <color=Earth>Kiếm pháp (Hỗ trợ)<color>"},
    {1304, "Lưu phái: <color=Earth>Cầm pháp (Hỗ trợ)<color>"},
    {1305, "Lưu phái: <color=Earth>Hỗ trợ - chủ động<color>"},
    {1306, "Lưu phái: <color=Fire>Hỗ trợ - bị động<color>"},
    {8888, "<color=Metal>Mật tịch lĩnh hội<color>"},
    {9999, "<color=Metal>Võ công trấn phái<color>"},
};
// The count is checked here but the order is not. A new row must go in at its sorted place, so a
// code 1201 would belong between 1105 and 1301. Put elsewhere, it would still compile, yet the
// binary search could miss it or some of its neighbours. Codes must also be unique, because the
// search returns the first row of equal ones. Several codes share the same wording on purpose of
// lookup by code, so equal texts are not duplicates to merge.
static_assert(std::size(kSkillStyles) == 78, "78 style codes");

// Zero is a real entry here (the sword), so it must not be taken to mean "no limit", and negative
// codes are valid too. Values between the rows, such as -2, 6 or 50, have no text and produce no
// line. The rows happen to ascend, but the lookup does not depend on it, so a new code may go
// anywhere as long as it is not already present.
const KDescKeyText kWeaponLimits[] = {
    {-3, "Hạn chế vũ khí: ám khí"},   {-1, "Hạn chế vũ khí: Triền Thủ"}, {0, "Hạn chế vũ khí: Kiếm"},
    {1, "Hạn chế vũ khí: Đơn Đao"},   {2, "Hạn chế vũ khí: Côn Bổng"},   {3, "Hạn chế vũ khí: Thương"},
    {4, "Hạn chế vũ khí: Song Chùy"}, {5, "Hạn chế vũ khí: Song Đao"},   {7, "Hạn chế vũ khí: Đao Thuẫn"},
    {8, "Hạn chế vũ khí: Thuẫn Đao"}, {100, "Hạn chế vũ khí: Phi Tiêu"}, {101, "Hạn chế vũ khí: Phi Đao"},
    {102, "Hạn chế vũ khí: Tụ Tiễn"}, {103, "Hạn chế vũ khí: Cầm"},
};

// Walks the half-open range from pBegin up to pEnd, which is one past the last row and is not
// read. The first row with the key wins, so a later row with the same key would be hidden. An
// empty range gives null at once. It needs no sorted rows and suits a short table such as the
// weapon limits.
const char *Find(const KDescKeyText *pBegin, const KDescKeyText *pEnd, int nKey) {
    for (const KDescKeyText *p = pBegin; p != pEnd; ++p)
        if (p->nKey == nKey)
            return p->pText;
    // Null tells "no such code" apart from an empty text, and callers must test it before
    // converting the result.
    return nullptr;
}

} // namespace

// Gives the caller the first row and, through pCount, how many follow from there. The table has no
// end marker, so a caller that walks it needs the count as its limit. The rows are constant data
// owned by this table and must not be freed.
const KDescKeyText *g_DescAppearanceRows(size_t *pCount) {
    // The count is optional: a null pCount skips it and the rows are still returned.
    if (pCount)
        *pCount = std::size(kAppearance);
    return kAppearance;
}

// Returns the text for an exact style code or null. Code 204 lands on its own row and gives that
// text. Code 1201 has no row, so the search stops at 1301, the first larger code, and the
// comparison at the end turns that into null. The caller has already reduced the skill's attribute
// to its remainder, so the value must arrive here in that form.
const char *g_DescSkillStyleText(int nCode) {
    // One past the last row, used both as the search limit and as the sign that all codes are
    // smaller than the one asked for.
    const KDescKeyText *pEnd = std::end(kSkillStyles);
    // lower_bound finds the first row whose code is not less than nCode, in about seven steps for
    // 78 rows. It calls the comparison with the row on the left and the bare number on the right,
    // so the lambda's parameters must keep that order.
    const KDescKeyText *p = std::lower_bound(std::begin(kSkillStyles), pEnd, nCode,
                                             [](const KDescKeyText &r, int n) { return r.nKey < n; });
    // The end test must come first: for 10000 all rows are smaller, p equals pEnd and there is no
    // row to read. The second test rejects a row that is merely the next larger code.
    return p != pEnd && p->nKey == nCode ? p->pText : nullptr;
}

// Code 7 gives the blade-and-shield text, while 6 gives null. The result is the table's own
// pointer rather than a copy in a buffer; DescText remembers texts by address, so a reused buffer
// would bring back the first text converted from it.
const char *g_DescWeaponLimitText(int nLimit) {
    return Find(std::begin(kWeaponLimits), std::end(kWeaponLimits), nLimit);
}

// The two texts are opposites: 1 says the skill cannot be used while riding, 2 that it can be used
// only while riding. Swapping them would still compile and tell the player the reverse.
const char *g_DescHorseLimitText(int nLimit) {
    switch (nLimit) {
    case 1:
        return "Trong lúc cưỡi ngựa không thể thi triển";
    case 2:
        return "Trong lúc cưỡi ngựa mới có thể thi triển";
    // Other values, 0 included, mean no riding line. A new limit needs its own case above, or the
    // description leaves it out without any notice.
    default:
        return nullptr;
    }
}
