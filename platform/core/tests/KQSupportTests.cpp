/*
 * Exercises the small building blocks of the core library in turn: identifiers, dates, numeric
 * string order, URLs, errors and exceptions, assertions, call-once callbacks, shared instances,
 * the cache and the weak containers. Some of them hang on process-wide settings, such as the clock
 * source, the assertion switch and the reporter, which have to be put back or later tests would
 * run with them. The assertion tests leave that to a fixture, which also collects the reports in a
 * list they can inspect.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "platform/core/KQAssert.h"
#include "platform/core/KQCache.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQOnceCallback.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQString.h"
#include "platform/core/KQURL.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQWeakContainers.h"

namespace {

// Assertions throw and reports are kept, for the duration of one test.
class ThrowingAssertions : public ::testing::Test {
protected:
    void SetUp() override {
        kq::detail::setAssertionsThrow(true);
        // The list is static and outlives a test, so entries from the previous one are cleared
        // before the new reporter is installed.
        reports().clear();
        kq::detail::setReporter([](KQReportLevel level, const std::string& message) {
            reports().push_back({level, message});
        });
    }
    // Runs even when a failed ASSERT ends the test body early, so the throwing mode and the
    // reporter do not leak into later tests.
    void TearDown() override {
        kq::detail::setReporter(nullptr);
        kq::detail::setAssertionsThrow(false);
    }
    // A static list behind a static function, so the reporter lambda can reach it without
    // capturing the fixture.
    static std::vector<std::pair<KQReportLevel, std::string>>& reports() {
        static std::vector<std::pair<KQReportLevel, std::string>> r;
        return r;
    }
};

// Lower case is accepted and printed back in upper case. Refused are the empty string, missing
// dashes, one digit too few or too many, a letter that is no hex digit, an underscore in place of
// a dash, and braces.
TEST(KQUUID, ParsePrintRoundTripAndRejection) {
    auto parsed = KQUUID::initWithUUIDString("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->UUIDString(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(parsed->bytes()[0], 0xE6);
    EXPECT_EQ(parsed->bytes()[15], 0x5F);
    EXPECT_EQ(KQUUID::fromBytes(parsed->bytes().data()), *parsed);
    for (const char* bad : {"", "E621E1F8C36C495A93FC0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5",
                            "E621E1F8-C36C-495A-93FC-0C247A3E6E5FF", "G621E1F8-C36C-495A-93FC-0C247A3E6E5F",
                            "E621E1F8-C36C-495A-93FC_0C247A3E6E5F", "{E621E1F8-C36C-495A-93FC-0C247A3E6E5}"}) {
        EXPECT_FALSE(KQUUID::initWithUUIDString(bad)) << bad;
    }
}

TEST(KQUUID, RandomUUIDsAreVersion4AndDistinct) {
    std::set<KQUUID> seen;
    for (int i = 0; i < 64; ++i) {
        KQUUID u = KQUUID::random();
        // The high half of byte 6 holds the version, 4.
        EXPECT_EQ(u.bytes()[6] >> 4, 4);
        // The top two bits of byte 8 hold the variant, binary 10, so the byte lies between 0x80
        // and 0xBF.
        EXPECT_EQ(u.bytes()[8] >> 6, 2);
        seen.insert(u);
    }
    EXPECT_EQ(seen.size(), 64u);
}

// Dates count seconds from the start of 2001 in UTC, which is 978307200 seconds after 1970.
// Negative values lie before it: -1 is the last second of 2000. 2000-02-29 checks the leap day of
// a century year.
TEST(KQDate, ReferenceDateAnd1970) {
    EXPECT_EQ(KQDate::dateWithTimeIntervalSince1970(kKQTimeIntervalSince1970).timeIntervalSinceReferenceDate(), 0);
    EXPECT_EQ(KQDate(0).timeIntervalSince1970(), 978307200.0);
    EXPECT_EQ(KQDate(788918400).description(), "2026-01-01 00:00:00 +0000");
    EXPECT_EQ(KQDate(-1).description(), "2000-12-31 23:59:59 +0000");
    EXPECT_EQ(KQDate::dateWithTimeIntervalSince1970(951782400).description(), "2000-02-29 00:00:00 +0000");
    EXPECT_EQ(KQDate(10).timeIntervalSinceDate(KQDate(4)), 6);
}

// Decoded dates come from outside: a far one must render, not overflow the
// conversion to 64-bit seconds.
TEST(KQDate, DatesBeyondSixtyFourBitSecondsRenderSafely) {
    // 2^63 is the smallest double too large for int64_t. Out-of-range values show the raw number
    // with 17 significant digits, while infinity and NaN, which have no useful number, share one
    // text.
    const std::pair<double, const char*> cases[] = {
        {1e300, "(date out of range: 1.0000000000000001e+300)"},
        {-1e300, "(date out of range: -1.0000000000000001e+300)"},
        {0x1p63, "(date out of range: 9.2233720368547758e+18)"},
        {-0x1p64, "(date out of range: -1.8446744073709552e+19)"},
        {std::numeric_limits<double>::infinity(), "(invalid date)"},
        {std::numeric_limits<double>::quiet_NaN(), "(invalid date)"},
    };
    for (const auto& [seconds, expected] : cases) {
        EXPECT_EQ(KQDate(seconds).description(), expected) << seconds;
        EXPECT_EQ(KQFormat("%@", KQDate(seconds)), expected) << seconds;
    }
    // The last whole seconds that fit still get a calendar date.
    EXPECT_TRUE(KQDate(0x1p62).description().ends_with(" +0000"));
    // -2^63 is itself the lowest int64_t, so this value lies a billion seconds inside the range.
    EXPECT_TRUE(KQDate(-0x1p63 + 1e9).description().ends_with(" +0000"));
}

TEST(KQDate, NowReadsTheInstalledClockSource) {
    // The source returns seconds since 2001, the same scale as the value read back on the next
    // line.
    kq::detail::setWallClockSource([] { return 1234.5; });
    EXPECT_EQ(KQDate::now().timeIntervalSinceReferenceDate(), 1234.5);
    // Passing nullptr removes the fixed clock; otherwise every later now() in this process would
    // answer 1234.5.
    kq::detail::setWallClockSource(nullptr);
    EXPECT_GT(KQDate::now().timeIntervalSince1970(), 1.6e9);  // back on the system clock
}

// In "4.10" and "4.9" the runs 10 and 9 compare as numbers, so the first is greater. Leading zeros
// do not count, a string that is a prefix of the other sorts first, and letters that differ
// earlier decide before any digits. The 30-digit run does not fit in 64 bits, so runs cannot
// simply be converted to integers.
TEST(KQString, NumericComparisonReadsDigitRunsAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    for (const auto& c : {Case{"4.10", "4.9", 1}, Case{"4.9", "4.10", -1}, Case{"21A10", "21A9", 1},
                          Case{"007", "7", 0}, Case{"1.0", "1.0.1", -1}, Case{"b1", "a2", 1}, Case{"", "", 0},
                          Case{"123456789012345678901234567890", "99", 1}})
        EXPECT_EQ(KQString::compareNumeric(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST(KQURL, ParsesStandardAndNonStandardForms) {
    auto web = KQURL::URLWithString("https://user:pw@example.com:8443/a/b%20c.txt?x=1&y=two#frag");
    ASSERT_TRUE(web);
    EXPECT_EQ(web->scheme(), "https");
    EXPECT_EQ(web->user(), "user");
    EXPECT_EQ(web->password(), "pw");
    EXPECT_EQ(web->host(), "example.com");
    EXPECT_EQ(web->port(), 8443);
    // The path comes back with escapes decoded, %20 as a space; absoluteString() is where the
    // escaped form is kept.
    EXPECT_EQ(web->path(), "/a/b c.txt");
    EXPECT_EQ(web->query(), "x=1&y=two");
    EXPECT_EQ(web->fragment(), "frag");
    EXPECT_EQ(web->queryValue("y"), "two");
    EXPECT_EQ(web->lastPathComponent(), "b c.txt");
    EXPECT_EQ(web->pathExtension(), "txt");

    // Without "//" there is no authority and the host is empty. Everything after the colon is the
    // resource specifier, and queryValue() reads pairs from it although there is no question mark.
    auto settings = KQURL::URLWithString("zizazi:root=General&path=About");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->scheme(), "zizazi");
    EXPECT_EQ(settings->host(), "");
    EXPECT_FALSE(settings->hasAuthority());
    EXPECT_EQ(settings->resourceSpecifier(), "root=General&path=About");
    EXPECT_EQ(settings->queryValue("root"), "General");
    EXPECT_EQ(settings->queryValue("path"), "About");
    EXPECT_EQ(settings->absoluteString(), "zizazi:root=General&path=About");

    auto v6 = KQURL::URLWithString("http://[::1]:80/");
    ASSERT_TRUE(v6);
    // The brackets keep the colons of the address apart from the port; they are not part of the
    // host.
    EXPECT_EQ(v6->host(), "::1");
    EXPECT_EQ(v6->port(), 80);

    // Refused are an empty string, a space in the scheme, a port above 65535, a port with a letter
    // in it, and an opening bracket without its partner.
    for (const char* bad : {"", "has space:x", "http://host:99999/", "http://host:12a/", "http://[::1/"})
        EXPECT_FALSE(KQURL::URLWithString(bad)) << bad;
}

TEST(KQURL, FileURLsRoundTripThePath) {
    KQURL file = KQURL::fileURLWithPath("/var/owner/My Files/a#b.plist");
    EXPECT_TRUE(file.isFileURL());
    // The # has to be escaped, or reading the text back would take "b.plist" for a fragment and
    // cut the path short.
    EXPECT_EQ(file.absoluteString(), "file:///var/owner/My%20Files/a%23b.plist");
    EXPECT_EQ(file.path(), "/var/owner/My Files/a#b.plist");
    // The component is given unescaped, and the joining slash is added for it.
    EXPECT_EQ(file.URLByAppendingPathComponent("c d").path(), "/var/owner/My Files/a#b.plist/c d");
}

TEST(KQError, CarriesDomainCodeAndDetails) {
    auto underlying = KQError::make(KQPOSIXErrorDomain, 2);
    auto error = KQError::make(KQBaseErrorDomain, KQFileNoSuchFileError,
                               {{KQFilePathErrorKey, "/tmp/x"}, {KQUnderlyingErrorKey, KQValue(underlying)}});
    EXPECT_TRUE(error->is(KQBaseErrorDomain, 4));
    EXPECT_EQ(KQFileWriteFileExistsError, 516);
    // Compares shared pointers: the very same error object comes back, not an equal copy.
    EXPECT_EQ(error->underlyingError(), underlying);
    // With no description in the details, the text is put together from domain and code. The next
    // case supplies one, which replaces it.
    EXPECT_EQ(error->localizedDescription(), "The operation couldn\u2019t be completed. (KQBaseErrorDomain error 4.)");
    auto described = KQError::make("D", 1, {{KQLocalizedDescriptionKey, "Nothing here"}});
    EXPECT_EQ(described->description(), "Error Domain=D Code=1 \"Nothing here\" UserInfo={KQLocalizedDescription=Nothing here}");
    // Equality takes in the details as well: same domain and code with the same entries is equal,
    // without the entries it is not.
    EXPECT_TRUE(error->isEqual(*KQError::make(KQBaseErrorDomain, 4,
                                              {{KQFilePathErrorKey, "/tmp/x"}, {KQUnderlyingErrorKey, KQValue(underlying)}})));
    EXPECT_FALSE(error->isEqual(*KQError::make(KQBaseErrorDomain, 4)));
}

// The reason is formatted like any KQFormat text and read back through what(), while name() keeps
// the kind of exception apart from it.
TEST(KQException, RaiseFormatsTheReason) {
    try {
        KQ_RAISE(KQInvalidArgumentException, "Invalid parameter not satisfying: %@", std::string("x != nil"));
        FAIL();
    } catch (const KQException& e) {
        EXPECT_EQ(e.name(), "KQInvalidArgumentException");
        EXPECT_STREQ(e.what(), "Invalid parameter not satisfying: x != nil");
    }
}

TEST_F(ThrowingAssertions, FailedAssertionsReportAndThrow) {
    // The report contains the line of the failed assertion, so the assertion must stay directly
    // below this one; even a comment in between would break the comparison.
    int line = __LINE__ + 1;
    EXPECT_THROW(KQ_ASSERT(1 + 1 == 3), KQAssertionFailure);
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].first, KQReportLevel::Fault);
    EXPECT_EQ(reports()[0].second,
              "Assertion failure: 1 + 1 == 3 at KQSupportTests.cpp:" + std::to_string(line));
    try {
        KQ_ASSERT_MSG(false, "bad count %d", 3);
    } catch (const KQAssertionFailure& f) {
        EXPECT_NE(std::string(f.what()).find("false (bad count 3)"), std::string::npos);
        EXPECT_EQ(f.name(), "KQAssertionFailure");
    }
    EXPECT_NO_THROW(KQ_ASSERT(true));
    EXPECT_THROW(KQFatal("sync onto the current queue"), KQAssertionFailure);
    // Compares just the start of the text, since the line number follows the colon.
    EXPECT_EQ(reports().back().second.rfind("Fatal error: sync onto the current queue at KQSupportTests.cpp:", 0), 0u);
}

// The first call adds 2. The second, through the copy, throws before the wrapped function runs, so
// the sum stays 2 and does not become 7. The label given at construction names the callback in the
// report.
TEST_F(ThrowingAssertions, OnceCallbackRunsOnceAndCatchesTheSecondCall) {
    int calls = 0;
    KQOnceCallback<int> done([&](int v) { calls += v; }, "reply");
    KQOnceCallback<int> copy = done;  // copies share the one state
    done(2);
    EXPECT_THROW(copy(5), KQAssertionFailure);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(copy.wasCalled());
    ASSERT_EQ(reports().size(), 1u);
    EXPECT_EQ(reports()[0].first, KQReportLevel::Error);
    EXPECT_EQ(reports()[0].second, "Completion reply was called again");

    // With throwing off, a repeated call is dropped and reported: calls goes from 2 to 3 once, and
    // the report count from 1 to 2.
    kq::detail::setAssertionsThrow(false);
    KQOnceCallback<> quiet([&] { ++calls; });
    quiet();
    quiet();  // ignored, reported
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(reports().size(), 2u);
}

// Counts its constructions, so the tests can tell a reused instance from a new one.
struct Service {
    static int made;
    Service() { ++made; }
    static std::shared_ptr<Service> sharedInstance() {
        return KQShared<Service>::get([] { return std::make_shared<Service>(); });
    }
};
int Service::made = 0;

TEST(KQShared, CreatedOnceAcrossThreadsAndDroppedByTheReset) {
    // The counter is static and keeps its value between tests or repeated runs.
    Service::made = 0;
    std::vector<std::thread> threads;
    std::vector<std::shared_ptr<Service>> got(8);
    // Takes i by value because the loop goes on changing it. Each thread writes its own slot of a
    // vector sized beforehand, so no lock is needed, and the joins come before any read.
    for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { got[i] = Service::sharedInstance(); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(Service::made, 1);
    for (auto& g : got) EXPECT_EQ(g, got[0]);

    std::weak_ptr<Service> old = got[0];
    // Gives up the test's own references, so that the one held by KQShared is the last. The weak
    // pointer can then show that the reset released it.
    got.clear();
    kq::detail::resetSharedInstancesForTesting();
    EXPECT_TRUE(old.expired());
    // peek() looks without creating; get() would build a new instance here.
    EXPECT_EQ(KQShared<Service>::peek(), nullptr);
    Service::sharedInstance();
    EXPECT_EQ(Service::made, 2);
}

TEST(KQShared, ResetHooksStayRegistered) {
    int runs = 0;
    kq::detail::addTestResetHook([&runs] { ++runs; });
    kq::detail::runTestResetHooks();
    kq::detail::runTestResetHooks();
    EXPECT_EQ(runs, 2);
}

// With room for two, reading "a" leaves "b" as the oldest, so "c" pushes "b" out. Storing "a"
// again makes it the newest once more, so "d" pushes "c" out.
TEST(KQCache, EvictsTheLeastRecentlyUsedBeyondTheLimit) {
    KQCache<std::string, int> cache(2);
    cache.setObjectForKey(1, "a");
    cache.setObjectForKey(2, "b");
    EXPECT_EQ(cache.objectForKey("a"), 1);  // "a" is now the most recent
    cache.setObjectForKey(3, "c");
    EXPECT_FALSE(cache.contains("b"));
    EXPECT_TRUE(cache.contains("a"));
    EXPECT_EQ(cache.count(), 2u);
    cache.setObjectForKey(10, "a");  // replacing counts as a use, not an entry
    cache.setObjectForKey(4, "d");
    EXPECT_EQ(cache.objectForKey("a"), 10);
    EXPECT_FALSE(cache.contains("c"));
    // Lowering the limit evicts at once, without waiting for the next insertion. "a" was read just
    // before, so "d" is the one to go.
    cache.setCountLimit(1);
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_TRUE(cache.contains("a"));
    cache.removeObjectForKey("a");
    EXPECT_EQ(cache.find("a"), std::nullopt);
    cache.setObjectForKey(5, "e");
    cache.removeAllObjects();
    EXPECT_EQ(cache.count(), 0u);
    // Emptying the cache keeps its limit.
    EXPECT_EQ(cache.countLimit(), 1u);
}

TEST(KQWeakContainers, DeadMembersAreNeverHandedOut) {
    auto a = std::make_shared<int>(1);
    auto b = std::make_shared<int>(2);
    KQWeakSet<int> set;
    set.add(a);
    set.add(b);
    // Adding a member twice has no effect; members are told apart by owner.
    set.add(a);
    EXPECT_EQ(set.count(), 2u);
    // The set holds no strong reference, so this destroys the object, and the count falls although
    // the set itself was not changed.
    b.reset();
    EXPECT_EQ(set.count(), 1u);
    ASSERT_EQ(set.allObjects().size(), 1u);
    EXPECT_EQ(*set.allObjects()[0], 1);
    set.remove(a);
    EXPECT_EQ(set.count(), 0u);

    KQWeakKeyMap<int, std::string> map;
    auto k1 = std::make_shared<int>(0);
    auto k2 = std::make_shared<int>(0);  // equal value, other identity
    map.set(k1, "one");
    map.set(k2, "two");
    EXPECT_EQ(map.valueFor(k1), "one");
    EXPECT_EQ(map.valueFor(k2), "two");
    std::weak_ptr<int> dead = k1;
    // Ends the key's life. Its entry stays in the map until the next set or remove, but count(),
    // keys() and lookups already pass over it.
    k1.reset();
    EXPECT_EQ(map.count(), 1u);
    EXPECT_EQ(map.keys().size(), 1u);
    // A new object, possibly at the dead key's address, sees nothing.
    auto k3 = std::make_shared<int>(0);
    EXPECT_FALSE(map.contains(k3));
}

}  // namespace
