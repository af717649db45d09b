/*
 * Supplies the default look of the photos interface, holds the one theme currently in use, and
 * draws the border of a stacked photo. The current theme sits in a single mutex-guarded slot that
 * is filled with the default on first request. Replacing it only changes what later requests
 * return; views already styled are not told.
 */
#include "platform/photosinterface/XQInterfaceTheme.h"

#include <mutex>

KQ_REGISTER_CLASS(XQStackViewPhotoDecoration)
KQ_REGISTER_CLASS(XQInterfaceTheme)

std::shared_ptr<XQStackViewPhotoDecoration> XQStackViewPhotoDecoration::init() {
    return std::shared_ptr<XQStackViewPhotoDecoration>(new XQStackViewPhotoDecoration());
}

std::shared_ptr<XQInterfaceTheme> XQInterfaceTheme::init() { return std::shared_ptr<XQInterfaceTheme>(new XQInterfaceTheme()); }

UXColorRef XQInterfaceTheme::photoCollectionViewBackgroundColor() { return UXColor::whiteColor(); }
int64_t XQInterfaceTheme::photoCollectionViewBackgroundColorValue() { return 1; }
UXColorRef XQInterfaceTheme::emptyPlaceholderViewBackgroundColor() { return UXColor::whiteColor(); }
int64_t XQInterfaceTheme::emptyPlaceholderStyle() { return 1; }
UXColorRef XQInterfaceTheme::albumListBackgroundColor() { return UXColor::whiteColor(); }
UXColorRef XQInterfaceTheme::albumListSeparatorColor() { return UXColor::colorWithWhiteAlpha(0.8, 1); }
double XQInterfaceTheme::albumListRowHeight() { return 88; }

void XQInterfaceTheme::configureAlbumListTitleTextFieldAsOpaque(UXTextField& field, bool opaque) {
    // A label or field that is not opaque gets a clear background, so whatever lies behind it
    // shows through.
    field.setBackgroundColor(opaque ? UXColor::whiteColor() : UXColor::clearColor());
}

void XQInterfaceTheme::configureAlbumListTitleLabelAsOpaque(UXLabel& label, bool opaque) {
    label.setTextColor(UXColor::blackColor());
    label.setBackgroundColor(opaque ? UXColor::whiteColor() : UXColor::clearColor());
}

void XQInterfaceTheme::configureAlbumListSubtitleLabelAsOpaque(UXLabel& label, bool opaque) {
    label.setTextColor(UXColor::colorWithWhiteAlpha(0.5, 1));
    label.setBackgroundColor(opaque ? UXColor::whiteColor() : UXColor::clearColor());
}

void XQInterfaceTheme::configureAlbumListStackViewPhonePhotoDecoration(XQStackViewPhotoDecoration& decoration) {
    decoration.setBorderColor(UXColor::whiteColor());
    decoration.setBackgroundColor(UXColor::clearColor());
}

namespace {
struct Installed {
    std::mutex mutex;
    XQInterfaceThemeRef theme;
};
Installed& installed() {
    // Created on the first call, which C++ makes thread-safe, so it does not depend on the order
    // in which files initialise their globals.
    static Installed state;
    return state;
}
}  // namespace

XQInterfaceThemeRef XQInterfaceManager::currentTheme() {
    auto& state = installed();
    std::lock_guard lock(state.mutex);
    // Checked under the lock, so two first callers cannot install two defaults. Setting a null
    // theme therefore means going back to a new default at the next request.
    if (!state.theme) state.theme = XQInterfaceTheme::init();
    return state.theme;
}

void XQInterfaceManager::setCurrentTheme(XQInterfaceThemeRef theme) {
    auto& state = installed();
    std::lock_guard lock(state.mutex);
    state.theme = std::move(theme);
}

void XQStackViewPhotoDecoration::_drawAppearanceInContext(UXGraphicsContext& context) {
    const GRSize size = bounds().size;
    // The rectangle below is one unit smaller than the bounds, so at a side of 1 or less nothing
    // would remain of it.
    if (size.width <= 1 || size.height <= 1) return;
    UXGraphicsPath frame;
    // A stroke is centred on its path, so the half-unit inset keeps a line of width 1 inside the
    // bounds. For a width of 100 the path runs from 0.5 to 99.5 and the line covers 0 to 100.
    frame.addRect({0.5, 0.5, size.width - 1, size.height - 1});
    context.saveGState();
    // White stands in when no border colour has been set.
    context.setStrokeColor(borderColor_ ? borderColor_ : UXColor::whiteColor());
    context.setLineWidth(1);
    context.beginPath();
    context.addPath(frame);
    context.strokePath();
    context.restoreGState();
}
