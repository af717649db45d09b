/*
 * Picks layout values by sorting the main screen into a class from 0 to 8 and using that class as
 * the column index into constant tables. The class is measured on the first query and kept in one
 * shared Decided object, so a later change of display mode has no effect until _resetScreenSize()
 * drops it. Table getters go through once(), which asks screenSize() on each call and then reads
 * one element. The in-call font getters replace the value for class 0, the participants offset
 * adds two rows, and rotation depends on the device idiom instead of the class.
 */
#include "phone/shared/PHUIConfiguration.h"

#include <algorithm>
#include <array>

#include "phone/shared/PHPreferences.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQOnce.h"
#include "platform/ui/UXScreen.h"

namespace {

// Nine columns match the nine results of screenSizeForLongerSide(). A new class needs a larger
// size here and an entry in each row, because an initializer that is too short compiles and fills
// the remaining columns with zero.
template <class T>
using Row = std::array<T, 9>;

// Size classes 0 to 8, one column each.
constexpr Row<double> kDialerLCDFontSize = {34.5, 38.5, 34.5, 34.5, 34.5, 34.5, double(43.3f), 34.5, 34.5};
constexpr Row<double> kDialerLCDLabelFontSize = {18, 18, 18, 18, 18, 18, 15, 18, 18};
constexpr Row<uint64_t> kInCallControlAlignment = {3, 0, 3, 3, 1, 2, 0, 3, 3};
constexpr Row<uint64_t> kInCallControlSpacing = {0, 2, 1, 1, 5, 5, 2, 4, 1};
constexpr Row<uint64_t> kInCallBottomBarSpacing = {1, 2, 1, 1, 5, 6, 3, 4, 1};
constexpr Row<uint64_t> kInCallBottomBarLowerOffset = {1, 2, 4, 4, 5, 1, 3, 4, 4};
constexpr Row<uint64_t> kInCallBottomBarMaxTitleSize = {1, 2, 2, 2, 2, 2, 2, 2, 2};
constexpr Row<uint64_t> kInCallControlSize = {2, 2, 2, 2, 2, 4, 4, 3, 2};
constexpr Row<uint64_t> kInCallSlideToAnswerSize = {2, 2, 2, 2, 2, 3, 3, 2, 2};
constexpr Row<uint64_t> kInCallBottomBarAssetSize = {2, 2, 2, 2, 2, 3, 3, 2, 2};
// Differs from kInCallBottomBarSpacing only for class 0 (0 here, 1 there), so the two rows can't
// be merged.
constexpr Row<uint64_t> kHandsetDialerSpacing = {0, 2, 1, 1, 5, 6, 3, 4, 1};
constexpr Row<uint64_t> kHandsetDialerSize = {2, 3, 2, 2, 3, 4, 4, 4, 2};
// Negative values are intended: classes 2 and 7 move by -61, while class 3 uses 136.
constexpr Row<double> kYOffsetForDialerLCDView = {80, 114, -61, 136, 168.5, 188, 126.5, -61, 136};
constexpr Row<double> kYParticipantsViewAdjustmentForKeypad = {18.5, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr Row<uint64_t> kContentViewSizeForOcutel = {2, 2, 2, 2, 2, 2, 1, 3, 2};
// Only class 6 departs from zero, here with -40 and in the bottom row with 25.
constexpr Row<double> kTopOffsetForOcutelUIInLandscapeMode = {0, 0, 0, 0, 0, 0, -40, 0, 0};
constexpr Row<double> kBottomOffsetForOcutelUIInLandscapeMode = {0, 0, 0, 0, 0, 0, 25, 0, 0};
constexpr Row<double> kPipWidth = {75, 86.25, 138, 138, 86.25, 86.25, 86.25, 184, 138};
constexpr Row<double> kPipWallInset = {13, 13, 13, 13, 22, 22, 13, 54, 13};
constexpr Row<double> kPipPartialHomeOffset = {0, 0, 0, 0, 2.5, 0, 0, 0, 0};
constexpr Row<double> kPipRadius = {4, 4, 4, 4, 17, 4, 4, 4, 4};
constexpr Row<uint64_t> kPipStatusBarPadding = {1, 2, 1, 1, 5, 5, 2, 1, 1};
constexpr Row<bool> kShouldUseFullScreenPeoplePicker = {true, true, false, false, true, true, true, false, false};
constexpr Row<uint64_t> kInCallOcutelOverlayUISize = {2, 2, 3, 3, 2, 2, 2, 3, 3};
constexpr Row<uint64_t> kTableViewCellVerticalSpacing = {1, 1, 1, 1, 1, 1, 1, 2, 1};
constexpr Row<uint64_t> kVoicemailLayoutSpacing = {2, 2, 2, 2, 2, 2, 3, 2, 2};
constexpr Row<bool> kPreferShorterStrings = {true, false, false, false, false, false, false, false, false};

// Every answer decided once per process (dropped by the test reset).
struct Decided {
    // The flag and the result live in one object so that a reset discards both; a fresh flag makes
    // the next query measure again.
    KQOnce sizeOnce;
    uint64_t size = 0;
};

// Don't hold the returned reference across _resetScreenSize(), which drops the object behind it.
Decided& decided() {
    return *KQShared<Decided>::get([] { return std::make_shared<Decided>(); });
}

// The answer of the row for this screen; the class itself is decided once.
template <class T>
T once(const Row<T>& row) {
    // std::array's operator[] does no bounds check. The index stays in range because
    // screenSizeForLongerSide() returns nothing above 8. A longer side of 2436 gives class 4, so
    // kPipRadius yields 17.
    return row[PHUIConfiguration::screenSize()];
}

}  // namespace

// Matches exact pixel counts, not ranges: 2436 gives 4, but 2435 falls to 0. The pairs 1334/2001,
// 1624/2436 and 1792/2688 are each in the ratio 2:3, one length at two pixel densities, and so
// share a class.
uint64_t PHUIConfiguration::screenSizeForLongerSide(int64_t pixels) {
    switch (pixels) {
    case 1334: case 2001: return 1;
    case 1024: case 2048: return 2;
    case 2224: return 3;
    case 1624: case 2436: return 4;
    case 1792: case 2688: return 5;
    case 2208: return 6;
    case 2732: return 7;
    case 2388: return 8;
    default: return 0;
    }
}

void PHUIConfiguration::_resetScreenSize() { KQShared<Decided>::reset(); }

uint64_t PHUIConfiguration::screenSize() {
    auto& d = decided();
    d.sizeOnce.call([&] {
        GRSize mode = UXScreen::mainScreen()->currentModeSize();
        // Taking the larger side makes the result independent of orientation: 1125 by 2436 and
        // 2436 by 1125 both give 2436. The cast drops any fraction before the exact match.
        d.size = screenSizeForLongerSide(static_cast<int64_t>(std::max(mode.width, mode.height)));
        KQLogDefault(PHDefaultLog(), "Determined screen size to be %ld", static_cast<long>(d.size));
    });
    return d.size;
}

double PHUIConfiguration::dialerLCDFontSize() { return once(kDialerLCDFontSize); }
// Class 0 gets 30.5 during a call instead of the table's 34.5; the other classes keep their normal
// size.
double PHUIConfiguration::dialerLCDFontSizeInCall() { return screenSize() == 0 ? 30.5 : dialerLCDFontSize(); }
double PHUIConfiguration::dialerLCDLabelFontSize() { return once(kDialerLCDLabelFontSize); }
// Same pattern as the number font: class 0 drops from 18 to 10.
double PHUIConfiguration::dialerLCDLabelFontSizeInCall() { return screenSize() == 0 ? 10 : dialerLCDLabelFontSize(); }

// The color is created on the first call and shared afterwards; it doesn't depend on the size
// class, so a reset leaves it alone.
UXColorRef PHUIConfiguration::dialerColor() {
    static const UXColorRef color = UXColor::whiteColor();
    return color;
}

uint64_t PHUIConfiguration::inCallControlAlignment() { return once(kInCallControlAlignment); }
uint64_t PHUIConfiguration::inCallControlSpacing() { return once(kInCallControlSpacing); }
uint64_t PHUIConfiguration::inCallBottomBarSpacing() { return once(kInCallBottomBarSpacing); }
uint64_t PHUIConfiguration::inCallBottomBarLowerOffset() { return once(kInCallBottomBarLowerOffset); }
uint64_t PHUIConfiguration::inCallBottomBarMaxTitleSize() { return once(kInCallBottomBarMaxTitleSize); }
uint64_t PHUIConfiguration::inCallControlSize() { return once(kInCallControlSize); }
uint64_t PHUIConfiguration::inCallSlideToAnswerSize() { return once(kInCallSlideToAnswerSize); }
uint64_t PHUIConfiguration::inCallBottomBarAssetSize() { return once(kInCallBottomBarAssetSize); }
uint64_t PHUIConfiguration::handsetDialerSpacing() { return once(kHandsetDialerSpacing); }
uint64_t PHUIConfiguration::handsetDialerSize() { return once(kHandsetDialerSize); }
double PHUIConfiguration::yOffsetForDialerLCDView() { return once(kYOffsetForDialerLCDView); }
double PHUIConfiguration::yParticipantsViewAdjustmentForKeypad() { return once(kYParticipantsViewAdjustmentForKeypad); }
// Follows the LCD offset, so changing that row moves the participants view too. Class 0 gives 80 +
// 18.5 = 98.5; the other classes add 0.
double PHUIConfiguration::yOffsetForParticipantsView() {
    return yOffsetForDialerLCDView() + yParticipantsViewAdjustmentForKeypad();
}

// Asks the device on each call, so neither the stored size class nor its reset affects the answer.
bool PHUIConfiguration::canAutoRotateInCallUIForOcutel() {
    return UXDevice::currentDevice()->userInterfaceIdiom() == UXUserInterfaceIdiom::Pad;
}
bool PHUIConfiguration::canAutoRotateInCallUIForOcutelAudio() { return canAutoRotateInCallUIForOcutel(); }

uint64_t PHUIConfiguration::contentViewSizeForOcutel() { return once(kContentViewSizeForOcutel); }
double PHUIConfiguration::topOffsetForOcutelUIInLandscapeMode() { return once(kTopOffsetForOcutelUIInLandscapeMode); }
double PHUIConfiguration::bottomOffsetForOcutelUIInLandscapeMode() { return once(kBottomOffsetForOcutelUIInLandscapeMode); }
double PHUIConfiguration::pipWidth() { return once(kPipWidth); }
double PHUIConfiguration::pipWallInset() { return once(kPipWallInset); }
double PHUIConfiguration::pipPartialHomeOffset() { return once(kPipPartialHomeOffset); }
double PHUIConfiguration::pipRadius() { return once(kPipRadius); }
uint64_t PHUIConfiguration::pipStatusBarPadding() { return once(kPipStatusBarPadding); }
bool PHUIConfiguration::shouldUseFullScreenPeoplePicker() { return once(kShouldUseFullScreenPeoplePicker); }
uint64_t PHUIConfiguration::inCallOcutelOverlayUISize() { return once(kInCallOcutelOverlayUISize); }
uint64_t PHUIConfiguration::tableViewCellVerticalSpacing() { return once(kTableViewCellVerticalSpacing); }
uint64_t PHUIConfiguration::voicemailLayoutSpacing() { return once(kVoicemailLayoutSpacing); }
bool PHUIConfiguration::preferShorterStrings() { return once(kPreferShorterStrings); }
