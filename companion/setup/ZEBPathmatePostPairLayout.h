#pragma once

// Layout metrics the pages after pairing share, in points, each one of five
// by the phone's screen class (smallest first).

class ZEBPathmatePostPairLayout {
public:
    static double titleFontSize();
    static double detailFontSize();
    static double buttonWidth();
    static double detailEdgePadding();
    // The detail padding on three of the five classes.
    static double buttonEdgePadding();
    static double verticalTitleInset();
    static double restoreImageVerticalInsetFromBottomOfScreen();
    static double restoreButtonInsetFromBottomOfImage();
    static double setupButtonInsetFromBottomOfImage();
    static double interButtonVerticalPadding();
    static double interButtonHorizontalGap();
    static double wristDetailLabelInsetFromBottomOfImage();
    static double leftRightButtonInsetFromBottomDetailLabel();
};
