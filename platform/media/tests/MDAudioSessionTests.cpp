#include <gtest/gtest.h>

#include "platform/media/MDAudioSession.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using AudioSessionTest = KQTestEnvironment;

TEST_F(AudioSessionTest, ARefusedOrUnknownCategoryFailsAndLeavesTheSessionAsItWas) {
    auto shared = MDAudioSession::sharedInstance();
    EXPECT_EQ(shared, MDAudioSession::sharedInstance());
    EXPECT_EQ(shared->category(), MDAudioSessionCategorySoloAmbient);
    ASSERT_TRUE(shared->setCategory(MDAudioSessionCategoryPlayback));

    MDAudioSessionTesting::refuseCategory(MDAudioSessionCategoryPlayAndRecord);
    struct Case {
        const char* category;
        MDAudioSessionError code;
    } cases[] = {{MDAudioSessionCategoryPlayAndRecord, MDAudioSessionError::Refused},
                 {"NotACategory", MDAudioSessionError::UnknownCategory}};
    for (const auto& c : cases) {
        KQErrorRef error;
        EXPECT_FALSE(shared->setCategory(c.category, &error)) << c.category;
        ASSERT_TRUE(error);
        EXPECT_EQ(error->domain(), MDAudioSessionErrorDomain);
        EXPECT_EQ(error->code(), int64_t(c.code));
        EXPECT_EQ(shared->category(), MDAudioSessionCategoryPlayback);
    }
    const auto journal = MDAudioSessionTesting::journal();
    ASSERT_EQ(journal.size(), 3u);
    EXPECT_EQ(journal[1].what, std::string("refused ") + MDAudioSessionCategoryPlayAndRecord);
}

TEST_F(AudioSessionTest, AnAuxiliarySessionKeepsItsOwnCategoryAndActivation) {
    auto shared = MDAudioSession::sharedInstance();
    auto ping = MDAudioSession::auxiliarySession("ping");
    ASSERT_TRUE(ping->setCategory(MDAudioSessionCategorySeekwellPhone));
    ASSERT_TRUE(ping->setActive(true));
    EXPECT_EQ(ping->category(), MDAudioSessionCategorySeekwellPhone);
    EXPECT_EQ(shared->category(), MDAudioSessionCategorySoloAmbient);
    EXPECT_TRUE(ping->isActive());
    EXPECT_FALSE(shared->isActive());
    EXPECT_EQ(MDAudioSessionTesting::journal().front().session, "ping");
}

}  // namespace
