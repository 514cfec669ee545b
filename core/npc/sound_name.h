#pragma once

#include <cstddef>

// A sound file name from a settings table as the sound player takes it: GBK to UTF-8, every '\'
// to '/', ASCII capitals to small letters, one leading '/' removed. The result is cut to fit
// nSize bytes and always terminated; an empty name stays empty.
void g_SoundNameFromTable(const char *pName, char *pOut, size_t nSize);
