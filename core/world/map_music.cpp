/*
 * Chooses a piece from the map, the frame of the day and whether the player fights, and gives it
 * to the sound engine by file name. LoadSetFile fills the map rows and fight stages; Start or
 * ScriptPlay then sets the mode. After that Play has to be called again and again, since it
 * notices that a piece has ended or a window has passed only when called. m_szCurFile remembers
 * the last map or fight piece, so a change that leads to the same file need not cut it off.
 */
#include "core/world/map_music.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/ini_file.h"
#include "base/random.h"
#include "base/tab_file.h"
#include "core/world/sound.h"
#include "platform/engine/file_utils.h"

namespace {

constexpr int kDefaultEnd = KMapMusic::DAY_FRAMES - 1;
constexpr size_t kKeptPathLen = 256;

// Lower case, then the engine's full path, at most 256 characters of it.
void StoreMusicFile(const char *pName, char *pOut) {
    // An empty result means "no piece" when playing. The cut at 256 and the ending zero use at
    // most 257 of the FILE_LEN (512) bytes.
    pOut[0] = 0;
    if (!pName || !pName[0])
        return;
    std::string name = pName;
    for (char &c : name)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    std::string full = eng::FileUtils::instance().fullPath(name);
    size_t n = full.size() < kKeptPathLen ? full.size() : kKeptPathLen;
    std::memcpy(pOut, full.data(), n);
    pOut[n] = 0;
}

void CopyFile(char *pDst, const char *pSrc) {
    size_t n = std::strlen(pSrc);
    if (n >= size_t(KMapMusic::FILE_LEN))
        n = KMapMusic::FILE_LEN - 1;
    std::memmove(pDst, pSrc, n);
    pDst[n] = 0;
}

int Clamp(int n, int nMax) {
    return n < 0 ? 0 : (n > nMax ? nMax : n);
}

} // namespace

KMapMusic::KMapMusic()
    : m_nMode(MUSIC_STOP), m_nCurMapId(-1), m_nCurRow(-1), m_nCurPiece(0), m_nGameVolume(100), m_nWeatherVolume(100),
      m_szCurFile(), m_pRows(nullptr), m_nRowNum(0), m_bFightSetLoaded(0), m_sStage(), m_nFight(0), m_nCurStage(-1) {
    // Play refuses ids of 0 and below, so -1 here, like the zeros Release leaves, matches no map.
    for (KFightStage &s : m_sStage)
        for (int &id : s.nMapId)
            id = -1;
}

KMapMusic::~KMapMusic() {
    delete[] m_pRows;
}

void KMapMusic::Init() {
    LoadSetFile();
    SetGameVolume(1);
    SetWeatherVolume(1);
}

void KMapMusic::Release() {
    m_nMode = MUSIC_STOP;
    m_nCurMapId = -1;
    m_nCurPiece = 0;
    m_nGameVolume = 100;
    m_nWeatherVolume = 100;
    m_szCurFile[0] = 0;
    delete[] m_pRows;
    m_pRows = nullptr;
    m_nRowNum = 0;
    m_bFightSetLoaded = 0;
    std::memset(m_sStage, 0, sizeof(m_sStage));
}

void KMapMusic::LoadSetFile() {
    Release();
    KTabFile tab;
    if (!tab.Load("\\settings\\music\\MusicSet.txt") || tab.GetHeight() < 2)
        return;
    m_nRowNum = tab.GetHeight() - 1;
    m_pRows = new KMapRow[m_nRowNum]();
    char file[FILE_LEN];
    for (int i = 0; i < m_nRowNum; ++i) {
        KMapRow &row = m_pRows[i];
        int nRow = i + 2;
        tab.GetInteger(nRow, 1, 0, &row.nMapId);
        for (int j = 0; j < WINDOW_NUM; ++j) {
            KMusicWindow &w = row.sWindow[j];
            // A window takes five columns, of which the first four are read: window 2 starts at
            // column 2 + 5 * 2 = 12, with file, volume, start and end in 12 to 15.
            int c = 2 + 5 * j;
            tab.GetString(nRow, c, "", file, sizeof(file));
            StoreMusicFile(file, w.szFile);
            tab.GetInteger(nRow, c + 1, 100, &w.nVolume);
            tab.GetInteger(nRow, c + 2, 0, &w.nStart);
            tab.GetInteger(nRow, c + 3, kDefaultEnd, &w.nEnd);
        }
    }

    KIniFile ini;
    if (!ini.Load("\\settings\\music\\MusicFightSet.ini"))
        return;
    m_bFightSetLoaded = 1;
    int nStages = 0;
    ini.GetInteger("Stage", "StageNum", 0, &nStages);
    nStages = Clamp(nStages, STAGE_MAX);
    char section[32], key[32];
    for (int i = 0; i < nStages; ++i) {
        KFightStage &s = m_sStage[i];
        std::snprintf(section, sizeof(section), "Stage%d", i);
        int nMaps = 0, nMusic = 0;
        ini.GetInteger(section, "MapNum", 0, &nMaps);
        nMaps = Clamp(nMaps, STAGE_MAP_MAX);
        for (int k = 0; k < nMaps; ++k) {
            std::snprintf(key, sizeof(key), "Map%03d", k);
            ini.GetInteger(section, key, 0, &s.nMapId[k]);
        }
        ini.GetInteger(section, "MusicNum", 0, &nMusic);
        nMusic = Clamp(nMusic, STAGE_MUSIC_MAX);
        s.nMusicNum = 0;
        for (int k = 0; k < nMusic; ++k) {
            std::snprintf(key, sizeof(key), "Music%03d", k);
            ini.GetString(section, key, "", file, sizeof(file));
            // The list ends at the first empty name, so nMusicNum counts an unbroken run and a
            // random index below it lands on a name that was read.
            if (!file[0])
                break;
            StoreMusicFile(file, s.szMusic[k]);
            s.nMusicNum = k + 1;
        }
    }
}

void KMapMusic::SetGameVolume(int nVolume) {
    m_nGameVolume = nVolume > 0;
}

void KMapMusic::SetWeatherVolume(int nVolume) {
    m_nWeatherVolume = nVolume;
}

void KMapMusic::Start(int nMapId, unsigned int uTime, int nFight) {
    // Forgetting the map makes Play look it up anew instead of taking its same-map paths. The mode
    // must be set first, because Play does nothing in MUSIC_STOP.
    m_nCurMapId = -1;
    m_nMode = MUSIC_MAP;
    Play(nMapId, uTime, nFight);
}

void KMapMusic::Stop() {
    if (g_pSound)
        g_pSound->stopMusic(true);
    m_nMode = MUSIC_STOP;
}

void KMapMusic::ScriptPlay(const char *pFile) {
    if (!pFile || !pFile[0])
        return;
    m_nMode = MUSIC_SCRIPT;
    if (!g_pSound)
        return;
    if (g_pSound->isMusicPlaying())
        g_pSound->stopMusic(false);
    g_PlayBackgroundMusic(pFile, false);
}

bool KMapMusic::MusicPlaying() {
    return g_pSound->isMusicPlaying();
}

void KMapMusic::Restart() {
    g_pSound->stopMusic(false);
    if (m_szCurFile[0])
        g_PlayBackgroundMusic(m_szCurFile, false);
}

// Gives the first window holding uTime, both ends included, or 0 when none does. The compare is in
// 64 bits because int against unsigned would turn a negative start into a huge number.
int KMapMusic::WindowOf(const KMapRow &row, unsigned int uTime) {
    for (int j = 0; j < WINDOW_NUM; ++j) {
        const KMusicWindow &w = row.sWindow[j];
        if (int64_t(w.nStart) <= int64_t(uTime) && int64_t(uTime) <= int64_t(w.nEnd))
            return j;
    }
    return 0;
}

void KMapMusic::Play(int nMapId, unsigned int uTime, int nFight) {
    if (m_nMode == MUSIC_STOP || !m_pRows || m_nRowNum <= 0 || nMapId <= 0 || !g_pSound)
        return;

    // A script piece is left to finish. After it, Start calls Play again in MUSIC_MAP, so the
    // recursion goes one level deep.
    if (m_nMode == MUSIC_SCRIPT) {
        if (MusicPlaying())
            return;
        g_pSound->stopMusic(false);
        m_nMode = MUSIC_MAP;
        Start(nMapId, uTime, nFight);
        return;
    }

    if (nFight) {
        if (nMapId == m_nCurMapId && m_nFight) {
            // Still in the same fight: a new piece is drawn only once the last has ended. Without
            // a stage for this map nothing is started until the fight ends or the map changes.
            if (MusicPlaying() || m_nCurStage < 0)
                return;
            KFightStage &s = m_sStage[m_nCurStage];
            if (s.nMusicNum <= 0)
                return;
            m_nCurPiece = int(g_Random(uint32_t(s.nMusicNum)));
            if (!s.szMusic[m_nCurPiece][0])
                return;
            CopyFile(m_szCurFile, s.szMusic[m_nCurPiece]);
            Restart();
            return;
        }
        m_nFight = nFight;
        m_nCurMapId = nMapId;
        m_nCurStage = -1;
        for (int i = 0; i < STAGE_MAX && m_nCurStage < 0; ++i)
            for (int k = 0; k < STAGE_MAP_MAX; ++k)
                if (m_sStage[i].nMapId[k] == nMapId) {
                    m_nCurStage = i;
                    break;
                }
        if (m_nCurStage < 0)
            return;
        KFightStage &s = m_sStage[m_nCurStage];
        // If the last piece started belongs to this stage it is kept, so moving between maps of
        // one stage does not cut it off.
        for (int j = 0; j < s.nMusicNum; ++j)
            if (s.szMusic[j][0] && std::strcmp(m_szCurFile, s.szMusic[j]) == 0) {
                m_nCurPiece = j;
                return;
            }
        g_pSound->stopMusic(false);
        m_nCurPiece = s.nMusicNum > 0 ? int(g_Random(uint32_t(s.nMusicNum))) : 0;
        CopyFile(m_szCurFile, s.szMusic[m_nCurPiece]);
        if (m_szCurFile[0])
            g_PlayBackgroundMusic(m_szCurFile, false);
        return;
    }

    // The clock may run on over days: frame 180000 becomes 7200.
    uTime %= unsigned(DAY_FRAMES);
    if (nMapId == m_nCurMapId && !m_nFight) {
        if (m_nCurRow < 0 || m_nCurRow >= m_nRowNum)
            return;
        const KMapRow &row = m_pRows[m_nCurRow];
        int nPiece = m_nCurPiece >= 0 && m_nCurPiece < WINDOW_NUM ? m_nCurPiece : 0;
        const KMusicWindow &w = row.sWindow[nPiece];
        // The window in use is tested before WindowOf is asked, so where two windows overlap it
        // stays until its own end.
        if (int64_t(w.nStart) <= int64_t(uTime) && int64_t(uTime) <= int64_t(w.nEnd)) {
            if (!MusicPlaying())
                Restart();
            return;
        }
        m_nCurPiece = WindowOf(row, uTime);
        const char *pFile = row.sWindow[m_nCurPiece].szFile;
        if (std::strcmp(pFile, m_szCurFile) == 0)
            return;
        CopyFile(m_szCurFile, pFile);
        Restart();
        return;
    }

    // Reached on a new map or when a fight ends. A map without a row returns below with the music
    // untouched, and the -1 makes later calls for it return early.
    m_nCurMapId = nMapId;
    m_nFight = 0;
    m_nCurRow = -1;
    for (int i = 0; i < m_nRowNum; ++i)
        if (m_pRows[i].nMapId == nMapId) {
            m_nCurRow = i;
            break;
        }
    if (m_nCurRow < 0)
        return;
    const KMapRow &row = m_pRows[m_nCurRow];
    m_nCurPiece = WindowOf(row, uTime);
    const char *pFile = row.sWindow[m_nCurPiece].szFile;
    if (MusicPlaying() && std::strcmp(pFile, m_szCurFile) == 0)
        return;
    CopyFile(m_szCurFile, pFile);
    if (m_szCurFile[0])
        Restart();
}
