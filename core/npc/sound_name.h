#pragma once

#include <cstddef>

// A sound file name from a settings table as the sound player takes it: GBK to UTF-8, every '\'
// to '/', ASCII capitals to small letters, one leading '/' removed. A result that does not fit
// nSize bytes is stored empty (a name cut short would name another file) and gives false; an
// empty name stays empty.
bool g_SoundNameFromTable(const char *pName, char *pOut, size_t nSize);
