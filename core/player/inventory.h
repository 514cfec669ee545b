#pragma once

struct KPoint {
    int x;
    int y;
};

// One rectangular grid of item cells with its money. Cell (x, y) is element x + y * width and
// holds 0 or the pool index of the item covering it; every rectangle is bounds-checked before
// any cell is touched.
class KInventory {
public:
    KInventory() = default;
    ~KInventory() { Release(); }
    KInventory(const KInventory &) = delete;
    KInventory &operator=(const KInventory &) = delete;

    bool Init(int nWidth, int nHeight);
    void Release();
    void Clear();
    void ClearItem();

    bool PlaceItem(int nX, int nY, int nIdx, int nWidth, int nHeight);
    bool PickUpItem(int nIdx, int nX, int nY, int nWidth, int nHeight);
    bool CheckRoom(int nX, int nY, int nWidth, int nHeight) const;
    // The index at an item's top-left cell, 0 empty, -1 outside or inside an item.
    int FindItem(int nX, int nY) const;
    int GetItem(int nX, int nY) const;
    int FindFreeCell(int nWidth, int nHeight) const;
    bool FindRoom(int nWidth, int nHeight, KPoint *pPos) const;

    bool AddMoney(int nMoney);
    bool SetMoney(int nMoney);
    int GetMoney() const { return m_nMoney; }

    int GetNextItem(int nSkip, int nX, int nY, int *pX, int *pY) const;
    int CalcSameDetailType(int nGenre, int nDetail, int nParticular, int nLevel) const;
    bool FindSameItem(int nItem, int *pFound, int *pX, int *pY) const;

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    // Empties every cell holding the index.
    void Sweep(int nIdx);

private:
    bool RangeOk(int nX, int nY, int nWidth, int nHeight) const;
    int &Cell(int nX, int nY) const { return m_pArray[nX + nY * m_nWidth]; }

    int *m_pArray = nullptr;
    int m_nMoney = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
};
