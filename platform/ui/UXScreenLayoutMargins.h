#pragma once

// The layout margins full-width content keeps from the main screen's edges:
// 8 points above and below, 16 at the sides unless a test or a device's
// configuration gives others, set beside the screen's size and scale (see
// UXScreenTesting). Reset between tests. Any thread.

#include "platform/ui/UXView.h"

UXView::DirectionalEdgeInsets UXScreenDefaultDirectionalLayoutMargins();
void UXScreenSetDefaultDirectionalLayoutMargins(UXView::DirectionalEdgeInsets margins);
