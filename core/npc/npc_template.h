#pragma once

// The fixed data of one NPC template row. Minimal for now: held by the template cache.
class KNpcTemplate {
public:
    int m_nTemplateRow = 0;
};

enum { MAX_NPC_TEMPLATE = 3000 };

// Templates read on first use and kept until the core release frees them.
extern KNpcTemplate *g_pNpcTemplate[MAX_NPC_TEMPLATE];
