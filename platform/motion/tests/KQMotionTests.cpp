/*
 * Tests motion samples through the public manager and the test face, with no sensor involved.
 * Samples are built from angles, then either set as the process-wide sample and read through a
 * manager, or inspected directly for matrix and gravity. Matrix entries are compared within 1e-12
 * because they come from sines and cosines.
 */
#include <cmath>

#include "platform/motion/KQMotionTesting.h"
#include "platform/testing/KQTestEnvironment.h"

class KQMotionTests : public KQTestEnvironment {};

TEST_F(KQMotionTests, AManagerAnswersTheLatestSampleOnlyWhileRunningAndRecordsItsFrame)
{
    auto manager = KQMotionManager::init();
    KQMotionTesting::setDeviceMotion(KQMotionTesting::sampleFromAngles(0, 0, 0));
    // A sample is already set, so the null comes from the manager not running.
    EXPECT_EQ(manager->deviceMotion(), nullptr);
    manager->startDeviceMotionUpdatesUsingReferenceFrame(KQAttitudeReferenceFrame::XTrueNorthZVertical);
    ASSERT_NE(manager->deviceMotion(), nullptr);
    EXPECT_EQ(manager->attitudeReferenceFrame(), KQAttitudeReferenceFrame::XTrueNorthZVertical);
    EXPECT_EQ(KQMotionTesting::activeManagerCount(), 1);
    manager->stopDeviceMotionUpdates();
    EXPECT_EQ(manager->deviceMotion(), nullptr);
    EXPECT_EQ(KQMotionTesting::activeManagerCount(), 0);
}

TEST_F(KQMotionTests, SamplesFromAnglesPutTheVerticalInTheThirdColumnAndGravityOpposite)
{
    struct Case {
        double pitch, roll;
        KQVector3 up;
    } cases[] = {
        {0, 0, {0, 0, 1}},    // flat, screen up
        {90, 0, {0, 1, 0}},   // upright facing the user
        {0, 90, {-1, 0, 0}},  // on its side
        {180, 0, {0, 0, -1}}, // screen down
    };
    for (const auto& c : cases) {
        // The yaw of 37 is arbitrary: turning about the vertical must leave the vertical, and so
        // the third column, unchanged.
        auto sample = KQMotionTesting::sampleFromAngles(c.pitch, c.roll, 37);
        auto attitude = sample->attitude();
        const auto& m = attitude->rotationMatrix();
        EXPECT_NEAR(m[0][2], c.up.x, 1e-12) << c.pitch << " " << c.roll;
        EXPECT_NEAR(m[1][2], c.up.y, 1e-12);
        EXPECT_NEAR(m[2][2], c.up.z, 1e-12);
        EXPECT_NEAR(sample->gravity().x, -c.up.x, 1e-12);
        EXPECT_NEAR(sample->gravity().y, -c.up.y, 1e-12);
        EXPECT_NEAR(sample->gravity().z, -c.up.z, 1e-12);
    }
}

TEST_F(KQMotionTests, AnAttitudeTimesTheInverseOfItselfIsTheIdentity)
{
    // Two separate samples from equal angles, so the identity comes from the product of equal
    // matrices and not from a shared object.
    auto held = KQMotionTesting::sampleFromAngles(30, -20, 75)->attitude();
    auto now = KQMotionTesting::sampleFromAngles(30, -20, 75)->attitude();
    now->multiplyByInverseOfAttitude(*held);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(now->rotationMatrix()[i][j], i == j ? 1 : 0, 1e-12);
    // Copies handed out are the caller's own.
    auto sample = KQMotionTesting::sampleFromAngles(10, 0, 0);
    // Changes a temporary copy; had it reached the sample, the entry read below would be 1 instead
    // of cos 10°, about 0.985.
    sample->attitude()->multiplyByInverseOfAttitude(*sample->attitude());
    auto fresh = sample->attitude();
    EXPECT_NEAR(fresh->rotationMatrix()[1][1], std::cos(10 * M_PI / 180), 1e-12);
}

TEST_F(KQMotionTests, StepCountingIsAvailableUnlessScriptedOff)
{
    EXPECT_TRUE(KQPedometer::isStepCountingAvailable());
    KQMotionTesting::setStepCountingAvailable(false);
    EXPECT_FALSE(KQPedometer::isStepCountingAvailable());
    KQMotionTesting::reset();
    EXPECT_TRUE(KQPedometer::isStepCountingAvailable());
}
