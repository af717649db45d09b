#pragma once
// The audio half of the export session: the first audio stream of a file
// re-encoded as AAC in an M4A container. The output is created new (never
// over an existing file, never through a symbolic link) with mode 0600, and
// removed again unless the export finished.
#include <functional>
#include <string>

#include "platform/core/KQError.h"

// `cancelled` is asked between frames; a cancelled export fails with MDErrorCode::Cancelled.
KQErrorRef MDExportAudioToM4A(const std::string& inputPath, const std::string& outputPath,
                              const std::function<bool()>& cancelled);
