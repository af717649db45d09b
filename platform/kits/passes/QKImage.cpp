/*
 * Wraps decoded pass pictures with their scale and orientation, crops transparent margins, and
 * fits the pictures of an image set to a watch screen. An image set keeps PNG bytes by file name,
 * and the scale is read from that name whenever a picture is decoded. Logo access and resizing
 * therefore decode, work on the image and encode back under the same name. When a picture cannot
 * be decoded or encoded, the stored bytes stay as they were.
 */
#include "platform/kits/passes/QKImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/fs/KQBitmapStore.h"
#include "platform/kits/passes/QKPass.h"

std::shared_ptr<QKImage> QKImage::initWithGRImageScaleOrientation(UXImageRef image, double scale, int64_t orientation) {
    if (!image) return nullptr;
    auto out = std::shared_ptr<QKImage>(new QKImage());
    // Zero and negative scales become 1, so the stored scale can be used as a divisor.
    out->scale_ = scale > 0 ? scale : 1;
    out->image_ = UXImage::imageWithImageScale(image, out->scale_);
    out->orientation_ = orientation;
    return out;
}

std::shared_ptr<QKImage> QKImage::imageWithDataScale(const KQData& data, double scale) {
    // Data that does not decode gives a null image, which the initializer turns into nil.
    return initWithGRImageScaleOrientation(UXImage::imageWithDataScale(data, scale), scale, 1);
}

uint32_t QKImage::pixelWidth() const { return image_->bitmap() ? image_->bitmap()->width : 0; }
uint32_t QKImage::pixelHeight() const { return image_->bitmap() ? image_->bitmap()->height : 0; }

std::optional<KQData> QKImage::pngData() const { return UXImagePNGRepresentation(image_); }

UXImageRef QAFCreateImageByCroppingTransparentPadding(const UXImageRef& image, double scale) {
    const auto& bitmap = image ? image->bitmap() : nullptr;
    if (!bitmap || bitmap->width == 0 || bitmap->height == 0) return nullptr;
    // An opaque bitmap has no transparent margin, so the pixel scan is skipped and just the scale
    // is applied.
    if (bitmap->opaque) return UXImage::imageWithImageScale(image, scale);
    // Premultiplied ARGB in native order: the pixel's top byte is its alpha.
    auto alpha = [&](uint32_t x, uint32_t y) {
        uint32_t pixel;
        std::memcpy(&pixel, bitmap->pixels.data() + (size_t(y) * bitmap->width + x) * 4, 4);
        return pixel >> 24;
    };
    // The bounds start inside out, so the first visible pixel sets all four. If none is found,
    // left stays at the width and right at 0, which the test after the loop detects. Visible
    // columns 2 to 5 give left 2, right 5 and a cropped width of 5 - 2 + 1 = 4.
    uint32_t left = bitmap->width, right = 0, top = bitmap->height, bottom = 0;
    for (uint32_t y = 0; y < bitmap->height; ++y)
        for (uint32_t x = 0; x < bitmap->width; ++x)
            if (alpha(x, y)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (left > right) return nullptr;
    auto cropped = std::make_shared<KQBitmap>();
    cropped->width = right - left + 1;
    cropped->height = bottom - top + 1;
    cropped->scale = scale > 0 ? scale : 1;
    cropped->pixels.resize(size_t(cropped->width) * cropped->height * 4);
    for (uint32_t y = 0; y < cropped->height; ++y)
        std::memcpy(cropped->pixels.data() + size_t(y) * cropped->width * 4,
                    bitmap->pixels.data() + (size_t(top + y) * bitmap->width + left) * 4, size_t(cropped->width) * 4);
    return UXImage::imageWithBitmap(cropped);
}

// MARK: - Image sets' logo and watch sizing

namespace {

// "<name>@<n>x.png" is drawn at scale n; any other name at 1.
double imageScaleOfName(const std::string& name) {
    const std::string tail = "x.png";
    const size_t at = name.rfind('@');
    if (at == std::string::npos || name.size() < tail.size() ||
        name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return 1;
    const std::string digits = name.substr(at + 1, name.size() - tail.size() - at - 1);
    // At most two digits are accepted, which keeps stoi within range; "@100x.png" therefore counts
    // as scale 1, as does "@0x.png" below.
    if (digits.empty() || digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string::npos) return 1;
    const int scale = std::stoi(digits);
    return scale > 0 ? scale : 1;
}

std::string logoFileName(const std::map<std::string, KQData>& images) {
    if (images.count("logo.png")) return "logo.png";
    for (const auto& entry : images)
        if (entry.first.rfind("logo", 0) == 0) return entry.first;
    return {};
}

}  // namespace

std::shared_ptr<QKImage> QKImageSet::logo() const {
    const std::string name = logoFileName(images_);
    if (name.empty()) return nullptr;
    return QKImage::imageWithDataScale(images_.at(name), imageScaleOfName(name));
}

void QKImageSet::setLogo(const std::shared_ptr<QKImage>& logo) {
    const std::string name = logoFileName(images_);
    if (name.empty() || !logo) return;
    // The bytes go back under the name they were read from, so a set without a logo entry does not
    // gain one.
    if (auto data = logo->pngData()) images_[name] = std::move(*data);
}

void QKImageSet::resizeWithScreenSize(GRSize screenSize) {
    for (auto& [name, bytes] : images_) {
        const double scale = imageScaleOfName(name);
        UXImageRef image = UXImage::imageWithDataScale(bytes, scale);
        if (!image || !image->bitmap()) continue;
        // Sizes are compared in points: pixels divided by the scale from the name.
        const double width = image->bitmap()->width / scale, height = image->bitmap()->height / scale;
        double factor = 1;
        // The tighter side decides, and a screen side of zero or less sets no limit. At scale 2, a
        // 400 by 200 pixel image is 200 by 100 points; a screen 160 wide and 200 high gives a
        // factor of 0.8 and a result of 160 by 80 points.
        if (screenSize.width > 0 && width > screenSize.width) factor = std::min(factor, screenSize.width / width);
        if (screenSize.height > 0 && height > screenSize.height) factor = std::min(factor, screenSize.height / height);
        // Images that already fit keep their exact bytes; nothing is enlarged or encoded again.
        if (factor >= 1) continue;
        // Whole pixels, at least one, so the fitted image never exceeds the screen.
        const double newWidth = std::max(1.0, std::floor(width * factor * scale)) / scale;
        const double newHeight = std::max(1.0, std::floor(height * factor * scale)) / scale;
        UXImageRef resized = UXImage::imageScaledToSizeScale(image, {newWidth, newHeight}, scale);
        if (auto data = UXImagePNGRepresentation(resized)) bytes = std::move(*data);
    }
}

void QKImageSet::loadPDFArtFromBundle(const std::string&) {}
