#pragma once

// Test face of the store library's binding. Reset between tests: the library
// and all its classes are there.

#include <string>

namespace KQStoreServicesTesting {
void setLibraryAvailable(bool available);
void setClassAvailable(const std::string& name, bool available);
}  // namespace KQStoreServicesTesting
