#pragma once

// Initialisers a class does not offer: each reports its own selector as
// unrecognised, the way performing an unknown selector does, and gives no
// object.

#include <memory>
#include <string>

#include "platform/core/KQObject.h"

namespace KQSelectors {

// The error line "-[<class> <selector>]: unrecognized selector".
void doesNotRecognizeSelector(const std::string& className, const std::string& selector);

template <class T>
std::shared_ptr<T> unavailableInitializer(const std::string& selector) {
    doesNotRecognizeSelector(T::kqClass()->name(), selector);
    return nullptr;
}

}  // namespace KQSelectors
