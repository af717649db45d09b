/*
 * Checks the asynchronous fetch of offline speech locales in three outcomes: a list, an error, and
 * neither when no recogniser is installed. Each test step sets up the fake recogniser first and
 * then calls fetch, which waits for the answer.
 */
#include <gtest/gtest.h>

#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQSpeechRecognizer.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class KQSpeechRecognizerTest : public KQTestEnvironment {
protected:
    struct Answer {
        std::optional<std::vector<std::string>> locales;
        KQErrorRef error;
        // Starts as true, so the check for an answer off the main queue cannot pass by default.
        bool onMain = true;
        bool answered = false;
    };
    Answer fetch() {
        Answer answer;
        KQSpeechFetchSupportedForcedOfflineLocales([&](std::optional<std::vector<std::string>> locales, KQErrorRef error) {
            answer = {std::move(locales), std::move(error), KQQueue::main()->isCurrent(), true};
        });
        // The callback writes to the local answer by reference, so it has to run before this
        // function returns.
        runUntilIdle();
        return answer;
    }
};

TEST_F(KQSpeechRecognizerTest, LocalesComeOffTheMainQueueAndAnAbsentRecogniserGivesNone) {
    KQSpeechRecognizerTesting::setSupportedForcedOfflineLocales(std::vector<std::string>{"en-US", "de-DE"});
    auto found = fetch();
    ASSERT_TRUE(found.answered);
    EXPECT_EQ(found.locales, (std::vector<std::string>{"en-US", "de-DE"}));
    EXPECT_FALSE(found.onMain) << "the answer may come on any thread";

    KQSpeechRecognizerTesting::setNextError(KQError::errorWithDomain("KQSpeechErrorDomain", 1));
    auto failed = fetch();
    EXPECT_FALSE(failed.locales);
    ASSERT_TRUE(failed.error);

    KQSpeechRecognizerTesting::setInstalled(false);
    auto absent = fetch();
    // With both values absent, only this flag shows that the callback was called at all.
    EXPECT_TRUE(absent.answered);
    EXPECT_FALSE(absent.locales);
    EXPECT_FALSE(absent.error);
}

}  // namespace
