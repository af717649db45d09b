#pragma once

// The one predicate of every store: comparisons of key paths with bound
// values, joined by AND, OR and NOT. A store evaluates it through an accessor
// that answers the value of a key path on one of its objects, so the
// predicate knows no store.
//
// Values stay bound: the format text a predicate answers is for display and
// logs only, never read back, so a value can never change what a predicate
// (or a query built from it) does.
//
// Format strings: comparisons "key op value" where key is a key path or %K,
// op one of = == != <> < <= > >= IN BEGINSWITH (BEGINSWITH may take [c], [d]
// or [cd]: case and diacritic insensitive), optionally preceded by ANY (the
// key's value is a collection and one element must match); values are
// %-conversions filled from the arguments in order, quoted strings,
// numbers, YES / NO / TRUE / FALSE, nil / NULL. Comparisons join with
// AND / && and OR / ||, negate with NOT / !, group with parentheses.
// Anything else is refused (no predicate, one error report).
//
// A predicate without a root (the default one) matches nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQValue.h"

class KQPredicate {
public:
    enum class Operator { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual, In, BeginsWith };
    enum Options : uint32_t { CaseInsensitive = 1, DiacriticInsensitive = 2 };
    // Answers the value of a key path on the object being evaluated (nil when it has none).
    using Accessor = std::function<KQValue(const std::string& keyPath)>;

    KQPredicate() = default;

    static std::optional<KQPredicate> predicateWithFormat(const std::string& format, const std::vector<KQValue>& arguments = {});
    static KQPredicate comparison(const std::string& keyPath, Operator op, KQValue value, uint32_t options = 0,
                                  bool any = false);
    static KQPredicate andPredicateWithSubpredicates(const std::vector<KQPredicate>& subpredicates);
    static KQPredicate orPredicateWithSubpredicates(const std::vector<KQPredicate>& subpredicates);
    static KQPredicate notPredicateWithSubpredicate(const KQPredicate& subpredicate);

    bool evaluateWithAccessor(const Accessor& accessor) const;
    // Any object that answers valueForKey(keyPath).
    template <class T>
    bool evaluateWithObject(const T& object) const {
        return evaluateWithAccessor([&](const std::string& key) { return KQValue(object.valueForKey(key)); });
    }
    // For display and logs only.
    const std::string& predicateFormat() const { return text_; }
    bool isEmpty() const { return root_ == nullptr; }
    bool isEqual(const KQPredicate& other) const;
    friend bool operator==(const KQPredicate& a, const KQPredicate& b) { return a.isEqual(b); }

    struct Node;

private:
    std::shared_ptr<const Node> root_;
    std::string text_;
};

using KQOptionalPredicate = std::optional<KQPredicate>;

// Orders objects by the value of one key path.
struct KQSortDescriptor {
    std::string key;
    bool ascending = true;
};
