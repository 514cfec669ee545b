#pragma once

// The sprite composition of one NPC. Minimal for now: the own character's preview.
class KNpcRes {
public:
    void DrawCustom(int a, int nTemplateIndex, int b, int c, int d, int e);
};
