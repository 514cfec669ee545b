#pragma once

#include <string>

// The money text of an amount with its unit (both TCVN3): up to 10000 "v unit"; above it split
// into "vạn" and the remainder ("q vạn r unit", or "q vạn unit" for a round amount). The bag,
// the storage box, the trade window and the guild panel show it through tcvn2utf8.
std::string MoneyText(int nValue, const char *pUnit);

// The TCVN3 units of the item windows.
const char *MoneyUnitSilver();    // "lượng"
const char *MoneyUnitCoin();      // "Xu"
const char *MoneyUnitBoundCoin(); // "Xu khóa"
