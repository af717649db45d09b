#include "platform/testing/KQTestEnvironment.h"
#include "sync-support/JYWTimedCache.h"

namespace {

class JYWTimedCacheTest : public KQTestEnvironment {};

TEST_F(JYWTimedCacheTest, IdleCacheEmptiesAtTheSecondCheck) {
    auto cache = JYWTimedCache::init();
    cache->setObjectForKey("v", "k");
    advance(30);  // first check clears the mark
    EXPECT_EQ(cache->count(), 1u);
    EXPECT_NE(cache->timer(), nullptr);
    advance(30);
    EXPECT_EQ(cache->count(), 0u);
    EXPECT_EQ(cache->timer(), nullptr);  // no timer while idle and empty
    advance(1);
    EXPECT_TRUE(cache->objectForKey("k").isNil());
}

TEST_F(JYWTimedCacheTest, HitKeepsEntriesButMissDoesNot) {
    struct Case {
        const char* readKey;
        double emptyAt;  // seconds after the store
    };
    for (const Case& c : {Case{"k", 90}, Case{"other", 60}}) {
        SCOPED_TRACE(c.readKey);
        auto cache = JYWTimedCache::init();
        double t = 0;
        cache->setObjectForKey(1, "k");
        advance(45), t += 45;
        cache->objectForKey(c.readKey);
        advance(c.emptyAt - t - 0.5), t = c.emptyAt - 0.5;
        EXPECT_EQ(cache->count(), 1u);
        advance(1);
        EXPECT_EQ(cache->count(), 0u);
    }
}

TEST_F(JYWTimedCacheTest, StoreAfterEmptyingStartsANewTimer) {
    auto cache = JYWTimedCache::initWithExpiration(10);
    cache->setObjectForKey(1, "a");
    advance(20);
    ASSERT_EQ(cache->timer(), nullptr);
    cache->setObjectForKey(2, "b");
    EXPECT_NE(cache->timer(), nullptr);
    EXPECT_EQ(cache->objectForKey("b"), KQValue(2));
    advance(30);
    EXPECT_EQ(cache->count(), 0u);
}

TEST_F(JYWTimedCacheTest, CountLimitOfTheBaseStillEvicts) {
    auto cache = JYWTimedCache::init();
    cache->setCountLimit(2);
    cache->setObjectForKey(1, "a");
    cache->setObjectForKey(2, "b");
    cache->setObjectForKey(3, "c");
    EXPECT_TRUE(cache->objectForKey("a").isNil());
    EXPECT_EQ(cache->objectForKey("c"), KQValue(3));
}

}  // namespace
