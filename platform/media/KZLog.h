#pragma once

// printf-style lines on numeric-level categories, with the media layer's own
// conversions: "%@" an object's description (KZTypeRef), "%C" a
// four-character code (uint32_t), "%{streamformat}" a stream format (const
// KZStreamBasicDescription*), "%{ptr}" a pointer. Everything else is printf's.
// Nothing is formatted (nor allocated) unless the category wants the level; a
// trailing newline is dropped.

#include "platform/log/KQLogCategory.h"

void KZLogWrite(KQLogCategory& category, int level, const char* format, ...);

#define KZLog(category, level, ...)                                              \
    do {                                                                         \
        if (KQLogCategoryWants((category), (level))) KZLogWrite((category), (level), __VA_ARGS__); \
    } while (0)
