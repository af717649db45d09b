#pragma once

// The view properties a program's appearance values reach (UXAppearanceApplying.h). A view
// remembers which of them were set on it directly: those keep their value whatever the
// appearance values say, as on the platform. A setter counts as direct unless it runs while
// appearance values are being applied.

#include <cstdint>

enum class UXAppearanceKey : uint8_t {
    BackgroundColor,
    TintColor,
    TextColor,
    Font,
    BarStyle,
    BarTintColor,
    Translucent,
    TitleTextAttributes,
    BackgroundImage,
    ShadowImage,
    SeparatorColor,
    SectionIndexColor,
    SectionIndexBackgroundColor,
    OnTintColor,
    ThumbTintColor,
    MinimumTrackTintColor,
    MaximumTrackTintColor,
    KeyboardAppearance,
    ProgressTintColor,
    TrackTintColor,
    PlaceholderColor,
    Count
};
static_assert(int(UXAppearanceKey::Count) <= 32, "a view keeps its directly set keys in 32 bits");

// Whether appearance values are being applied on this thread (their setters do not count as direct).
bool UXAppearanceIsApplying();

// While one lives, setters on this thread apply appearance values.
class UXAppearanceApplyingScope {
public:
    UXAppearanceApplyingScope();
    ~UXAppearanceApplyingScope();
    UXAppearanceApplyingScope(const UXAppearanceApplyingScope&) = delete;
    UXAppearanceApplyingScope& operator=(const UXAppearanceApplyingScope&) = delete;
};
