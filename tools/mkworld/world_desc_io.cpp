#include "tools/mkworld/world_desc.h"

// Stand-in until the server description's files are written.
namespace world {

bool WriteServerDesc(const WorldDesc &, const std::string &, std::string *pError) {
    if (pError)
        *pError = "server description: not written yet";
    return false;
}

bool ReadServerDesc(const std::string &, WorldDesc *, std::string *pError) {
    if (pError)
        *pError = "server description: not read yet";
    return false;
}

} // namespace world
