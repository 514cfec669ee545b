#pragma once

// Accounts and their roles, from the world description; roles created at run time live here
// too, for as long as the devserver runs. Safe from any thread.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "tools/mkworld/world_desc.h"

namespace devserver {

class AccountStore {
public:
    explicit AccountStore(const world::WorldDesc &w);

    // The login answer's result for an account and the digest text it sent: 1, 3 (unknown
    // account or wrong digest), or the account's own stored result (5, 11).
    uint32_t Login(const std::string &account, const std::string &digest) const;
    std::vector<world::RoleDesc> Roles(const std::string &account) const;
    bool FindRole(const std::string &account, const std::string &role, world::RoleDesc *pOut) const;
    // Creates a role from the world's new-role defaults: 1, or 0 when the name is taken on any
    // account or not 4..12 bytes in the client's code page (byte length given by the caller).
    int Create(const std::string &account, const std::string &name, int nameBytes, int sex, int series,
               int nativePlace);

private:
    mutable std::mutex m_mutex;
    world::NewRoleDesc m_newRole;
    std::vector<world::AccountDesc> m_accounts;
};

} // namespace devserver
