#pragma once

// The background music of the world: the map's music by the time of the world's day,
// fight music while the player fights, and script music until its piece ends. Pieces are
// played once; the next Play after one ends starts another. Main thread only.
class KMapMusic {
public:
    enum { MUSIC_STOP = 0, MUSIC_MAP = 1, MUSIC_SCRIPT = 2 };
    enum { WINDOW_NUM = 4, STAGE_MAX = 32, STAGE_MAP_MAX = 64, STAGE_MUSIC_MAX = 16, FILE_LEN = 512 };
    enum { DAY_FRAMES = 172800 };

    struct KMusicWindow {
        int nVolume;
        int nStart;
        int nEnd;
        char szFile[FILE_LEN];
    };
    struct KMapRow {
        int nMapId;
        KMusicWindow sWindow[WINDOW_NUM];
    };
    struct KFightStage {
        int nMusicNum;
        int nMapId[STAGE_MAP_MAX];
        char szMusic[STAGE_MUSIC_MAX][FILE_LEN];
    };

    KMapMusic();
    ~KMapMusic();
    KMapMusic(const KMapMusic &) = delete;
    KMapMusic &operator=(const KMapMusic &) = delete;

    void Init();
    void LoadSetFile();
    void Release();
    void Start(int nMapId, unsigned int uTime, int nFight);
    void Play(int nMapId, unsigned int uTime, int nFight);
    void Stop();
    void ScriptPlay(const char *pFile);
    void SetGameVolume(int nVolume);
    void SetWeatherVolume(int nVolume);

    int m_nMode;
    int m_nCurMapId;
    int m_nCurRow;
    int m_nCurPiece;
    int m_nGameVolume;
    int m_nWeatherVolume;
    char m_szCurFile[FILE_LEN];
    KMapRow *m_pRows;
    int m_nRowNum;
    int m_bFightSetLoaded;
    KFightStage m_sStage[STAGE_MAX];
    int m_nFight;
    int m_nCurStage;

private:
    void Restart();
    static int WindowOf(const KMapRow &row, unsigned int uTime);
    static bool MusicPlaying();
};
