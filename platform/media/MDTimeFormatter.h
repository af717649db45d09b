#pragma once

// Renders a time interval for a player's time labels. Style 1 (elapsed):
// "m:ss", or "h:mm:ss" from an hour, whole seconds rounded down. Style 2
// (remaining): the same led by "-", rounded up, so that the two labels of
// one position add up to the duration. A negative interval shows as 0; one
// that is not a finite number, or too large to count, as "--:--" (it is
// never turned into an integer).

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/KQObject.h"

inline constexpr int64_t MDTimeFormatterStyleElapsed = 1;
inline constexpr int64_t MDTimeFormatterStyleRemaining = 2;

class MDTimeFormatter : public KQObject {
    KQ_CLASS(MDTimeFormatter, KQObject)

public:
    static std::shared_ptr<MDTimeFormatter> init() { return std::shared_ptr<MDTimeFormatter>(new MDTimeFormatter()); }

    // Any other value formats as style 1.
    int64_t style() const { return style_; }
    void setStyle(int64_t style) { style_ = style; }
    std::string stringFromSeconds(double seconds) const;

protected:
    MDTimeFormatter() = default;

private:
    int64_t style_ = MDTimeFormatterStyleElapsed;
};
