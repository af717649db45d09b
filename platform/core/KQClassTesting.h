#pragma once

// Test face of the class registry: while a ScopedClassName lives, the name
// answers the given class (a test's stand-in of a class the program also
// has); the earlier answer comes back when it goes.

#include <string>

class KQClass;

namespace KQClassTesting {

class ScopedClassName {
public:
    ScopedClassName(std::string name, const KQClass* cls);
    ~ScopedClassName();
    ScopedClassName(const ScopedClassName&) = delete;
    ScopedClassName& operator=(const ScopedClassName&) = delete;

private:
    std::string name_;
    const KQClass* previous_;
};

}  // namespace KQClassTesting
