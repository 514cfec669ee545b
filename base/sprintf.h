#pragma once

#include <cstdarg>
#include <cstddef>

// The program's own formatter: %d %u %x %X %c %s %% with the flags "-" and "0"
// and a width; %f only in the bounded form. No precision, no length modifiers.
// Format outside data only with t_snprintf and the real buffer size.
#define K_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))

// Unbounded: the buffer must hold the result. Returns the characters written.
int t_sprintf(char *pBuffer, const char *pFormat, ...) K_PRINTF_FORMAT(2, 3);
// At most nSize - 1 characters and a terminator. Returns the characters written.
int t_snprintf(char *pBuffer, size_t nSize, const char *pFormat, ...) K_PRINTF_FORMAT(3, 4);
// Counts what t_sprintf would write; prints nothing.
int t_printf(const char *pFormat, ...) K_PRINTF_FORMAT(1, 2);

int t_vsprintf(char *pBuffer, const char *pFormat, va_list ap);
int t_vsnprintf(char *pBuffer, size_t nSize, const char *pFormat, va_list ap);
