#pragma once

// What an NPC's overhead node was last refreshed from. A crowd stands still above its heads for
// most frames: a frame whose stamp is the one the node's last two refreshes were made from leaves
// the node's children as they are (the node itself still follows the NPC). Two, because a refresh
// may read what the one before it left (the bubble grows upward from its last height).

#include <cstddef>
#include <cstdint>
#include <vector>

// Every value a refresh of the children reads, flat, so that two stamps compare as bytes.
struct G1OverheadStamp {
    const void *pNode, *pBody, *pTitleRows[4];
    uint64_t uLayout, uContent;
    float fPlate;
    int32_t nKind, nRank, nSeries, nLife, nChildren;
    int32_t nTong, bHideTitles, nRide, nHorse, nDoing, nDisguise, nCamp, bTotalRes;
    int32_t nChatLength;
    uint8_t nameColour[3], barColour[3];
    char szName[96];
    char szTong[64];
    char szTitles[4][80];
    char szChat[256];
};

class G1OverheadStamps {
public:
    explicit G1OverheadStamps(size_t nSlots) : m_Slots(nSlots) {}
    G1OverheadStamps(const G1OverheadStamps &) = delete;
    G1OverheadStamps &operator=(const G1OverheadStamps &) = delete;

    // The slot's last two refreshes were made from this stamp.
    bool Settled(size_t nSlot, const G1OverheadStamp &s) const;
    // A refresh was made from the stamp.
    void Refreshed(size_t nSlot, const G1OverheadStamp &s);
    // The slot's node is new or gone, or its refresh reads what no stamp holds.
    void Forget(size_t nSlot);

private:
    struct Slot {
        G1OverheadStamp last;
        uint32_t nSame = 0; // refreshes in a row from the stamp
    };
    std::vector<Slot> m_Slots;
};
