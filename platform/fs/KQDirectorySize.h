#pragma once

// A folder's byte count that goes on past what cannot be read, for callers
// that would rather log a lost subfolder than lose the whole count.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/KQError.h"

using KQEnumerationErrorHandler = std::function<void(const std::string& path, const KQErrorRef& error)>;

// Bytes of every regular file below path (links not followed), as
// KQFileManager::sizeOfDirectory counts them; each folder or item that cannot
// be read goes to the handler and is left out. Nil (with the error) only when
// the call itself fails. Test control: KQFileManagerTesting's
// "enumerateDirectory" fails the reading of a folder below `path`.
std::optional<uint64_t> KQSizeOfDirectoryContinuingPastErrors(const std::string& path,
                                                              const KQEnumerationErrorHandler& errorHandler,
                                                              KQErrorRef* error = nullptr);
