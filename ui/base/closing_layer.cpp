/*
 * Holds its own reference so that neither callback nor removal destroys the layer midway.
 */
#include "ui/base/closing_layer.h"

void KuiClosingLayer::closeSelf() {
    retain();
    if (m_pTarget && m_pCallback)
        (m_pTarget->*m_pCallback)(this);
    removeFromParent(true);
    release();
}
