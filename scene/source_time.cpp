/*
 * Shifts a UTC calendar record ahead by a fixed number of hours and carries the overflow by hand
 * through weekday, day, month and year.
 */
#include "scene/source_time.h"

#include <cstring>

namespace {

constexpr int kHoursAhead = 7;

bool IsLeapYear(int nYear) {
    return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
}

int DaysInMonth(int nMonth, int nYear) {
    static const int s_Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (nMonth == 1)
        return IsLeapYear(nYear) ? 29 : 28;
    return s_Days[nMonth];
}

} // namespace

struct tm *GetSourceTime(time_t t) {
    static struct tm s_Time;
    std::memset(&s_Time, 0, sizeof s_Time);
    if (!gmtime_r(&t, &s_Time))
        return &s_Time;
    if (s_Time.tm_hour + kHoursAhead <= 23) {
        s_Time.tm_hour += kHoursAhead;
        return &s_Time;
    }
    // At most one day is carried. 20:00 on 31 December 2023 gives hour 27 % 24 = 3; day 32 exceeds
    // 31, so month 12 wraps to 0 and the date is 1 January 2024.
    s_Time.tm_hour = (s_Time.tm_hour + kHoursAhead) % 24;
    s_Time.tm_wday = (s_Time.tm_wday + 1) % 7;
    s_Time.tm_mday += 1;
    s_Time.tm_yday += 1;
    // tm_year counts from 1900.
    if (s_Time.tm_mday > DaysInMonth(s_Time.tm_mon, s_Time.tm_year + 1900)) {
        s_Time.tm_mday = 1;
        s_Time.tm_mon += 1;
        if (s_Time.tm_mon > 11) {
            s_Time.tm_mon = 0;
            s_Time.tm_yday = 0;
            s_Time.tm_year += 1;
        }
    }
    return &s_Time;
}
