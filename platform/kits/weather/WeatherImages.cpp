/*
 * Keeps named images in one process-wide table, recolours bitmaps and handles the provider's
 * attribution link. The cache object holds no images itself: its methods all work on the table in
 * this file, under that table's mutex.
 */
#include "platform/kits/weather/WeatherImages.h"

#include <cairo.h>

#include <cctype>
#include <map>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/fs/KQBitmapStore.h"
#include "platform/kits/weather/WeatherServices.h"
#include "platform/kits/weather/WeatherUI.h"
#include "platform/ui/UXApplication.h"

UXColorRef WeatherGrayColor() { return UXColor::colorWithWhiteAlpha(1, WeatherTextAlpha(1)); }

namespace {

struct ImageTable {
    std::mutex mutex;
    std::map<std::string, UXImageRef> images;
};

ImageTable& table()
{
    static ImageTable images;
    static std::once_flag once;
    // The hook goes through removeAllImages, which takes the mutex and calls table() again, so it
    // has to run after this registration has returned.
    std::call_once(once, [] { kq::detail::addTestResetHook([] { WeatherImageCache::sharedCache().removeAllImages(); }); });
    return images;
}

}  // namespace

WeatherImageCache& WeatherImageCache::sharedCache()
{
    static WeatherImageCache cache;
    return cache;
}

UXImageRef WeatherImageCache::imageNamedWithMaker(const std::string& name, const std::function<UXImageRef()>& maker)
{
    auto& images = table();
    {
        std::lock_guard lock(images.mutex);
        if (auto found = images.images.find(name); found != images.images.end()) return found->second;
    }
    // The maker runs with the lock released, so it may use this cache itself without a deadlock. A
    // null result is not stored, and the next call tries again.
    UXImageRef made = maker ? maker() : nullptr;
    if (!made) return nullptr;
    std::lock_guard lock(images.mutex);
    // If two threads made the same image at once, emplace keeps the first and both callers get
    // that one.
    return images.images.emplace(name, made).first->second;
}

void WeatherImageCache::removeAllImages()
{
    auto& images = table();
    std::lock_guard lock(images.mutex);
    images.images.clear();
}

size_t WeatherImageCache::_count() const
{
    auto& images = table();
    std::lock_guard lock(images.mutex);
    return images.images.size();
}

UXImageRef WeatherImageRecoloredSourceIn(const UXImageRef& image, const UXColorRef& color)
{
    if (!image || !image->bitmap() || !color) return nullptr;
    const KQBitmap& source = *image->bitmap();
    // Works on a copy, so the pixels of the given image stay as they were.
    auto bitmap = std::make_shared<KQBitmap>(source);
    bitmap->opaque = false;
    const int stride = int(source.width) * 4;
    // Cairo must agree that rows are packed at four bytes a pixel, since it draws straight into
    // the copied pixels.
    if (stride != cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, int(source.width))) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(bitmap->pixels.data(), CAIRO_FORMAT_ARGB32,
                                                                   int(source.width), int(source.height), stride);
    cairo_t* cr = cairo_create(surface);
    // Source-in: the colour, kept only where the image has coverage.
    cairo_set_operator(cr, CAIRO_OPERATOR_IN);
    cairo_set_source_rgba(cr, color->red(), color->green(), color->blue(), color->alpha());
    // A pixel with coverage 0.5 painted in opaque red becomes red at alpha 0.5; one without
    // coverage stays clear.
    cairo_paint(cr);
    cairo_destroy(cr);
    // Cairo only borrows the pixels, so drawing is flushed and the surface released before the
    // bitmap is passed on.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    return UXImage::imageWithBitmap(bitmap, {}, image->size());
}

KQURL WeatherAttributionURLForTrafficParameter(const std::string& parameter)
{
    // Only letters and digits are kept, so the value cannot add query items of its own: "a&b=1"
    // becomes "ab1".
    std::string safe;
    for (char c : parameter)
        if (std::isalnum(static_cast<unsigned char>(c))) safe += c;
    return *KQURL::URLWithString(std::string(kWeatherProviderBaseURL) + "attribution?traffic=" + safe);
}

bool WeatherOpenAttributionURL(const KQURL& url)
{
    if (url.scheme() != "https") return false;
    // True means the link was handed to the application, not that it opened.
    UXApplication::sharedApplication()->openURLOptionsCompletionHandler(url, {});
    return true;
}
