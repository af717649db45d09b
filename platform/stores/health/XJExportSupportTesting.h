#pragma once

// Test face of the export's store answers: a health record's exported
// properties as given (JSON kept byte for byte) and a scripted failure.
// Reset between tests.

#include "platform/core/KQError.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"

namespace XJExportSupportTesting {
// Unseeded records answer properties made from the record itself.
void seedExportedProperties(const KQUUID& record, KQDictionary properties);
// The next properties fetch answers none and this error.
void failNextExportedProperties(KQErrorRef error);
void reset();
}  // namespace XJExportSupportTesting
