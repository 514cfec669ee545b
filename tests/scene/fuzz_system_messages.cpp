// System messages and news in any bytes through the routing, the notice queue and the ticker's
// list, pick and scroll logic: the queue stays within its cap, every copied text is terminated
// within its buffer, the raiser's record is never written and the ticker's list only grows by a
// new message.
#include <cstdlib>

#include "system_message_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!notice_fuzz::Run(data, size))
        std::abort();
    return 0;
}
