#pragma once

// The text-item list. Minimal for now: its currency text.
class KTextItem {
public:
    char m_szCurrency[64] = {};
};

extern KTextItem g_cTextItem;
