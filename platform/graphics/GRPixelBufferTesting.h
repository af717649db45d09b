#pragma once
// Test face of pixel buffers: the next creations fail.
#include <cstddef>

// The next `count` calls of GRPixelBuffer::create answer an allocation failure.
void GRPixelBufferFailNextCreations(size_t count);
// The next `count` transfers fail.
void GRPixelTransferFailNextTransfers(size_t count);
