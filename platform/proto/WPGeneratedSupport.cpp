/*
 * Turns an index at or past a list's count into a KQRangeException naming both numbers.
 */
#include "platform/proto/WPGeneratedSupport.h"

#include <string>

void wpCheckIndex(size_t index, size_t count) {
    if (index >= count)
        throw KQException(KQRangeException,
                          "idx (" + std::to_string(index) + ") is out of range (" + std::to_string(count) + ")");
}
