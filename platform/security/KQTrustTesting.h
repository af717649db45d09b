#pragma once

// Test face of trust evaluation.
namespace KQTrustTesting {
// A chain that the anchors trust then evaluates as trusted by a user
// decision (KQTrustResultType::Proceed) instead of through the anchors.
// Dropped by the test reset.
void setUserDecisionTrusts(bool enabled);
}  // namespace KQTrustTesting
