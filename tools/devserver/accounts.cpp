/*
 * Keeps accounts and their roles in memory and answers logins, role lookups and role creation from
 * them. The constructor copies the world's accounts and new-role defaults, so a created role
 * changes this copy and not the description. One mutex guards the account list, and roles go out
 * as copies, so a caller holds nothing that points into the store.
 */
#include "tools/devserver/accounts.h"

namespace devserver {

AccountStore::AccountStore(const world::WorldDesc &w) : m_newRole(w.newRole), m_accounts(w.accounts) {}

uint32_t AccountStore::Login(const std::string &account, const std::string &digest) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const world::AccountDesc &a : m_accounts) {
        if (a.name != account)
            continue;
        // The digest is checked before the stored result, so a wrong one gives the same 3 as an
        // unknown account.
        if (a.digest != digest)
            return 3;
        return a.result;
    }
    return 3;
}

std::vector<world::RoleDesc> AccountStore::Roles(const std::string &account) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const world::AccountDesc &a : m_accounts)
        if (a.name == account)
            return a.roles;
    return {};
}

bool AccountStore::FindRole(const std::string &account, const std::string &role, world::RoleDesc *pOut) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const world::AccountDesc &a : m_accounts) {
        if (a.name != account)
            continue;
        for (const world::RoleDesc &r : a.roles) {
            if (r.name == role) {
                if (pOut)
                    *pOut = r;
                return true;
            }
        }
    }
    return false;
}

int AccountStore::Create(const std::string &account, const std::string &name, int nameBytes, int sex, int series,
                         int nativePlace) {
    if (nameBytes < 4 || nameBytes > 12)
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    world::AccountDesc *pOwner = nullptr;
    // Runs through all accounts even after the owner is found, because a role name must be unused
    // on every one.
    for (world::AccountDesc &a : m_accounts) {
        for (const world::RoleDesc &r : a.roles)
            if (r.name == name)
                return 0;
        if (a.name == account)
            pOwner = &a;
    }
    if (!pOwner)
        return 0;
    // An empty list of places allows any nativePlace; otherwise the value must be in the list.
    bool placeOk = m_newRole.nativePlaces.empty();
    for (int p : m_newRole.nativePlaces)
        placeOk = placeOk || p == nativePlace;
    if (!placeOk)
        return 0;
    world::RoleDesc r;
    r.name = name;
    r.sex = sex;
    r.series = series;
    r.level = m_newRole.level;
    r.money = m_newRole.money;
    r.life = m_newRole.life;
    r.mana = m_newRole.mana;
    r.stamina = m_newRole.stamina;
    r.skills = m_newRole.skills;
    r.leftSkill = m_newRole.leftSkill;
    r.items = m_newRole.items;
    pOwner->roles.push_back(r);
    return 1;
}

} // namespace devserver
