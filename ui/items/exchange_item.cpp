#include "ui/items/exchange_item.h"

bool KuiExchangeItem::s_bRefuseCreate = false;

KuiExchangeItem *KuiExchangeItem::create(const char *pTitle, int nCount, eng::Ref *pTarget, KuiCallbackN pCallback) {
    if (s_bRefuseCreate)
        return nullptr;
    auto *p = new KuiExchangeItem();
    if (!p->init()) {
        p->release();
        return nullptr;
    }
    p->m_Title = pTitle ? pTitle : "";
    p->m_nCount = nCount;
    p->m_pTarget = pTarget;
    p->m_pCallback = pCallback;
    p->autorelease();
    return p;
}

bool KuiExchangeItem::init() {
    return eng::Layer::init();
}

bool KuiExchangeItem::startHoanBinhEffect(const std::string &text, int nDuration) {
    m_Calls.push_back("startHoanBinhEffect " + text + " " + std::to_string(nDuration));
    return m_bEffectAccepts;
}

void KuiExchangeItem::closePopLayer(eng::Node *pNode) {
    if (m_pTarget && m_pCallback)
        (m_pTarget->*m_pCallback)(pNode);
    removeFromParent(true);
}
