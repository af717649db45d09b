#pragma once

// What the face daemon calls each face style it curates, as the phone's face
// screens title them ("Photos", "Kaleidoscope"); the collection service
// hands them to clients, which keep no names of their own.

#include <cstdint>
#include <optional>
#include <string>

// None for a style the daemon does not curate.
std::optional<std::string> QELDFaceStyleName(int64_t faceStyle);
