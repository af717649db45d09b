#pragma once

// Reads one archived object of a class known by name from a file.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"

struct VXArchiveReadResult {
    std::shared_ptr<KQObject> object;
    // Why there is no object: the read error, or what the decoder raised.
    KQErrorRef error;
    std::optional<std::string> exception;
};

VXArchiveReadResult VXReadArchivedObject(const std::string& path, const char* className);
