#pragma once

// Shared instances, created once and thread-safely; the test environment
// drops all of them between tests (never done in production).
//
//   static std::shared_ptr<VXFoo> sharedInstance() {
//       return KQShared<VXFoo>::get([] { return std::shared_ptr<VXFoo>(new VXFoo()); });
//   }

#include <functional>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <utility>

namespace kq::detail {

// Registers how to drop one shared instance; called once per slot.
void registerSharedInstanceReset(std::function<void()> reset);
// Drops every shared instance; the next get() makes a new one.
void resetSharedInstancesForTesting();

// Other global state (observer tables, registries) registers its own reset
// here; hooks stay registered and run on every runTestResetHooks().
void addTestResetHook(std::function<void()> hook);
void runTestResetHooks();

[[noreturn]] void sharedInstanceRecursion(const char* typeName);

}  // namespace kq::detail

template <class T>
class KQShared {
public:
    template <class Factory>
    static std::shared_ptr<T> get(Factory&& factory) {
        Slot& s = slot();
        std::lock_guard<std::recursive_mutex> lock(s.mutex);
        if (s.instance) return s.instance;
        if (s.creating) kq::detail::sharedInstanceRecursion(typeid(T).name());
        s.creating = true;
        struct Done {
            Slot& s;
            ~Done() { s.creating = false; }
        } done{s};
        std::shared_ptr<T> made = std::forward<Factory>(factory)();
        s.instance = made;
        if (!s.registered) {
            s.registered = true;
            kq::detail::registerSharedInstanceReset([] { reset(); });
        }
        return made;
    }

    // The instance if one exists, without creating it.
    static std::shared_ptr<T> peek() {
        Slot& s = slot();
        std::lock_guard<std::recursive_mutex> lock(s.mutex);
        return s.instance;
    }

    static void reset() {
        Slot& s = slot();
        std::shared_ptr<T> dropped;
        {
            std::lock_guard<std::recursive_mutex> lock(s.mutex);
            dropped = std::move(s.instance);
        }
        // released outside the lock: its destructor may reach other shared instances
    }

private:
    struct Slot {
        std::recursive_mutex mutex;
        std::shared_ptr<T> instance;
        bool creating = false;
        bool registered = false;
    };
    static Slot& slot() {
        static Slot* s = new Slot();  // never destroyed: instances may be used during exit
        return *s;
    }
};
