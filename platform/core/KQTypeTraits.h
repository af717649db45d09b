#pragma once

// Type traits that more than one module's templates need; one definition so
// their headers can meet in one file.

#include <memory>
#include <type_traits>

namespace kq::detail {

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

}  // namespace kq::detail
