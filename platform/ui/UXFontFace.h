#pragma once

// The one face pictures draw text in, and by which the layout measures it,
// so a frame sized to its text holds the drawn text exactly: the free sans
// face every install has, set 9/10 as wide as it is designed (close to the
// system face's proportions). Internal to the interface module.

#include <optional>

#include "platform/ui/UXFont.h"

namespace kq::detail {

inline constexpr const char* kPictureFaceFamily = "DejaVu Sans";
inline constexpr double kPictureFaceWidth = 0.9;

// Pictures draw semibold and heavier weights in the face's bold.
inline bool drawsBold(UXFontWeight weight) { return weight >= UXFontWeight::Semibold; }

// A character's advance in ems, as drawn (the width above included); none
// for a character the face lacks.
std::optional<double> faceAdvanceInEms(char32_t character, bool bold);

}  // namespace kq::detail
