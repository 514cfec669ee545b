#pragma once

// The mini map of the scene place: a small window on the whole map's picture, centred on the
// player. Until it is built, its calls report to the stand-in observer.

class KIniFile;

class KScenePlaceMapC {
public:
    void Load(KIniFile *pMapFile, int nMapId, const char *pPlaceFolder);
    void LoadMap(int nMapId);
    void SetFocusPosition(int nX, int nY, bool bRecentre);
    void Free();
    void Terminate();
    void SetPathFinder(int nX, int nY);
};
