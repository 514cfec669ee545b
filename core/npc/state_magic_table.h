#pragma once

// Sprites of the state graphics 1..512 ("状态图形对照表.txt", rows 2..513).
class CStateMagicTable {
public:
    enum { MAX_STATE = 512, NAME_LEN = 80 };
    // Where the sprite sits: 0 above the head, 1 on the body, 2 at the feet.
    struct KStateInfo {
        int nPos;
        int bOnce;
        int nC5, nC6;
        int nFrames, nDirs, nInterval;
        int nC10;
        char szName[NAME_LEN];
    };

    CStateMagicTable();
    // False only for a missing table.
    bool Init(const char *pPath);
    // For a state outside 1..512 the name is emptied and the values are 0, 0, 0, 0, 1, 1, 1, 0.
    void GetInfo(int nState, char *pName, int nNameSize, int *pPos, int *pOnce, int *pC5, int *pC6, int *pFrames,
                 int *pDirs, int *pInterval, int *pC10) const;

private:
    KStateInfo m_Info[MAX_STATE];
};
