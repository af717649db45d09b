#pragma once

// The layout margins the app's full-width content keeps from the screen edges.

#include "platform/kits/healthinterface/XJHealthUIViewControllers.h"
#include "platform/ui/UXView.h"

inline UXView::DirectionalEdgeInsets qv_defaultDirectionalLayoutMargins() { return {8, XJCellXPadding, 8, XJCellXPadding}; }
