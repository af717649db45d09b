#pragma once

// Operations called by name: a row's getter and setter, a footer link's
// action, a bar button's action. Each class keeps a table from selector name
// to callable; a subclass inherits its superclasses' entries and may replace
// them. "Responds to" is a lookup in that table.
//
//   KQ_REGISTER_METHOD(ZEBPane, "toggle:specifier:", [](ZEBPane& self, const KQArray& args) {
//       self.toggle(args.get(0).boolValue(), args.get(1).objectValue());
//       return KQValue();
//   })
//
// Performing a selector the receiver does not answer reports one error line
// and gives nil; it never throws. A null receiver gives nil quietly.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class KQSelector {
public:
    KQSelector() = default;
    KQSelector(std::string name) : name_(std::move(name)) {}  // NOLINT: a selector is its name
    KQSelector(const char* name) : name_(name ? name : "") {}  // NOLINT

    const std::string& name() const { return name_; }
    bool isEmpty() const { return name_.empty(); }
    bool operator==(const KQSelector& other) const = default;

private:
    std::string name_;
};

using KQMethod = std::function<KQValue(KQObject& receiver, const KQArray& arguments)>;

namespace KQSelectors {

// Adds or replaces the entry of `cls` for `selector`.
void addMethod(const KQClass* cls, const KQSelector& selector, KQMethod method);

template <class T, class F>
void addMethod(const KQSelector& selector, F body) {
    addMethod(T::kqClass(), selector, [body = std::move(body)](KQObject& receiver, const KQArray& arguments) -> KQValue {
        auto* self = dynamic_cast<T*>(&receiver);
        if (!self) return {};
        if constexpr (std::is_void_v<std::invoke_result_t<F&, T&, const KQArray&>>) {
            body(*self, arguments);
            return {};
        } else {
            return KQValue(body(*self, arguments));
        }
    });
}

// The entry of `cls` or of its nearest superclass that has one.
KQMethod methodForSelector(const KQClass* cls, const KQSelector& selector);
bool instancesRespondToSelector(const KQClass* cls, const KQSelector& selector);
bool respondsToSelector(const KQObject* receiver, const KQSelector& selector);

// The method's answer; nil, with one error line, when the selector is empty
// or unknown to the receiver's class; nil when the receiver is null.
KQValue perform(const std::shared_ptr<KQObject>& receiver, const KQSelector& selector, const KQArray& arguments = {});

}  // namespace KQSelectors

#define KQ_REGISTER_METHOD(Class, selectorName, ...)                                           \
    namespace {                                                                                \
    const bool KQ_CONCAT(kqMethodRegistrar_, __LINE__) =                                       \
        (::KQSelectors::addMethod<Class>(selectorName, __VA_ARGS__), true);                   \
    }
