#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/world/link_struct.h"
#include "core/world/tong_info.h"

class KIniFile;

// One guild member entry of the guild panels: the core's member record and its name hash.
struct KPilgarlicItem : KTongMemberItem {
    int nHash;
};
using KTongMemberList = KLinkStruct<KPilgarlicItem>;

// The guild member lists mirrored in "帮会临时文件.ini" of the temporary user folder: one section
// per list kind, named after the guild (TCVN3). User data that outlives a login: every read is
// bounded by what the file holds. Main thread only.
class KTongMemberCache {
public:
    enum { KIND_MEMBER = 0, KIND_MANAGER = 1, KIND_DIRECTOR = 2, KIND_COUNT = 3, TEXT_SIZE = 32 };
    // The file name's bytes are its UTF-8 form, the same on every build.
    static constexpr const char *kFileName = "帮会临时文件.ini";

    // 0 for a null or empty text; flag 0 lower-cases the ASCII letters first.
    static int StringToHash(const char *pText, int nCaseFlag);
    static int StringToHash(const char *pText, size_t nLen, int nCaseFlag);

    // The temporary folder, one "\" and the file name (the file layer turns "\" into "/").
    static std::string Path();
    // The disk path with "/" separators under the writable folder; empty when none is known.
    static std::string FullPath();
    // "%s_Member", "%s_Manager" or "%s_Director" of the guild name (cut to 31 bytes); empty for
    // another kind.
    static std::string SectionName(const char *pGuild, int nKind);

    // A page of nCount records that the server numbered from nStart: appended after the entries
    // the section holds, or, for start 0, the section begun afresh. Nothing when the file does not
    // load (only SaveList creates it).
    static bool SavePage(const char *pGuild, int nKind, int nStart, const KTongMemberItem *pRecords, int nCount);
    // The section rewritten from the list; creates the file.
    static bool SaveList(const char *pGuild, int nKind, KTongMemberList &list);
    // The section erased when the file loads.
    static bool EraseSection(const char *pGuild, int nKind);
    // The section read into the list (emptied first) when the file and the section are there:
    // the entries counted up to the first number without a name (at most "Count"), else 0 with
    // the list untouched.
    static int LoadList(const char *pGuild, int nKind, KTongMemberList &list);
    // The same over a loaded file.
    static int ReadSection(const KIniFile &ini, const char *pGuild, int nKind, KTongMemberList &list);
    // Deletes the file; an absent file is success, any other failure is logged.
    static bool RemoveFile();
};
