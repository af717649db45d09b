#pragma once

#include <optional>

// Test face of KQDeviceAnswers.
namespace KQDeviceTesting {

// Overrides the internal-install answer; std::nullopt goes back to reading the file.
void setInternalInstall(std::optional<bool> value);

// Forgets the cached answer so the next call reads the file again.
void reset();

} // namespace KQDeviceTesting
