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
    std::string env;
    for (const char *p = name; *p; ++p) {
        char c = *p;
        if (c >= 'a' && c <= 'z')
            env += static_cast<char>(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')
            env += c;
        else if (c == '.')
            env += '_';
        else
            return 0;
    }
#ifdef __ANDROID__
    char buf[PROP_VALUE_MAX + 1] = {0};
    const char *v = __system_property_get(name, buf) > 0 ? buf : nullptr;
#else
    const char *v = std::getenv(env.c_str());
#endif
    if (!v)
        return 0;
    size_t n = std::strlen(v);
    if (n > kPropValueMax - 1)
        n = kPropValueMax - 1;
    std::memcpy(value, v, n);
    return static_cast<int>(n);
}

} // namespace host
