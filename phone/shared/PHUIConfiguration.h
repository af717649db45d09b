#pragma once

// The phone app's layout constants by screen size class, read by its
// screens instead of measuring the device. The size class comes once from
// the longer side of the main screen's current display mode in pixels
// (0 for every size the table does not list); each answer is worked out
// once and then read from a static.

#include <cstdint>

#include "platform/ui/UXColor.h"

class PHUIConfiguration {
public:
    static double dialerLCDFontSize();
    static double dialerLCDFontSizeInCall();
    static double dialerLCDLabelFontSize();
    static double dialerLCDLabelFontSizeInCall();
    static UXColorRef dialerColor();
    static uint64_t screenSize();
    static uint64_t inCallControlAlignment();
    static uint64_t inCallControlSpacing();
    static uint64_t inCallBottomBarSpacing();
    static uint64_t inCallBottomBarLowerOffset();
    static uint64_t inCallBottomBarMaxTitleSize();
    static uint64_t inCallControlSize();
    static uint64_t inCallSlideToAnswerSize();
    static uint64_t inCallBottomBarAssetSize();
    static uint64_t handsetDialerSpacing();
    static uint64_t handsetDialerSize();
    static double yOffsetForDialerLCDView();
    static double yOffsetForParticipantsView();
    static double yParticipantsViewAdjustmentForKeypad();
    static bool canAutoRotateInCallUIForOcutel();
    static bool canAutoRotateInCallUIForOcutelAudio();
    static bool canRotateInCallUIOverlayForOcutel() { return false; }
    static uint64_t contentViewSizeForOcutel();
    static double topOffsetForOcutelUIInLandscapeMode();
    static double bottomOffsetForOcutelUIInLandscapeMode();
    static double pipWidth();
    static double pipWallInset();
    static double pipPartialHomeOffset();
    static double pipRadius();
    static uint64_t pipStatusBarPadding();
    static bool shouldUseFullScreenPeoplePicker();
    static uint64_t inCallOcutelOverlayUISize();
    static uint64_t tableViewCellVerticalSpacing();
    static uint64_t voicemailLayoutSpacing();
    static bool preferShorterStrings();

    // The size class of a longer side in pixels, by the table.
    static uint64_t screenSizeForLongerSide(int64_t pixels);
    // Forgets the size class (tests that change the screen).
    static void _resetScreenSize();
};
