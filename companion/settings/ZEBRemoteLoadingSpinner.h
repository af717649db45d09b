#pragma once

// The row of a watch-fed pane that waits for the watch's answer: a white
// spinner stands in its cell's accessory (when the row has a cell) until
// the answer comes or another row starts waiting.

#include "platform/settingskit/XTSpecifier.h"

class ZEBRemoteLoadingSpinner {
public:
    // Stops any running spinner first; `hideDetail` also hides the cell's value text.
    void start(const XTSpecifierRef& row, bool hideDetail = false);
    void stop();
    const XTSpecifierRef& row() const { return row_; }

private:
    XTSpecifierRef row_;
    bool hidDetail_ = false;
};
