#pragma once

#include "ui/base/scene_link.h"

struct KUiItemdObject;

// Opening the description panel of an item or a skill: the record as the panel that shows it
// knows it, and the code of where it is shown from.
class iDescOpener {
public:
    virtual void OpenDesc(int nKind, KUiItemdObject *pRecord, int nContainer) = 0;

protected:
    ~iDescOpener() = default;
};
using KDescOpenerLink = KSceneLink<iDescOpener>;
