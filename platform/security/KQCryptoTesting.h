#pragma once

// Test face of KQCrypto.
namespace KQCryptoTesting {

// The next secureRandomBytes draw fails (cleared between tests).
void failNextRandomDraw();

}  // namespace KQCryptoTesting
