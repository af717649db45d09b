#pragma once

// Appearance proxies: values set for every object of a class (and its
// subclasses), optionally only inside containers of given classes. A lookup
// gives the most specific value: the entry naming the most containers that
// enclose the object, then the one for the nearest class; of equals, the
// last set. Views take the values as they enter a window, and again when
// they change (UXAppearanceApplying.h).

#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class UXAppearance {
public:
    // `containers` are outermost first; each must enclose the next, in that order.
    static void setValueForKey(const KQClass* cls, const std::vector<const KQClass*>& containers,
                               const std::string& key, KQValue value);
    // The same with containers named, looked up at each lookup: the value
    // applies once a loaded bundle has registered every named class.
    static void setValueForKeyInContainersNamed(const KQClass* cls, const std::vector<std::string>& containers,
                                                const std::string& key, KQValue value);
    // For an object of `cls` inside `enclosing` (outermost first); nil when nothing applies.
    static KQValue valueForKey(const KQClass* cls, const std::vector<const KQClass*>& enclosing, const std::string& key);

    // Every value set, its named containers resolved now (one whose containers are not all registered yet is left out).
    struct Value {
        const KQClass* cls;
        std::vector<const KQClass*> containers;
        std::string key;
        KQValue value;
    };
    static std::vector<Value> _resolvedValues();
    // Whether no value was set (most programs set none).
    static bool _isEmpty();
    // Of `values`, the one that applies to an object of `cls` inside `enclosing` for `key`, by the rule above.
    static const Value* _bestValue(const std::vector<Value>& values, const KQClass* cls,
                                   const std::vector<const KQClass*>& enclosing, const std::string& key);
};
