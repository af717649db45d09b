#pragma once

// Row keys and helpers of the settings kit that the watch settings list and
// its panes use beyond the list controller.

#include <memory>
#include <string>

#include "platform/graphics/GRGeometry.h"
#include "platform/settingskit/XTSpecifier.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXGraphics.h"

class XTTableCell;

// A number shown as the row cell's badge.
inline constexpr const char XTBadgeNumberKey[] = "badgeNumber";
// A title-value row whose value the user can copy.
inline constexpr const char XTCopyableCellKey[] = "isCopyable";
// A text row that closes its page when its field returns.
inline constexpr const char XTEditableTableCellTextFieldShouldPopOnReturn[] = "textFieldShouldPopOnReturn";
// The cell that shows the row, held weakly (an XTWeakReference); set by lists that keep it.
inline constexpr const char XTTableCellKey[] = "cellObject";
// The queue (a KQQueue object) a lazy icon loads on instead of the kit's.
inline constexpr const char XTLazyIconLoadingCustomQueue[] = "lazyIconLoadingCustomQueue";
// The row file of an app's own settings.
inline constexpr const char XTPlistNameKey[] = "plistName";
// A slider row's end images (UXImage objects), which its slider shows beside its track.
inline constexpr const char XTSliderLeftImageKey[] = "leftImage";
inline constexpr const char XTSliderRightImageKey[] = "rightImage";
// An end image made of a text ("L", "A"): in `font` and `color`, 3 in from its leading edge, at least 20 tall.
UXImageRef XTSliderTextImage(const std::string& text, const UXFontRef& font, const UXColorRef& color);
// A group row's header view (an XTHeaderFooterView object), shown in place of its title.
inline constexpr const char XTHeaderViewKey[] = "headerView";
// The cell height kit lists use for "automatic".
inline constexpr double XTTableViewAutomaticDimension = -1;

// An internal build of the phone.
bool XTIsInternalInstall();
// Whether a loadable bundle is installed at `path` (a folder with its manifest), under the state root.
bool XTBundleIsInstalledAtPath(const std::string& path);
// The rectangle with its edges on whole device pixels of `scale`.
GRRect XTRoundRectToPixel(GRRect rect, double scale);

// The row's cell, when a list recorded it.
std::shared_ptr<XTTableCell> XTCellForSpecifier(const XTSpecifierRef& specifier);
void XTSetCellForSpecifier(const XTSpecifierRef& specifier, const std::shared_ptr<XTTableCell>& cell);
