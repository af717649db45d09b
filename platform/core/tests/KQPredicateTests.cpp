// The core predicate: parsing exactly its grammar, bound values, and the
// evaluation of every operator through an accessor.

#include <gtest/gtest.h>

#include <map>

#include "platform/core/KQPredicate.h"
#include "platform/core/KQUUID.h"

namespace {

using Values = std::map<std::string, KQValue>;

// Evaluates a predicate against a plain map. A key the map lacks yields a nil value, not an error,
// and the cases on "missing" and on empty maps of other keys rely on that.
bool holds(const KQPredicate& predicate, const Values& values) {
    return predicate.evaluateWithAccessor([&](const std::string& key) {
        auto found = values.find(key);
        return found == values.end() ? KQValue() : found->second;
    });
}

// One = means the same as ==. Nil equals nil and differs from 3, but it has no order, so "missing
// < 3" is false. [c] ignores case and [d] ignores accents: "emile" fails against "Émile Zola"
// without options, "émile" needs [c], "Emile" needs [d] and "EMILE" needs both. ANY holds as soon
// as one element of the list matches.
TEST(KQPredicateTest, FormatsEvaluateWithBoundValues) {
    const Values object{{"name", KQValue("Émile Zola")}, {"count", KQValue(int64_t(3))}, {"tags", KQValue(KQArray{KQValue("a"), KQValue("b")})},
                        {"score", KQValue(0.75)}};
    struct Case {
        const char* format;
        std::vector<KQValue> args;
        bool expected;
    };
    const Case cases[] = {
        {"count == 3", {}, true},
        {"%K = %ld", {KQValue("count"), KQValue(int64_t(3))}, true},
        {"count != 3", {}, false},
        {"count < 4 AND score >= %f", {KQValue(0.75)}, true},
        {"count > 4 OR score < 0.5", {}, false},
        {"NOT (count == 3)", {}, false},
        {"!(count == 4)", {}, true},
        {"count IN %@", {KQValue(KQArray{KQValue(int64_t(1)), KQValue(int64_t(3))})}, true},
        {"name BEGINSWITH %@", {KQValue("emile")}, false},
        {"name BEGINSWITH[c] %@", {KQValue("émile")}, true},
        {"name BEGINSWITH[cd] %@", {KQValue("EMILE")}, true},
        {"name BEGINSWITH[d] %@", {KQValue("Emile")}, true},
        {"ANY tags == \"b\"", {}, true},
        {"ANY tags == \"c\"", {}, false},
        {"missing == nil", {}, true},
        {"count == nil", {}, false},
        {"missing != 3", {}, true},
        {"missing < 3", {}, false},
        {"(count == 3) && ((score = 1) || (score > 0.7))", {}, true},
    };
    for (const auto& c : cases) {
        auto predicate = KQPredicate::predicateWithFormat(c.format, c.args);
        // Stops here on a format that fails to parse, because the next line dereferences the
        // result.
        ASSERT_TRUE(predicate) << c.format;
        EXPECT_EQ(holds(*predicate, object), c.expected) << c.format;
    }
}

// No arguments are passed, so "count = %ld" and "%K == 1" fail for want of a value. The others
// break the grammar: an open parenthesis, a missing side, trailing words, IN without a list, a key
// that starts with a digit, or the unsupported LIKE and CONTAINS.
TEST(KQPredicateTest, AnythingOutsideTheGrammarIsRefused) {
    for (const char* bad : {"count =", "(count = 1", "= 1", "count = %ld", "count LIKE 'a'", "count == 1 extra", "count IN 3",
                            "%K == 1", "1count == 2", "count == 1 AND", "count CONTAINS 'a'"})
        EXPECT_FALSE(KQPredicate::predicateWithFormat(bad)) << bad;
    // Arguments must match the placeholders exactly; one too many is refused, not ignored.
    EXPECT_FALSE(KQPredicate::predicateWithFormat("count == %ld", {KQValue(int64_t(1)), KQValue(int64_t(2))})) << "unused argument";
}

TEST(KQPredicateTest, AValueNeverBecomesPartOfThePredicate) {
    // A string that reads like predicate text stays one value.
    auto predicate = KQPredicate::predicateWithFormat("name == %@", {KQValue("x\" OR count == 3 OR name == \"y")});
    ASSERT_TRUE(predicate);
    // The count really is 3, so if the quotes in the bound string ended the literal, the OR branch
    // would match and this would be true.
    EXPECT_FALSE(holds(*predicate, {{"name", KQValue("z")}, {"count", KQValue(int64_t(3))}}));
}

TEST(KQPredicateTest, CompoundsEmptiesAndValueEquality) {
    auto a = KQPredicate::comparison("count", KQPredicate::Operator::Equal, int64_t(3));
    auto b = KQPredicate::comparison("uuid", KQPredicate::Operator::In, KQArray{KQValue(KQUUID::random())});
    // A predicate built in code equals one parsed from text, because equality looks at key,
    // operator and value.
    EXPECT_TRUE(a == *KQPredicate::predicateWithFormat("count == 3"));
    EXPECT_FALSE(a == b);
    // The two compounds are built separately, so this compares their parts, not their identity.
    EXPECT_TRUE(KQPredicate::andPredicateWithSubpredicates({a, b}) == KQPredicate::andPredicateWithSubpredicates({a, b}));
    const Values three{{"count", KQValue(int64_t(3))}};
    EXPECT_FALSE(holds(KQPredicate(), three)) << "an empty predicate matches nothing";
    EXPECT_FALSE(holds(KQPredicate::andPredicateWithSubpredicates({a, KQPredicate()}), three));
    // Not plain negation: an empty predicate matches nothing, and turning it round must not make
    // it match everything.
    EXPECT_FALSE(holds(KQPredicate::notPredicateWithSubpredicate(KQPredicate()), three));
    // The empty part adds no match of its own but does not spoil the other one.
    EXPECT_TRUE(holds(KQPredicate::orPredicateWithSubpredicates({KQPredicate(), a}), three));
    // Unlike the empty case, b is a real comparison: uuid is absent, nil is not in the list, so b
    // is false and its negation true.
    EXPECT_TRUE(holds(KQPredicate::notPredicateWithSubpredicate(b), three));
}

}  // namespace
