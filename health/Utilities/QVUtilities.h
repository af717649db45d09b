#pragma once

// Plain functions the app's screens share: tab placement, source and device
// icons, predicates, time-scope names, demo mode and account status texts.
// Main thread: the icon caches are read and written without a lock.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQPredicate.h"
#include "platform/stores/health/XJClinicalAccount.h"
#include "platform/stores/health/XJHealthApp.h"
#include "platform/stores/health/XJSource.h"
#include "platform/ui/GRGeometry.h"
#include "platform/ui/UXGraphics.h"

class UXView;

// The app's tabs: 0 Rivora Data, 1 Medical ID, 2 Today, 3 Sources.
using QVTabIdentifier = uint64_t;
// A tab's place in the tab bar: 0 Today, 1 Rivora Data, 2 Sources, 3 Medical ID.
using QVTabPosition = uint64_t;

// The app's own default that turns demo data on.
inline constexpr const char QVUseDemoDataUserDefault[] = "UseDemoData";

// Any value outside the four tabs places like Rivora Data, at 1.
QVTabPosition QVIndexForTab(QVTabIdentifier tab);

// Each edge floored to the pixel grid of the view's screen.
GRRect QVFloorRectToViewScale(const UXView& view, GRRect rect);

// How far a table row's texts stand in from the table's sides (where a standard row draws its title).
inline constexpr double QVRowTextInset = 15;
// A cell's content view whose subviews follow its margins: its leading and trailing margins become the row's text
// inset, so they line up with the standard rows' titles.
void QVSetRowTextMargins(UXView& contentView);

// Opaque, at the screen's scale: a red cross on grey on internal installs,
// else a tint disc on white.
UXImageRef QVFallbackImage(GRSize size);
UXImageRef QVIconForBluetooth();
// Gym equipment: its maker's icon from the health interface, else the watch
// glyph; any other device: the Bluetooth icon.
UXImageRef QVIconForDevice(const XJDeviceRef& device);
// Nil for no source. App icons are loaded once and kept for the process.
UXImageRef QVIconForSource(const XJSourceRef& source);
bool QVSourceIsInstalled(const XJSource& source);

// Both: their AND; one: that one itself; none: none.
std::optional<KQPredicate> QVPredicateMatchingPredicates(const std::optional<KQPredicate>& a,
                                                         const std::optional<KQPredicate>& b);

// Nil outside year (0) to hour (4).
std::optional<std::string> QVStringForXJTimeScope(XJTimeScope timeScope, bool shortName);

bool QVIsRunningDemoMode();
std::string QVGetDemoDataResourceName();

// The status text of a health-records account, by its state (0 pending,
// 1 shown by its gateway's status, 2 inactive, 3 error, a new login needed or
// not); nil where there is nothing to show, and for no account.
std::optional<std::string> QVDisplayableStatusForAccount(const XJClinicalAccountRef& account);
// The text of a key in the app's own table "Quillmere-Localizable" (the key when missing).
std::string QVLocalizedString(const std::string& key);
