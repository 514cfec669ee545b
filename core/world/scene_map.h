#pragma once

// The mini map of the scene place: a small window on the whole map's picture, centred on the
// player, with dots for the characters in view, the auto robot's route and flag markers. It
// draws through the main scene's marker entry points. Main thread only.
//
// One picture pixel is 16 map units across and 32 down.

#include <climits>
#include <cstdint>

#include "core/world/ru_image.h"

class KIniFile;

class KScenePlaceMapC {
public:
    enum {
        VIEW_MAX = 896,
        ROUTE_TAG = 2000,
        ROUTE_DOTS = 999, // points 0..998; 2999 is the target flag's tag
        TARGET_TAG = 2999,
        MARKER_TAG = 3000,
        MARKERS_MAX = 1000, // tags 3000..3999
        COORD_TAG = 100000,
        TEAM_DOTS_MAX = 8,
        PATH_MAX_LEN = 128,
    };
    enum { COLOR_OWN, COLOR_TEAM, COLOR_PLAYER, COLOR_FIGHTER, COLOR_DIALOG, COLOR_ALLY, COLOR_BG_FIGHTER,
           COLOR_BG_ALLY_PLAYER, COLOR_BG_PLAYER, COLORS };

    bool Initialize();
    // From OpenPlace: the place's picture and geometry from its map file.
    void Load(KIniFile *pMapFile, int nMapId, const char *pPlaceFolder);
    // Both release the image store's images; the geometry stays.
    void Free();
    void Terminate();
    // The flag markers of "\settings\minimap.ini" for a map.
    void LoadMap(int nMapId);
    // A flag command from chat: "id,type,x,y,content" (x, y in cells).
    void SetFlagMap(const char *pText);
    void SetFocusPosition(int nX, int nY, bool bRecentre);
    void SetShowElemsFlag(uint32_t uFlags);
    void SetSize(int nWidth, int nHeight);
    void PaintMap(int nX, int nY);
    // Tap-to-walk to a map point.
    void SetPathFinder(int nX, int nY);

    // State, for the big-map panel and tests.
    int IsLoaded() const { return m_nLoaded; }
    const char *GetPicturePath() const { return m_szPicPath; }
    int GetPictureWidth() const { return m_nPicWidth; }
    int GetPictureHeight() const { return m_nPicHeight; }
    void GetMapRect(int &l, int &t, int &r, int &b) const { l = m_nMapLeft, t = m_nMapTop, r = m_nMapRight, b = m_nMapBottom; }
    void GetFocus(int &x, int &y) const { x = m_nFocusX, y = m_nFocusY; }
    void GetGrid(int &x, int &y) const { x = m_nGridX, y = m_nGridY; }
    void GetFocusLimits(int &minX, int &minY, int &maxX, int &maxY) const
    {
        minX = m_nFocusMinX, minY = m_nFocusMinY, maxX = m_nFocusMaxX, maxY = m_nFocusMaxY;
    }
    void GetView(int &l, int &t, int &r, int &b) const { l = m_nViewLeft, t = m_nViewTop, r = m_nViewRight, b = m_nViewBottom; }
    int GetViewWidth() const { return m_nViewWidth; }
    int GetViewHeight() const { return m_nViewHeight; }
    uint32_t GetShowElems() const { return m_uShowElems; }

private:
    void PaintMapPic(int nX, int nY);
    void PaintCharacters(int nX, int nY);
    void Dot(int nTag, int nOrder, uint32_t uColor, int x, int y, int nSize);
    void Hide(int nTag);
    void HideMarkers();
    // Appends a marker when the list has room.
    bool AddMarker(int nId, int nType, const char *pContent, int nX, int nY);

    int m_nLoaded = 0;
    bool m_bInitialised = false;
    int m_nScreenLeft = 0, m_nScreenTop = 0, m_nScreenRight = 0, m_nScreenBottom = 0;
    int m_nPicWidth = 0, m_nPicHeight = 0;
    char m_szPicPath[PATH_MAX_LEN] = {};
    int m_nMapLeft = 0, m_nMapTop = 0, m_nMapRight = 0, m_nMapBottom = 0;
    int m_nFocusX = 0, m_nFocusY = 0;
    int m_nGridX = 0, m_nGridY = 0;
    int m_nFocusMinX = 0, m_nFocusMinY = 0, m_nFocusMaxX = INT_MAX, m_nFocusMaxY = INT_MAX;
    int m_nViewWidth = 0, m_nViewHeight = 0;
    uint32_t m_uShowElems = 0;
    int m_nViewLeft = 0, m_nViewTop = 0, m_nViewRight = 0, m_nViewBottom = 0;
    uint32_t m_Colors[COLORS] = {};
    int m_nRegionLeft = 0, m_nRegionTop = 0, m_nRegionRight = 0, m_nRegionBottom = 0;
    int m_nRoutePoints = -1;
    KRUImage m_Req; // the marker request handed to the main scene
};
