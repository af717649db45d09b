/*
 * Runs the icon client against a test server and counts the answers each request gets. The server
 * exists from SetUp on but is reached only once a test calls startListening, so leaving that call
 * out plays the unreachable service. Time and queues move only by runUntilIdle and advance, after
 * which the captured results are checked.
 */
#include "platform/kits/icons/VeskaIconFerry.h"

#include <chrono>
#include <thread>

#include "platform/fs/KQBitmapStore.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VeskaTestIconServer.h"

namespace {

class VeskaIconFerryTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        server = VeskaTestIconServer::init();
    }
    // The server is shut down before the base environment it was set up in.
    void TearDown() override {
        server->invalidate();
        server.reset();
        KQTestEnvironment::TearDown();
    }
    std::shared_ptr<VeskaTestIconServer> server;
};

}  // namespace

TEST_F(VeskaIconFerryTest, EachRequestGetsOneAnswerAnIconOrNothing) {
    auto icon = VeskaTestIconServer::solidIcon(29, 2);
    server->setIcon("com.example.app", 47, icon);
    server->startListening();
    auto ferry = VeskaIconFerry::sharedInstance();
    auto queue = KQQueue::serial("test.icons");

    // Counts the answers of all three requests together, so a request answered twice would show as
    // a fourth call.
    int calls = 0;
    UXImageRef found, otherVariant, missing;
    ferry->getIconForBundleIDIconVariantQueueBlockTimeout("com.example.app", 47, queue, [&](UXImageRef i) {
        ++calls;
        found = i;
    }, 60);
    // The server has an icon only for variant 47, so this asks for a known app in a variant that
    // is missing.
    ferry->getIconForBundleIDIconVariantQueueBlockTimeout("com.example.app", 48, queue, [&](UXImageRef i) {
        ++calls;
        otherVariant = i;
    }, 60);
    // Without a queue the answer comes on the ferry's own one. The negative time-out must reach
    // the service as it is, which the last check confirms.
    ferry->getIconForBundleIDIconVariantBlockTimeout("com.example.none", 47, [&](UXImageRef i) {
        ++calls;
        missing = i;
    }, -1.0);
    runUntilIdle();
    EXPECT_EQ(calls, 3);
    ASSERT_TRUE(found && found->bitmap());
    EXPECT_EQ(*found->bitmap(), icon);
    EXPECT_EQ(found->scale(), 2);
    EXPECT_FALSE(otherVariant);
    EXPECT_FALSE(missing);
    auto asked = server->requests();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[1].variant, 48);
    EXPECT_EQ(asked[0].timeout, 60);
    EXPECT_EQ(asked[2].timeout, -1.0);
}

TEST_F(VeskaIconFerryTest, AnUnreachableServiceAnswersNothingOnce) {
    int calls = 0;
    // Starts as a real image, so the empty value at the end proves that the block ran and was
    // given nothing.
    UXImageRef answer = UXImage::imageWithOperations({1, 1}, 1, false, {});
    VeskaIconFerry::sharedInstance()->getIconForBundleIDIconVariantBlockTimeout("com.example.app", 47, [&](UXImageRef i) {
        ++calls;
        answer = i;
    }, 60);
    runUntilIdle();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(answer);
}

TEST_F(VeskaIconFerryTest, ASilentServiceAnswersNothingOneSecondAfterTheTimeOutAndALateReplyIsDropped) {
    server->setIcon("com.example.app", 47, VeskaTestIconServer::solidIcon(29, 2));
    // The server takes the request but keeps its answer back until releaseHeld.
    server->setHoldsAnswers(true);
    server->startListening();
    int calls = 0;
    UXImageRef answer = UXImage::imageWithOperations({1, 1}, 1, false, {});
    VeskaIconFerry::sharedInstance()->getIconForBundleIDIconVariantBlockTimeout("com.example.app", 47, [&](UXImageRef i) {
        ++calls;
        answer = i;
    }, 5);
    // With a time-out of 5 s the client gives up at 6 s: 5.5 s is past the time-out but still
    // early, and the next step reaches 6.5 s.
    advance(5.5);
    EXPECT_EQ(calls, 0) << "the service may still answer";
    advance(1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(answer);
    server->releaseHeld();
    runUntilIdle();
    EXPECT_EQ(calls, 1) << "the late reply is not handed on";
}

TEST(VeskaIconVariant, ByScreenScale) {
    EXPECT_EQ(VeskaIconVariantForScale(2.0), 47);
    EXPECT_EQ(VeskaIconVariantForScale(3.0), 48);
    // There is no smaller variant for 1x screens; they share the 2x one.
    EXPECT_EQ(VeskaIconVariantForScale(1.0), 47);
}

// Lazy icons load on worker threads, which may still ask for the interface while the process exits.
TEST(VeskaIconFerryExitTest, TheInterfaceOutlivesTheProcessExit) {
    // A fresh process for the exit: the threads other tests started are not forked along.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::thread([] {
                // The thread keeps asking while std::exit destroys static objects. Were the
                // interface one of those, the call could touch a destroyed object and the process
                // might not end with code 0.
                for (;;) VeskaIconFerryQLXQIPCInterface();
            }).detach();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
