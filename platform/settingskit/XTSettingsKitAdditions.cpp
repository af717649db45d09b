/*
 * Gathers small helpers for settings rows: install checks, pixel rounding, the link from a row to
 * its cell, and text drawn as a slider image. The link is a weak reference stored among the row's
 * own properties, written by XTSetCellForSpecifier and checked again on each read by
 * XTCellForSpecifier.
 */
#include "platform/settingskit/XTSettingsKitAdditions.h"

#include <algorithm>
#include <cmath>

#include "platform/device/KQDeviceAnswers.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQRoot.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXScreen.h"

bool XTIsInternalInstall() { return KQDeviceAnswers::isInternalInstall(); }

bool XTBundleIsInstalledAtPath(const std::string& path) { return KQBundle::bundleWithPath(KQRoot::resolve(path)) != nullptr; }

GRRect XTRoundRectToPixel(GRRect rect, double scale) {
    // Guards the divisions below against a zero scale.
    if (scale <= 0) scale = 1;
    const double left = std::round(rect.origin.x * scale) / scale, top = std::round(rect.origin.y * scale) / scale;
    // The far edges are rounded, not the size, so two rectangles that share an edge still meet. At
    // scale 2, x 10.3 and width 5.3 give edges 10.5 and 15.5, so the width becomes 5.
    const double right = std::round((rect.origin.x + rect.size.width) * scale) / scale;
    const double bottom = std::round((rect.origin.y + rect.size.height) * scale) / scale;
    return GRRect{left, top, right - left, bottom - top};
}

std::shared_ptr<XTTableCell> XTCellForSpecifier(const XTSpecifierRef& specifier) {
    if (!specifier) return nullptr;
    auto reference = kq::as<XTWeakReference>(specifier->propertyForKey(XTTableCellKey).objectValue());
    // Null when the row has no reference, the cell is gone, or the object is not a table cell.
    auto cell = reference ? std::dynamic_pointer_cast<XTTableCell>(reference->object()) : nullptr;
    // A cell reused for another row no longer shows this one.
    return cell && (!cell->specifier() || cell->specifier() == specifier) ? cell : nullptr;
}

void XTSetCellForSpecifier(const XTSpecifierRef& specifier, const std::shared_ptr<XTTableCell>& cell) {
    if (!specifier) return;
    // A null cell removes the link instead of storing an empty one.
    if (!cell) {
        specifier->removePropertyForKey(XTTableCellKey);
        return;
    }
    specifier->setPropertyForKey(KQValue(std::static_pointer_cast<const KQObject>(XTWeakReference::make(cell))), XTTableCellKey);
}

UXImageRef XTSliderTextImage(const std::string& text, const UXFontRef& font, const UXColorRef& color) {
    UXTextAttributes attributes = UXTextAttributes::withFont(font);
    attributes.foregroundColor = color;
    auto shown = UXAttributedString::initWithString(text, attributes);
    const GRSize measured = shown->size();
    // The extra 3 of width matches the 3 the text is shifted by when drawn. A text measuring 12 by
    // 14 gets a canvas of 15 by 20.
    const GRSize canvas{measured.width + 3, std::max(measured.height, 20.0)};
    UXGraphicsBeginImageContextWithOptions(canvas, false, UXScreen::mainScreen()->scale());
    if (auto* context = UXGraphicsGetCurrentContext()) context->drawText(shown, GRRect{3, 0, measured.width, measured.height});
    auto image = UXGraphicsGetImageFromCurrentImageContext();
    // Balances the begin call above, and comes after the image has been taken from the context.
    UXGraphicsEndImageContext();
    return image;
}
