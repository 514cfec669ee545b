/*
 * Keeps the client's settings on disk: a common file shared by everyone, and a private one in a
 * folder derived from account and role name. SetUserAccount() has to run before the private
 * settings can be loaded or saved, since an empty folder name makes both do nothing. The common
 * file is loaded on first request and held until it is closed, whereas a private file object lives
 * only for the length of one call. Secrets pass through the host's sealing functions on their way
 * into and out of an ini file, and the working copies made here are wiped.
 */
#include "ui/base/ui_base.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/file_path.h"
#include "base/ini_file.h"
#include "base/secret_settings.h"
#include "base/sprintf.h"
#include "core/npc/npc.h"
#include "core/player/player.h"
#include "core/world/game_world.h"
#include "platform/engine/base64.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/message_box.h"
#include "platform/host/host.h"
#include "platform/host/key_store.h"

KUiBase g_UiBase;

namespace {

const char *const kFacePathFormat = "\\spr\\uigiaodien\\chandung_%03d.spr";
const char *const kAutoTitle = "Auto";
const char *const kPlayerNotReady = "Khong the luu Auto: du lieu nhan vat chua san sang. Thiet lap cu duoc giu nguyen.";
const char *const kPanelNotReady =
    "Khong the luu Auto: giao dien chua duoc khoi tao day du. Thiet lap cu duoc giu nguyen.";
const char *const kOptionsSection = "Options";
const char *const kDigestSection = "LastLogin";
const char *const kDigestKey = "Y";
// Room for a stored secret: a sealed 255-byte value in Base64 is 380 characters.
constexpr int kStoredValueMax = 512;
constexpr size_t kDigestLen = 32;

// Folders under the engine's writable folder; failures are ignored, as the following file
// write then fails on its own.
void MakeFolder(const char *pRelative) {
    const std::string &root = eng::FileUtils::instance().writablePath();
    if (root.empty())
        return;
    // The folder constants may begin with a slash, which is dropped before the name is joined to
    // the root.
    while (*pRelative == '/')
        ++pRelative;
    eng::FileUtils::instance().createDirectory(root + pRelative);
}

bool DiskPath(char (&out)[KPATH_BUF_LEN], const char *pRelative) {
    if (!g_GetFullPath(out, pRelative) || !out[0])
        return false;
    // Game paths may use backslashes, while the result goes to std::rename and needs forward
    // slashes.
    for (char *c = out; *c; ++c)
        if (*c == '\\')
            *c = '/';
    return true;
}

bool IsDigest(const char *p) {
    size_t n = 0;
    for (; p[n]; ++n) {
        char c = p[n];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    // The length must match exactly, so an empty string or 33 valid digits is refused.
    return n == kDigestLen;
}

// Copies a secret of n bytes into the caller's buffer; false when it does not fit or holds a NUL.
bool PutSecret(const unsigned char *p, size_t n, char *pBuffer, int nSize) {
    // One byte is kept for the terminator, so a 32-character digest needs a buffer of 33. An
    // embedded NUL would make the text look shorter than the stored value, so it is refused, and
    // on refusal the buffer is left untouched.
    if (n + 1 > static_cast<size_t>(nSize) || std::memchr(p, 0, n))
        return false;
    std::memcpy(pBuffer, p, n);
    pBuffer[n] = 0;
    return true;
}

} // namespace

KUiBase::KUiBase() : m_pCommonFile(nullptr), m_pPrivateFile(nullptr) {
    m_szUserFolder[0] = 0;
}

KUiBase::~KUiBase() {
    m_szUserFolder[0] = 0;
    delete m_pCommonFile;
    m_pCommonFile = nullptr;
    delete m_pPrivateFile;
    m_pPrivateFile = nullptr;
}

bool KUiBase::Init() {
    // The parent comes first, because the temp folder lies inside it.
    MakeFolder(kUserDataFolder);
    MakeFolder(kTempFolder);
    MakeFolder(kDataFolder);
    return true;
}

void KUiBase::SetUserAccount(const char *pAccount, const char *pRoleName) {
    // A call with a missing name keeps the folder of the previous account instead of clearing it.
    if (!pAccount || !pAccount[0] || !pRoleName || !pRoleName[0])
        return;
    // Joins the account's id and length, an "l", the role's length and the inverted role id, all
    // in hexadecimal. With ids 0x1234 and 0x5678 and names of 10 and 6 characters this gives
    // "1234al6ffffa987". Changing the format would cut existing players off from their saved
    // folders.
    t_snprintf(m_szUserFolder, sizeof m_szUserFolder, "%x%xl%x%x", g_FileName2Id(pAccount),
               static_cast<unsigned>(std::strlen(pAccount)), static_cast<unsigned>(std::strlen(pRoleName)),
               ~g_FileName2Id(pRoleName));
}

// The object stays owned by KUiBase, and the pointer is dead after CloseCommSettingFile(), so
// callers must not keep it.
KIniFile *KUiBase::GetCommSettingFile() {
    if (!m_pCommonFile) {
        m_pCommonFile = new KIniFile;
        // A missing or unreadable file leaves it empty: every key then gives its default.
        m_pCommonFile->Load(kCommonFile);
    }
    return m_pCommonFile;
}

void KUiBase::CloseCommSettingFile(bool bSave) {
    if (!m_pCommonFile)
        return;
    // Save replaces the file atomically, so a kill mid-save keeps the old options and digest.
    if (bSave)
        m_pCommonFile->Save(kCommonFile);
    delete m_pCommonFile;
    m_pCommonFile = nullptr;
}

bool KUiBase::PrivateFolder(char *pOut, int nSize) const {
    if (!m_szUserFolder[0])
        return false;
    // The length is measured before anything is written, so a short buffer gives false and not a
    // cut path that names another folder.
    int n = t_printf("%s/%s", kUserDataFolder, m_szUserFolder);
    if (n + 1 > nSize)
        return false;
    t_snprintf(pOut, static_cast<size_t>(nSize), "%s/%s", kUserDataFolder, m_szUserFolder);
    return true;
}

bool KUiBase::PrivateFile(char *pOut, int nSize) const {
    if (!m_szUserFolder[0])
        return false;
    int n = t_printf("%s/%s/%s", kUserDataFolder, m_szUserFolder, kPrivateFileName);
    if (n + 1 > nSize)
        return false;
    t_snprintf(pOut, static_cast<size_t>(nSize), "%s/%s/%s", kUserDataFolder, m_szUserFolder, kPrivateFileName);
    return true;
}

void KUiBase::LoadPrivateSetting() {
    char path[KPATH_BUF_LEN];
    if (!PrivateFile(path, sizeof path))
        return;
    m_pPrivateFile = new KIniFile;
    // The load result is not checked: with no file yet, the game world is handed an empty one.
    m_pPrivateFile->Load(path);
    if (g_pGameWorld)
        g_pGameWorld->LoadPrivateSetting(m_pPrivateFile);
    // The object is deleted as soon as the game world has read it, so nothing there may hold on to
    // the pointer.
    delete m_pPrivateFile;
    m_pPrivateFile = nullptr;
}

// Writes the settings to a temporary file and renames it over the real one, so the old file stays
// in place until the new one is complete. The checks come before any file is touched: saving with
// a half-loaded character or panel would overwrite good settings with empty ones.
bool KUiBase::SavePrivateSetting() {
    if (!m_szUserFolder[0] || !g_pGameWorld)
        return false;
    // A usable index runs from 1 to MAX_NPC - 1; 0 means the player has no entry yet.
    if (!Player || !Npc || Player[CLIENT_PLAYER_INDEX].m_nIndex < 1 ||
        Player[CLIENT_PLAYER_INDEX].m_nIndex >= MAX_NPC) {
        eng::messageBox(kPlayerNotReady, kAutoTitle);
        return false;
    }
    if (!g_pGameWorld->IsAutoPlayPanelReady()) {
        eng::messageBox(kPanelNotReady, kAutoTitle);
        return false;
    }
    char folder[KPATH_BUF_LEN], file[KPATH_BUF_LEN], temp[KPATH_BUF_LEN];
    if (!PrivateFolder(folder, sizeof folder) || !PrivateFile(file, sizeof file))
        return false;
    // The temporary name is four characters longer than the file's, so it needs its own length
    // check.
    if (t_printf("%s%s", file, kTempSuffix) + 1 > static_cast<int>(sizeof temp))
        return false;
    t_snprintf(temp, sizeof temp, "%s%s", file, kTempSuffix);

    // The whole file is rebuilt: sections the client does not write are dropped.
    m_pPrivateFile = new KIniFile;
    g_pGameWorld->SavePrivateSetting(m_pPrivateFile);

    // The folder may not exist on a character's first save.
    MakeFolder(folder);
    bool bOk = m_pPrivateFile->Save(temp);
    delete m_pPrivateFile;
    m_pPrivateFile = nullptr;
    if (!bOk)
        return false;
    // The ini class takes the game's relative path, but std::rename needs the full path on disk.
    char fullTemp[KPATH_BUF_LEN], fullFile[KPATH_BUF_LEN];
    if (!DiskPath(fullTemp, temp) || !DiskPath(fullFile, file))
        return false;
    // A failed rename leaves the temporary file beside the old one.
    return std::rename(fullTemp, fullFile) == 0;
}

bool KUiBase::GetCurFacePath(int nFace, char *pBuffer, int nSize) {
    if (!pBuffer || nSize < FACE_PATH_MIN)
        return false;
    // The face number comes from the server: a long one must not run past the buffer.
    if (t_printf(kFacePathFormat, nFace) + 1 > nSize)
        return false;
    t_snprintf(pBuffer, static_cast<size_t>(nSize), kFacePathFormat, nFace);
    return true;
}

int KUiBase::GetOptionDefault(int nIndex) {
    switch (nIndex) {
    case 0:
    case 1:
        return 100;
    case 14:
        return 1;
    default:
        return 0;
    }
}

int KUiBase::ReadOption(const KIniFile *pIni, int nIndex) {
    int nDefault = GetOptionDefault(nIndex);
    if (!pIni)
        return nDefault;
    char key[16];
    t_snprintf(key, sizeof key, "%d", nIndex);
    int nValue = -1;
    pIni->GetInteger(kOptionsSection, key, -1, &nValue);
    // A stored -1 means the same as a missing key: option 0 then gives 100, while a stored 0 stays
    // 0.
    return nValue == -1 ? nDefault : nValue;
}

int KUiBase::ReadFrameRateMode(const KIniFile *pIni) {
    int nMode = 0;
    if (pIni)
        pIni->GetInteger(kOptionsSection, "FrameRateMode", 0, &nMode);
    return nMode;
}

// Chooses by prefix between a sealed value and an older plain one. Each way out after the read
// wipes the local copy, and the caller's buffer is written only on success.
bool KUiBase::ReadSealedValue(const KIniFile *pIni, const char *pSection, const char *pKey, char *pBuffer, int nSize) {
    if (!pIni || !pSection || !pKey || !pBuffer || nSize <= 0)
        return false;
    char stored[kStoredValueMax];
    if (!pIni->GetString(pSection, pKey, "", stored, sizeof stored) || !stored[0]) {
        g_WipeSecret(stored, sizeof stored);
        return false;
    }
    size_t prefix = std::strlen(kSealedPrefix);
    bool bOk = false;
    if (std::strncmp(stored, kSealedPrefix, prefix) == 0) {
        std::vector<unsigned char> sealed, plain;
        // The steps run in order and stop at the first failure: decode the text, check it is long
        // enough to hold the sealing overhead, then unseal.
        if (eng::base64Decode(stored + prefix, std::strlen(stored + prefix), sealed) &&
            sealed.size() >= host::kSealOverhead && host::current().unsealSecret(sealed, plain))
            bOk = PutSecret(plain.data(), plain.size(), pBuffer, nSize);
        // Wiped whether or not the value fitted the caller's buffer.
        if (!plain.empty())
            g_WipeSecret(plain.data(), plain.size());
    } else {
        // An older plain value; the remembered digest must look like one.
        bool bDigest = std::strcmp(pSection, kDigestSection) == 0 && std::strcmp(pKey, kDigestKey) == 0;
        if (!bDigest || IsDigest(stored))
            bOk = PutSecret(reinterpret_cast<const unsigned char *>(stored), std::strlen(stored), pBuffer, nSize);
    }
    g_WipeSecret(stored, sizeof stored);
    return bOk;
}

bool KUiBase::WriteSealedValue(KIniFile *pIni, const char *pSection, const char *pKey, const char *pValue) {
    if (!pIni || !pSection || !pKey || !pValue)
        return false;
    // The terminator is not part of the sealed bytes; PutSecret() adds it again on reading.
    std::vector<unsigned char> plain(pValue, pValue + std::strlen(pValue));
    std::vector<unsigned char> sealed;
    bool bSealed = host::current().sealSecret(plain, sealed);
    // Done before the result is tested, so the clear copy is wiped on failure as well.
    if (!plain.empty())
        g_WipeSecret(plain.data(), plain.size());
    if (!bSealed) {
        // An older value (a clear digest among them) must not outlive the one that failed.
        pIni->EraseKey(pSection, pKey);
        return false;
    }
    // The prefix is what sends the value down the unsealing branch of ReadSealedValue(). The
    // change is made in the ini object only and reaches the disk when the caller saves it.
    std::string text = kSealedPrefix;
    text += eng::base64Encode(sealed.data(), sealed.size());
    return pIni->WriteString(pSection, pKey, text.c_str());
}
