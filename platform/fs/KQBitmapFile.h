#pragma once

// One bitmap in one file, laid out to be read back memory-mapped: a 32-byte
// header ("KQBM", format 1, width, height, scale, flags) and then the
// pixels exactly as KQBitmap holds them (premultiplied ARGB, native byte
// order, rows top first). Files are written whole to a temporary name and
// renamed, so a reader never sees half an image. Paths are resolved under
// the state root.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/fs/KQBitmapStore.h"

// The file's bytes (empty when the bitmap is empty or does not fit its
// size), and a bitmap back from them (nullptr when they are no bitmap file);
// also how a bitmap crosses a connection.
std::vector<uint8_t> KQBitmapFileData(const KQBitmap& bitmap);
std::shared_ptr<const KQBitmap> KQBitmapFromFileData(const uint8_t* data, size_t size);

// No flags are defined yet; callers pass 0.
bool KQBitmapWriteToFile(const KQBitmap& bitmap, const std::string& path, uint32_t flags = 0);
// nullptr when the file is missing, short, or not a bitmap file.
std::shared_ptr<const KQBitmap> KQBitmapReadFromFile(const std::string& path, uint32_t flags = 0);
