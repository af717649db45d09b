/*
 * Sorts devices by the main screen's reference size and works out where a label's text is drawn.
 * The device questions share readOnce, which measures the screen at the first call for a flag and
 * answers from the stored value after that. The text functions build on one another: the scaled
 * font gives the measured box, and the label's origin moves that box into the superview.
 */
#include "calculator/interface/CalculatorAppearance.h"

#include <mutex>
#include <optional>

#include "platform/core/KQShared.h"
#include "platform/ui/UXScreen.h"

namespace kq::detail {
namespace {

// Each flag is worked out on its own first read; a shared instance so tests start afresh.
struct DeviceClassFlags {
    std::mutex mutex;
    std::optional<bool> compact, wide, plusSize;
};

// The member pointer picks the flag. Measuring happens under the lock, so two threads that ask
// first at the same moment still measure once.
bool readOnce(std::optional<bool> DeviceClassFlags::*flag, bool (*compute)(GRSize))
{
    auto flags = KQShared<DeviceClassFlags>::get([] { return std::make_shared<DeviceClassFlags>(); });
    std::lock_guard<std::mutex> lock(flags->mutex);
    auto& value = (*flags).*flag;
    if (!value) value = compute(UXScreen::mainScreen()->referenceBounds().size);
    return *value;
}

}  // namespace
}  // namespace kq::detail

bool isCompactDevice()
{
    return kq::detail::readOnce(&kq::detail::DeviceClassFlags::compact, [](GRSize s) { return s.height <= 568; });
}

bool isWideDevice()
{
    return kq::detail::readOnce(&kq::detail::DeviceClassFlags::wide, [](GRSize s) { return s.width > 375; });
}

bool isPlusSizeDevice()
{
    return kq::detail::readOnce(&kq::detail::DeviceClassFlags::plusSize, [](GRSize s) { return s.height > 812; });
}

UXFontRef scaledFont(const UXLabel& label)
{
    UXFontRef font = label.font();
    return UXFont::fontWithDescriptorSize(font->fontDescriptor(), font->pointSize() * label.actualScaleFactor());
}

GRRect effectiveTextBounds(const UXLabel& label)
{
    UXFontRef font = scaledFont(label);
    GRFloat height = font->ascender() - font->descender();
    GRFloat width = 0;
    if (auto text = label.text()) {
        UXTextAttributes attributes = label.defaultAttributes();
        attributes.font = font;
        width = UXAttributedString::initWithString(*text, attributes)->size().width;
    }
    GRFloat frameWidth = label.frame().size.width;
    GRFloat x = 0;
    switch (label.textAlignment()) {
    // With a frame 100 wide and text 60 wide, centred text starts at 20 and right-aligned text at
    // 40.
    case UXTextAlignment::Center: x = (frameWidth - width) * 0.5; break;
    case UXTextAlignment::Right: x = frameWidth - width; break;
    default: break;
    }
    // The baseline lies one ascender below the box's top: a baseline at 40 with an ascender of 30
    // gives y = 10.
    GRFloat y = label.lastLineBaseline() - font->ascender();
    return {x, y, width, height};
}

GRRect effectiveTextFrame(const UXLabel& label)
{
    GRRect bounds = effectiveTextBounds(label);
    GRRect frame = label.frame();
    return bounds.offsetBy(frame.origin.x, frame.origin.y);
}
