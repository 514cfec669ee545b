#pragma once

// On Android the host log goes to the system log (__android_log_write) instead of standard error.
namespace host {

#ifdef __ANDROID__
void installAndroidLog();
#endif

} // namespace host
