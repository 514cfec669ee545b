// Any bytes as a region's object records and as the object table: the record walk stays
// inside the bytes and keeps to its order, and every filled object has terminated names,
// a known kind and its own slot.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/world/obj.h"
#include "core/world/obj_set.h"
#include "core/world/sub_world.h"

namespace {

struct Walk {
    const uint8_t *data;
    size_t size;
    uint64_t count = 0;
};

void OnRecord(void *p, const KRegionObjRecord &) {
    ++static_cast<Walk *>(p)->count;
}

bool Terminated(const char *p, size_t n) {
    return std::memchr(p, 0, n) != nullptr;
}

void Setup() {
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    Object = new KObj[MAX_OBJECT]();
    SubWorld = new KSubWorld[1]();
    SubWorld[0].m_Region.reset(new KRegion[MAX_REGION]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Setup();
    // An exact heap copy, so any read past the bytes is caught.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size]);
    if (size)
        std::memcpy(copy.get(), data, size);
    Walk w{copy.get(), size};
    const int n = g_ReadRegionObjRecords(copy.get(), size, OnRecord, &w);
    if (n < 0 || static_cast<uint64_t>(n) != w.count || w.count > KObjSet::REGION_OBJ_MAX ||
        (size >= 12 ? w.count * 24 > size - 12 : w.count != 0))
        std::abort();

    ObjSet.Init();
    if (!ObjSet.m_cTabFile.LoadFromBuffer(copy.get(), size))
        return 0;
    const int rows = ObjSet.m_cTabFile.GetHeight();
    for (int d = 0; d <= rows && d < 300; ++d) {
        const int kind = ObjSet.GetDataIDKind(d);
        if (kind < -1 || kind >= Obj_Kind_Num)
            std::abort();
        const int i = ObjSet.AddData(d, 0, d % MAX_REGION, 0, 0, 0, 0);
        if (i < 0)
            continue;
        const KObj &o = Object[i];
        if (o.m_nIndex != i || o.m_nKind < 0 || o.m_nKind >= Obj_Kind_Num || o.m_cImage.m_nTotalDir < 1 ||
            o.m_nDir < 0 || o.m_nDir > 63 || !Terminated(o.m_szName, sizeof(o.m_szName)) ||
            !Terminated(o.m_szImageName, sizeof(o.m_szImageName)) ||
            !Terminated(o.m_szSoundName, sizeof(o.m_szSoundName)) ||
            !Terminated(o.m_szImageDropName, sizeof(o.m_szImageDropName)))
            std::abort();
        Object[i].Remove(false);
        if (ObjSet.m_UseIdx.IsMember(i))
            std::abort();
    }
    return 0;
}
