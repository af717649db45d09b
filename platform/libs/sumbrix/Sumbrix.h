#pragma once

// The expression library's one entry. The calculator loads it by path and
// looks the symbol up by name, so the signature is fixed C.
//
// `expression` is a NUL-terminated 7-bit text (nullptr is refused).
// `capacity` is the most characters the library writes; `result` must hold
// capacity + 1 bytes. On true, `result` holds the value as a NUL-terminated
// text that reads back as a number inside a later expression. On false,
// `result` holds the empty text when capacity >= 0. `flag` is accepted and
// ignored.

#if !defined(__cplusplus)
#include <stdbool.h>
#endif

#if defined(__cplusplus)
extern "C" {
#endif

#define SUMBRIX_EXPORT __attribute__((visibility("default")))

SUMBRIX_EXPORT bool SumbrixPerformExpression(const char* expression, int capacity, int flag, char* result);

typedef bool (*SumbrixPerformExpressionFunction)(const char* expression, int capacity, int flag, char* result);

#if defined(__cplusplus)
}
#endif
