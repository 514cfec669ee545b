/*
 * Looks a property up by name, in Android's property store or in the environment, and copies its
 * text into a fixed buffer. The name is checked and respelt as a variable name on both platforms,
 * so one with a character such as '-' gives nothing on Android too, though the look-up there uses
 * the original name.
 */
#include "platform/host/properties.h"

#include <cstdlib>
#include <cstring>
#include <string>

#ifdef __ANDROID__
#include <sys/system_properties.h>
#endif

namespace host {

int getSystemProperty(const char *name, char value[kPropValueMax]) {
    std::memset(value, 0, kPropValueMax);
    if (!name || !*name)
        return 0;
    // Read every frame by the renderer's switches: a usual name's variable is spelt on the
    // stack, a longer one in a string.
    char shortName[96];
    std::string longName;
    const size_t nName = std::strlen(name);
    if (nName >= sizeof(shortName))
        longName.resize(nName);
    char *env = nName < sizeof(shortName) ? shortName : &longName[0];
    for (size_t i = 0; i < nName; ++i) {
        const char c = name[i];
        if (c >= 'a' && c <= 'z')
            env[i] = static_cast<char>(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
            env[i] = c;
        else if (c == '.')
            env[i] = '_';
        else
            return 0;
    }
    env[nName] = 0;
#ifdef __ANDROID__
    char buf[PROP_VALUE_MAX + 1] = {0};
    const char *v = __system_property_get(name, buf) > 0 ? buf : nullptr;
#else
    const char *v = std::getenv(env);
#endif
    if (!v)
        return 0;
    size_t n = std::strlen(v);
    // A 100-byte value is cut to 91, so the last byte keeps its zero from the memset and the text
    // stays terminated.
    if (n > kPropValueMax - 1)
        n = kPropValueMax - 1;
    std::memcpy(value, v, n);
    return static_cast<int>(n);
}

} // namespace host
