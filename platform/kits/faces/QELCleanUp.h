#pragma once

// The watch-face library's clean-up when the companion app is removed. The
// face library is not built yet: the call is recorded (test face below) and
// logged, and clears nothing.

void QELCleanUpForZizaziRemoval();

namespace QELCleanUpTesting {
int cleanUpCount();
void reset();
}  // namespace QELCleanUpTesting
