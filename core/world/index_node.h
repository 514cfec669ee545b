#pragma once

#include "base/list.h"

// A list node that names a pool record by index. Records embed one for each list they can
// join; m_Ref is 1 while the node is linked and 0 otherwise.
class KIndexNode : public KNode {
public:
    int m_nIndex = 0;
    int m_Ref = 0;
};
