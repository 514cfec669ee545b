#pragma once

class KIniFile;

// Folders and settings files that outlive a scene; the one instance is g_UiBase. Every user of
// the common file opens, reads or writes and closes it within one operation, so the file on disk
// is the shared state. Main thread only.
class KUiBase {
public:
    enum {
        USER_FOLDER_LEN = 32, // the per-character folder name with its terminator
        FACE_PATH_MIN = 34,   // a face path of a three-digit face and its terminator
        OPTION_COUNT = 18,    // the core options "0" to "17" of "Options"
    };

    static constexpr const char *kUserDataFolder = "/UserData";
    static constexpr const char *kTempFolder = "/UserData/Temp";
    static constexpr const char *kDataFolder = "data";
    static constexpr const char *kCommonFile = "/UserData/UiCommon.ini";
    static constexpr const char *kPrivateFileName = "UiConfig.ini";
    static constexpr const char *kTempSuffix = ".tmp";
    // A stored value that begins with this is sealed: Base64 of the host's sealed bytes follows.
    static constexpr const char *kSealedPrefix = "S1:";

    KUiBase();
    ~KUiBase();
    KUiBase(const KUiBase &) = delete;
    KUiBase &operator=(const KUiBase &) = delete;

    // Creates the three folders under the writable folder where they are missing (mode 0700);
    // failures are ignored.
    bool Init();
    // Nothing when either name is absent or empty.
    void SetUserAccount(const char *pAccount, const char *pRoleName);
    const char *GetUserFolderName() const { return m_szUserFolder; }

    // Opened and loaded on first use; a missing file gives an empty one.
    KIniFile *GetCommSettingFile();
    void CloseCommSettingFile(bool bSave);

    void LoadPrivateSetting();
    // True only when the file was written and moved into place.
    bool SavePrivateSetting();

    bool GetCurFacePath(int nFace, char *pBuffer, int nSize);
    const char *GetUserTempDataFolder() const { return kTempFolder; }

    // A core option of "Options": a missing key or -1 gives 100 for "0" and "1", 1 for "14",
    // 0 for the others.
    static int GetOptionDefault(int nIndex);
    static int ReadOption(const KIniFile *pIni, int nIndex);
    // "Options" "FrameRateMode": 0 (also when missing) is the automatic frame rate.
    static int ReadFrameRateMode(const KIniFile *pIni);

    // The two secrets ("LastLogin" "Y", "AutoConfig" "SavePw"). A sealed value that does not
    // unseal reads as absent; an older plain value is taken as it is, except that "LastLogin"
    // "Y" must be 32 hexadecimal digits. True with the value (terminated) in the buffer.
    static bool ReadSealedValue(const KIniFile *pIni, const char *pSection, const char *pKey, char *pBuffer, int nSize);
    // Always stores the sealed form; when sealing fails the key is erased and the result is false.
    static bool WriteSealedValue(KIniFile *pIni, const char *pSection, const char *pKey, const char *pValue);

private:
    // "/UserData/" + folder name (+ "/UiConfig.ini"); false while the folder name is empty.
    bool PrivateFolder(char *pOut, int nSize) const;
    bool PrivateFile(char *pOut, int nSize) const;

    char m_szUserFolder[USER_FOLDER_LEN];
    KIniFile *m_pCommonFile;
    KIniFile *m_pPrivateFile;
};

extern KUiBase g_UiBase;
