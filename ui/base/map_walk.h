#pragma once

#include "ui/base/scene_link.h"

// A walk the main scene leads to a position of a map, across maps through the server.
class iMapWalk {
public:
    virtual void RequestCrossMapPath(int nMapId, int nX, int nY) = 0;

protected:
    ~iMapWalk() = default;
};
using KMapWalkLink = KSceneLink<iMapWalk>;
