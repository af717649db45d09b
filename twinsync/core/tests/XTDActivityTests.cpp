#include <gtest/gtest.h>

#include <cmath>

#include "platform/launch/KQApplicationTesting.h"
#include "twinsync/core/XTDActivity.h"
#include "twinsync/core/tests/XTDFakeSyncClient.h"
#include "twinsync/core/tests/XTDTestFixture.h"

namespace {

class RecordingActivityDelegate : public XTDActivityDelegate {
public:
    int sent = 0;
    std::vector<float> progress;
    void activityDidCompleteSending(const std::shared_ptr<XTDActivity>&) override { ++sent; }
    void activityDidUpdateProgress(const std::shared_ptr<XTDActivity>&, float p) override { progress.push_back(p); }
};

struct Outcome {
    int completions = 0;
    bool success = false;
    KQErrorRef error;
    int interruptions = 0;
    KQErrorRef interruption;
};

class XTDActivityTests : public XTDTestFixture {
protected:
    void SetUp() override {
        XTDTestFixture::SetUp();
        queue = KQQueue::serial("test.scheduler");
    }
    std::shared_ptr<XTDActivity> make(std::shared_ptr<XTYActivityInfo> i) {
        auto a = XTDActivity::initWithActivityInfoQueue(std::move(i), queue);
        a->setDelegate(delegate);
        return a;
    }
    // Late answers land in `outcome`, which outlives the call.
    Outcome begin(const std::shared_ptr<XTDActivity>& activity) {
        auto o = std::make_shared<Outcome>();
        outcomes.push_back(o);
        auto q = queue;
        queue->async([o, q, activity] {
            activity->beginSyncWithOptionsCompletionInterruptionHandler(
                XTYSyncOptions::init(),
                [o, q](bool success, KQErrorRef error) {
                    EXPECT_TRUE(q->isCurrent());
                    ++o->completions;
                    o->success = success;
                    o->error = error;
                },
                [o, q](KQErrorRef error) {
                    EXPECT_TRUE(q->isCurrent());
                    ++o->interruptions;
                    o->interruption = error;
                });
        });
        runUntilIdle();
        return *o;
    }

    std::vector<std::shared_ptr<Outcome>> outcomes;

    KQQueueRef queue;
    std::shared_ptr<RecordingActivityDelegate> delegate = std::make_shared<RecordingActivityDelegate>();
};

TEST_F(XTDActivityTests, EachRequestUsesOneConnectionThatTheAnswerCloses) {
    auto client = XTDFakeSyncClient::serve("com.test.activity.cal");
    client->success = false;
    client->error = KQError::make("com.test", 7);
    auto activity = make(info("cal"));

    Outcome o = begin(activity);
    EXPECT_EQ(o.completions, 1);
    EXPECT_FALSE(o.success);
    ASSERT_TRUE(o.error);
    EXPECT_EQ(o.error->code(), 7);
    EXPECT_EQ(o.interruptions, 0);
    EXPECT_TRUE(log().contains("cal - invalidating the connection as part of our completion block."));
    EXPECT_TRUE(log().contains("Connection was invalidated for cal."));
    queue->sync([&] { EXPECT_FALSE(activity->connection()); });

    client->success = true;
    o = begin(activity);
    EXPECT_TRUE(o.success);
    EXPECT_EQ(client->begins, 2);
    EXPECT_EQ(client->connections.size(), 2u);
}

TEST_F(XTDActivityTests, MissingServiceOrFailedPrelaunchIsAnInterruption) {
    Outcome missing = begin(make(info("nobody")));
    EXPECT_EQ(missing.completions, 0);
    EXPECT_EQ(missing.interruptions, 1);
    EXPECT_TRUE(missing.interruption);

    auto client = XTDFakeSyncClient::serve("com.test.activity.app");
    Outcome failed = begin(make(info("app", 0, std::string("com.test.notinstalled"))));
    EXPECT_EQ(failed.interruptions, 1);
    ASSERT_TRUE(failed.interruption);
    EXPECT_EQ(failed.interruption->domain(), KQApplicationLauncherErrorDomain);
    EXPECT_EQ(client->begins, 0);

    KQApplicationTesting::installApplication("com.test.app");
    Outcome launched = begin(make(info("app", 0, std::string("com.test.app"))));
    EXPECT_EQ(launched.completions, 1);
    EXPECT_EQ(client->begins, 1);
    auto requests = KQApplicationTesting::requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().bundleIdentifier, "com.test.app");
    EXPECT_TRUE(requests.back().options.get(KQOpenApplicationOptionActivateSuspended).boolValue());
    EXPECT_TRUE(log().contains("XTDActivity Preloading application with coralith - com.test.app"));
}

TEST_F(XTDActivityTests, BrokenConnectionBeforeTheAnswerIsAnInterruption) {
    auto client = XTDFakeSyncClient::serve("com.test.activity.cal", XTDFakeSyncClient::Mode::Break);
    Outcome o = begin(make(info("cal")));
    EXPECT_EQ(o.completions, 0);
    EXPECT_EQ(o.interruptions, 1);
}

TEST_F(XTDActivityTests, ProgressReachesTheDelegateExceptNotANumber) {
    auto client = XTDFakeSyncClient::serve("com.test.activity.cal", XTDFakeSyncClient::Mode::Hold);
    auto activity = make(info("cal"));
    begin(activity);
    client->sendProgress(0.25f);
    client->sendProgress(NAN);
    client->sendProgress(7.0f);  // clamping is the scheduler's
    client->sendFinishedSending();
    runUntilIdle();
    EXPECT_EQ(delegate->progress, (std::vector<float>{0.25f, 7.0f}));
    EXPECT_EQ(delegate->sent, 1);
    EXPECT_TRUE(log().contains("cal sent NaN progress"));
    client->answerHeld();
    runUntilIdle();
}

}  // namespace
