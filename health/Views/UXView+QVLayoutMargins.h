#pragma once

// The layout margins the app's full-width content keeps from the screen edges.

#include "platform/ui/UXScreenLayoutMargins.h"
#include "platform/ui/UXView.h"

// The main screen's default margins (8 above and below, 16 at the sides unless the screen says otherwise).
inline UXView::DirectionalEdgeInsets qv_defaultDirectionalLayoutMargins() { return UXScreenDefaultDirectionalLayoutMargins(); }
