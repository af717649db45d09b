#pragma once

// What a class answers without an instance: class-level operations by name
// (a page's "does it need to run" test) and the protocols the class adopts.
// A subclass inherits its superclasses' entries and may replace them.
//
//   KQ_REGISTER_CLASS_METHOD(ZEBPage, "controllerNeedsToRun", [](const KQArray&) { return KQValue(false); })
//   KQ_REGISTER_CONFORMANCE(ZEBPage, XKTPathmateController)

#include <functional>
#include <type_traits>
#include <typeinfo>

#include "platform/core/KQSelector.h"

using KQClassMethod = std::function<KQValue(const KQArray& arguments)>;

namespace KQClassHooks {

void addClassMethod(const KQClass* cls, const KQSelector& selector, KQClassMethod method);
// The entry of `cls` or of its nearest superclass that has one.
KQClassMethod classMethodForSelector(const KQClass* cls, const KQSelector& selector);
bool classRespondsToSelector(const KQClass* cls, const KQSelector& selector);
// The answer; nil when the class (or a null class) has no such operation.
KQValue performClassSelector(const KQClass* cls, const KQSelector& selector, const KQArray& arguments = {});

void addProtocol(const KQClass* cls, const std::type_info& protocol);
bool conformsToProtocol(const KQClass* cls, const std::type_info& protocol);
template <class P>
bool conformsTo(const KQClass* cls) {
    return conformsToProtocol(cls, typeid(P));
}

}  // namespace KQClassHooks

#define KQ_REGISTER_CLASS_METHOD(Class, selectorName, ...)                                     \
    namespace {                                                                                \
    const bool KQ_CONCAT(kqClassMethodRegistrar_, __LINE__) =                                  \
        (::KQClassHooks::addClassMethod(Class::kqClass(), selectorName, __VA_ARGS__), true);   \
    }

#define KQ_REGISTER_CONFORMANCE(Class, Protocol)                                               \
    static_assert(std::is_base_of_v<Protocol, Class>, #Class " does not adopt " #Protocol);    \
    namespace {                                                                                \
    const bool KQ_CONCAT(kqConformanceRegistrar_, __LINE__) =                                  \
        (::KQClassHooks::addProtocol(Class::kqClass(), typeid(Protocol)), true);               \
    }
