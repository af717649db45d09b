/*
 * Hands five candidates per metric to XKTScreenValueGetRelevantValue and returns its pick, except
 * for the vertical gap between buttons, which is a plain 8. No result is stored here, so the
 * lookup runs again on every call.
 */
#include "companion/setup/ZEBPathmatePostPairLayout.h"

#include "platform/settingskit/XKTScreenValues.h"

double ZEBPathmatePostPairLayout::titleFontSize() { return XKTScreenValueGetRelevantValue({22, 24, 26, 26, 26}); }
double ZEBPathmatePostPairLayout::detailFontSize() { return XKTScreenValueGetRelevantValue({14, 14, 16, 16, 16}); }
double ZEBPathmatePostPairLayout::buttonWidth() { return XKTScreenValueGetRelevantValue({141.5, 141.5, 133, 133, 133}); }
double ZEBPathmatePostPairLayout::detailEdgePadding() { return XKTScreenValueGetRelevantValue({15, 43.5, 15, 49.5, 49.5}); }
// The detail padding is already resolved for the current phone when it goes into the second
// lookup, so d is one number and not a list. On the second class d is 43.5 and comes back
// unchanged; on the third, d is 15 but 72 is returned.
double ZEBPathmatePostPairLayout::buttonEdgePadding() {
    const double d = detailEdgePadding();
    return XKTScreenValueGetRelevantValue({d, d, 72, d, 72});
}
double ZEBPathmatePostPairLayout::verticalTitleInset() { return XKTScreenValueGetRelevantValue({67, 72, 87, 89, 89}); }
double ZEBPathmatePostPairLayout::restoreImageVerticalInsetFromBottomOfScreen() {
    return XKTScreenValueGetRelevantValue({143, 211.5, 203, 230.5, 320.5});
}
double ZEBPathmatePostPairLayout::restoreButtonInsetFromBottomOfImage() {
    return XKTScreenValueGetRelevantValue({15, 40, 40, 40, 40});
}
double ZEBPathmatePostPairLayout::setupButtonInsetFromBottomOfImage() {
    return XKTScreenValueGetRelevantValue({38, 69.9, 69, 69, 69});
}
double ZEBPathmatePostPairLayout::interButtonVerticalPadding() { return 8; }
double ZEBPathmatePostPairLayout::interButtonHorizontalGap() { return XKTScreenValueGetRelevantValue({5, 5, 7.5, 7.5, 7.5}); }
double ZEBPathmatePostPairLayout::wristDetailLabelInsetFromBottomOfImage() {
    return XKTScreenValueGetRelevantValue({12, 57, 44, 44, 44});
}
double ZEBPathmatePostPairLayout::leftRightButtonInsetFromBottomDetailLabel() {
    return XKTScreenValueGetRelevantValue({12, 17, 17, 17, 17});
}
