// Workout type keys: equality and hashing, copies, the empty key and the key
// each kind of workout falls under.

#include <gtest/gtest.h>

#include "fitness/workout-model/QYWorkoutTypeKey.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Drives workout type keys as plain values: a helper fills in the fields, and the tests compare
// keys through isEqual because comparing the shared pointers would compare addresses. Two tests
// walk tables whose rows name themselves with SCOPED_TRACE, so a failure points at its row.
class WorkoutTypeKeyTest : public KQTestEnvironment {};

// The defaults give an outdoor key with location 0 and no brand, so a table row spells out just
// the fields it is about.
std::shared_ptr<QYWorkoutTypeKey> key(uint64_t type, bool indoor = false, int64_t location = 0,
                                      std::optional<std::string> brand = std::nullopt) {
    auto k = QYWorkoutTypeKey::init();
    k->setActivityType(type);
    k->setIndoor(indoor);
    k->setSwimLocationType(location);
    k->setWorkoutBrandName(std::move(brand));
    return k;
}

TEST_F(WorkoutTypeKeyTest, EqualityComparesEveryFieldAndEqualKeysHashAlike) {
    struct Case {
        const char* name;
        std::shared_ptr<QYWorkoutTypeKey> a, b;
        bool equal;
    };
    const Case cases[] = {
        {"same run", key(37), key(37), true},
        {"other type", key(37), key(52), false},
        {"indoor differs", key(13, true), key(13), false},
        {"pool and open water", key(46, false, 1), key(46, false, 2), false},
        {"same brand", key(37, false, 0, "Gym"), key(37, false, 0, "Gym"), true},
        {"other brand", key(37, false, 0, "Gym"), key(37, false, 0, "Club"), false},
        {"one brand missing", key(37, false, 0, "Gym"), key(37), false},
        {"empty keys", QYWorkoutTypeKey::emptyKey(), QYWorkoutTypeKey::emptyKey(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Asked in both directions, so an isEqual that looks at a field of one side alone would
        // fail a row.
        EXPECT_EQ(c.a->isEqual(*c.b), c.equal);
        EXPECT_EQ(c.b->isEqual(*c.a), c.equal);
        // Unequal keys may lawfully share a hash, so the table checks hashes for equal pairs
        // alone.
        if (c.equal) {
            EXPECT_EQ(c.a->hash(), c.b->hash());
        }
    }
    EXPECT_NE(key(46, false, 1)->hash(), key(46, false, 2)->hash());
    // The hash XORs a location part with the activity type: 100000 ^ 46 is 99982, not the sum
    // 100046, because the two numbers share bit 32.
    EXPECT_EQ(key(46, false, 1)->hash(), 100000u ^ 46u);
    // The indoor flag contributes 20000; it has no bits in common with 13, so the XOR gives 20013.
    EXPECT_EQ(key(13, true)->hash(), 20000u ^ 13u);
}

TEST_F(WorkoutTypeKeyTest, ACopyIsEqualAndIndependent) {
    auto original = key(46, true, 2, "Pool Co");
    auto copy = original->copyKey();
    // Compares the pointers: the copy has to be a second object, while the next check compares the
    // contents.
    EXPECT_NE(copy, original);
    EXPECT_TRUE(copy->isEqual(*original));
    copy->setWorkoutBrandName("Other");
    EXPECT_EQ(original->workoutBrandName(), "Pool Co");
    EXPECT_FALSE(copy->isEqual(*original));
}

TEST_F(WorkoutTypeKeyTest, TheEmptyKeyHasNoActivityType) {
    auto empty = QYWorkoutTypeKey::emptyKey();
    EXPECT_EQ(empty->activityType(), uint64_t(_XJWorkoutActivityTypeNone));
    EXPECT_FALSE(empty->isIndoor());
    // The brand is an optional without a value, which differs from a brand holding an empty
    // string.
    EXPECT_FALSE(empty->workoutBrandName());
    EXPECT_EQ(empty->swimLocationType(), 0);
}

// The key keeps the indoor flag for rides but drops it for runs and swims; a swim keeps its
// location instead. The branded walk expects a key without a brand, so brand metadata does not
// split a type.
TEST_F(WorkoutTypeKeyTest, RunsMergeIndoorAndOutdoorRidesAndSwimsDoNot) {
    struct Case {
        const char* name;
        int64_t type;
        KQDictionary metadata;
        std::shared_ptr<QYWorkoutTypeKey> expected;
    };
    const Case cases[] = {
        {"indoor run", 37, {{XJMetadataKeyIndoorWorkout, true}}, key(37)},
        {"outdoor run", 37, {}, key(37)},
        {"indoor ride", 13, {{XJMetadataKeyIndoorWorkout, true}}, key(13, true)},
        {"outdoor ride", 13, {{XJMetadataKeyIndoorWorkout, false}}, key(13)},
        {"swim without location", 46, {}, key(46)},
        {"pool swim", 46, {{XJMetadataKeySwimmingLocationType, 1}}, key(46, false, 1)},
        {"open-water swim, marked indoor", 46, {{XJMetadataKeySwimmingLocationType, 2}, {XJMetadataKeyIndoorWorkout, true}},
         key(46, false, 2)},
        {"branded walk", 52, {{XJMetadataKeyWorkoutBrandName, "Gym"}}, key(52)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The start and end are the same for each row, so the type and the metadata alone can
        // change the resulting key.
        auto workout = XJWorkout::workoutWithActivityTypeStartDateEndDate(c.type, KQDate(0), KQDate(600), {}, {},
                                                                          {nullptr, c.metadata, nullptr, std::nullopt});
        EXPECT_TRUE(QYWorkoutTypeKey::keyForWorkout(*workout)->isEqual(*c.expected));
    }
}

}  // namespace
