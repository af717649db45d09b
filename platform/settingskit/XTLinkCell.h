#pragma once

// Link-row cells of the settings kit: a cell with a badge, and a link cell
// whose icon loads lazily on the kit's icon-loading queue (never the main
// thread) while a placeholder shows. The keys of rows that open a pane bundle.

#include <memory>
#include <optional>
#include <string>

#include "platform/dispatch/KQQueue.h"
#include "platform/settingskit/XTTableCell.h"

// Pane-row keys (their values are ours).
inline constexpr const char* XTTableCellClassKey = XTCellClassKey;
inline constexpr const char XTBundleHasIconKey[] = "hasIcon";
inline constexpr const char XTBundleIsControllerKey[] = "isController";
inline constexpr const char XTSearchVeskaApplicationsBundlePath[] = "searchVeskaApplicationsBundlePath";
inline constexpr const char XTSearchVeskaInternalSettingsBundlePath[] = "searchVeskaInternalSettingsBundlePath";
// Where a row flagged XTSearchVeskaInternalSettingsBundlePath finds its pane, under the internal-install root.
inline constexpr const char XTInternalSettingsBundleFolder[] = "/OrvaneInternal/Library/VeskaPreferenceBundles/General";
inline constexpr const char XTAppSettingsBundleIDKey[] = "appSettingsBundleID";
inline constexpr const char XTIconImageShouldFlipForRightToLeftKey[] = "iconImageShouldFlipForRightToLeft";
inline constexpr const char XTSpecifierSearchPlistKey[] = "searchPlist";

// A cell that shows a badge text after its title (none hides it).
class XTBadgedTableCell : public XTTableCell {
    KQ_CLASS(XTBadgedTableCell, XTTableCell)

public:
    static std::shared_ptr<XTBadgedTableCell> init();
    const std::optional<std::string>& badgeText() const { return badge_; }
    void setBadgeText(std::optional<std::string> badge) { badge_ = std::move(badge); }

protected:
    XTBadgedTableCell() = default;

private:
    std::optional<std::string> badge_;
};

// A link row whose icon loads lazily off the main thread (XTTableCell).
class XTLinkCell : public XTBadgedTableCell {
    KQ_CLASS(XTLinkCell, XTBadgedTableCell)

public:
    static std::shared_ptr<XTLinkCell> init();

protected:
    XTLinkCell() = default;
    bool loadsLazyIconsAsynchronously() const override { return true; }
};

// The kit's blank icon, made once (safe from any queue).
UXImageRef XTBlankIconImage();
// Prepares `count` link cells ahead of their rows; answers how many are ready.
size_t createPrequeuedXTTableCells(size_t count);
// A prepared cell, or a new one when none is left.
std::shared_ptr<XTLinkCell> XTDequeuePrequeuedLinkCell();
