#pragma once

#include <cstddef>
#include <cstdint>

#include "base/polygon.h"
#include "core/world/ru_image.h"
#include "core/world/spr_control.h"

enum { MAX_OBJECT = 256 }; // pool size; slots 1..255 hold ground objects

// Object kinds; the table's kind column names them (g_szObjKindName).
enum KObjKind {
    Obj_Kind_MapObj = 0, // decoration
    Obj_Kind_Body,       // corpse
    Obj_Kind_Box,
    Obj_Kind_Item,
    Obj_Kind_Money,
    Obj_Kind_LoopSound,
    Obj_Kind_RandSound,
    Obj_Kind_Light,
    Obj_Kind_Door,
    Obj_Kind_Trap,
    Obj_Kind_Prop,
    Obj_Kind_Obstacle,
    Obj_Kind_Num,
};
extern const char *const g_szObjKindName[Obj_Kind_Num];

// Positions of the stored item details.
enum {
    OBJ_ITEM_COLOR = 0, // name colour index
    OBJ_ITEM_ID = 1,
    OBJ_ITEM_NUM = 2,   // 2..6: the five item numbers as the server sent them
    OBJ_ITEM_OWNER = 7, // the owner's server id
    OBJ_ITEM_INFO_COUNT = 8,
};

// Phases of a dropped item.
enum { OBJ_PHASE_IDLE = 0, OBJ_PHASE_DROP = 1, OBJ_PHASE_SHINE = 2 };

// One ground object: a dropped item or money, a box, a door, a corpse, a decoration, a
// sound source, a light, a trap. The object set fills the slots; the region holding an
// object runs its step every logic frame.
class KObj {
public:
    enum { NAME_LEN = 80, BAR_LEN = 15 };

    uint32_t m_dwID;     // server id; 0 for client-only objects
    int m_nDataID;       // row of the object table
    int m_nKind;         // KObjKind
    int m_nIndex;        // own slot in Object; 0 while free
    int m_nBelongRegion; // id of the region it was added to
    int m_nSubWorldID;
    int m_nRegionIdx;     // window slot
    int m_nMapX, m_nMapY; // cell in the region
    int m_nOffX, m_nOffY; // fine offset, 1/1024 map unit
    int m_nDir;           // 0..63
    int m_nState;         // 0 closed or idle, 1 open or active
    int m_nLifeTime;      // logic frames left
    int m_nOpenTimer;
    int m_nReserved;
    int m_nObstacleKind; // above 0: the object blocks its map position
    char m_szName[NAME_LEN];
    int m_nItemInfo[OBJ_ITEM_INFO_COUNT]; // stored unread
    char m_szImageName[NAME_LEN];
    char m_szSoundName[NAME_LEN];
    KSprControl m_cImage;
    char m_szImageDropName[NAME_LEN];
    KSprControl m_cImageDrop; // an item's drop animation
    int m_nPhase;
    KRUImage m_Image;
    uint64_t m_uLeaf; // leaf in the paint-order tree; 0 while not placed
    int m_nTableValue;
    int m_nHeight;            // picture height, for the screen hit test
    uint8_t m_btNameColor[3]; // r, g, b
    int m_bAlwaysShine;
    KPolygon m_Polygon;
    uint8_t m_btBar[BAR_LEN]; // obstacle shape
    int m_bHidden;            // never drawn

    KObj();
    void Release();

    void SetIndex(int nIndex);
    // The server's id is unsigned; every value is kept.
    void SetWorldID(uint32_t dwID) { m_dwID = dwID; }
    void SetLifeTime(int nLifeTime);
    // 1 when d (0..63) differs from the current direction and both pictures turned.
    int SetDir(int nDir);
    void SetImageDir(int nDir);
    void SetState(int nState, int nPlaySound = 0);
    void BoxOpen();
    void BoxClose();
    void DoorOpen();
    void DoorClose();

    // The per-frame step. False only for a record that is not consistent (an unknown
    // kind, or an index that is not its own slot); true also after it removed itself.
    bool Activate();
    void Remove(bool bSound, bool bKeepSlot = false);

    void Draw();
    void DrawInfo() {}
    void DrawBorder() {}
    void PlaySound();
    void PlayRandSound();
    void PlayLoopSound() {}

    int GetKind() const { return m_nKind; }
    // Item details by position (OBJ_ITEM_...); 0 outside 0..7.
    int GetItemInfo(int nPos) const;
    int GetItemID() const { return m_nItemInfo[OBJ_ITEM_ID]; }
    int GetOwnerID() const { return m_nItemInfo[OBJ_ITEM_OWNER]; }
    void GetMpsPos(int *pX, int *pY) const;
    // 0xFFFFFFFF for an NPC of another sub world.
    uint32_t GetDistanceSquare(int nNpcIndex) const;
    int GetSoundPan() const;
    int GetSoundVolume() const { return 0; }

    // Obstacle bar of a polygon: one byte per cell of a columns x rows grid around its
    // centre (0 no corner inside, 1 two or more, 2..5 only the top-left, top-right,
    // bottom-left or bottom-right corner; the centre cell 1). Writes nothing when the grid
    // does not fit nCapacity bytes.
    static void PolygonChangeToBar(const KPolygon &poly, int nCellW, int nCellH, int nColumns, int nRows, uint8_t *pOut,
                                   size_t nCapacity);

private:
    int OwnSlot() const;
    bool InWindow() const;
    // The kind's step; false when it removed the object. Sets the paint layers.
    bool StepKind(int &nLayers);
    bool StepItem(int &nLayers);
    bool CountDown(int nLimit);
};

// The ground object pool: MAX_OBJECT records made once by the core start-up.
extern KObj *Object;
