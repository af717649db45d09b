/*
 * Loads models from compiled directories written by the test and checks what predictions answer. A
 * description sets the scores to hand out and whether predictions fail; load() turns it into a
 * model, and input() makes a blank picture of a chosen size. Results are read through the feature
 * named final_result__0.
 */
#include <gtest/gtest.h>

#include "platform/media/KQModel.h"
#include "platform/media/KQModelTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class KQModelTest : public KQTestEnvironment {
protected:
    KQFeatureProviderRef input(size_t width, size_t height) {
        auto buffer = GRPixelBuffer::create(width, height, GRPixelFormat32BGRA);
        return std::make_shared<KQDictionaryFeatureProvider>(std::map<std::string, KQFeatureValueRef>{
            {"input__0", KQFeatureValue::featureValueWithPixelBuffer(buffer)}});
    }
    // Writes to the same directory on each call, so a second load in one test replaces the earlier
    // description.
    KQModelRef load(const KQModelTestDescription& description) {
        const std::string dir = root() + "/m.compiledmodel";
        EXPECT_TRUE(KQModelWriteTestDirectory(dir, description));
        KQErrorRef error;
        auto model = KQModel::modelWithContentsOfURL(KQURL::fileURLWithPath(dir), &error);
        EXPECT_FALSE(error);
        return model;
    }
};

TEST_F(KQModelTest, ScoresCycleThroughTheDescribedCalls) {
    KQModelTestDescription description;
    description.scores = {{0.1, 0.9}, {0.5, 0.5, 0.0}};
    auto model = load(description);
    ASSERT_TRUE(model);
    auto options = KQPredictionOptions::init();
    KQErrorRef error;
    auto first = model->predictionFromFeatures(*input(224, 224), *options, &error);
    EXPECT_FALSE(error);
    EXPECT_EQ(first->featureNames(), std::set<std::string>{"final_result__0"});
    EXPECT_EQ(first->featureValueForName("final_result__0")->multiArrayValue()->values(),
              (std::vector<double>{0.1, 0.9}));
    // The single call above used the first score list, so the batch goes on with the second (3
    // values) and wraps round to the first (2 values). Each batch item counts as one prediction: 1
    // + 2 = 3.
    auto batch = model->predictionsFromBatch({input(224, 224), input(224, 224)}, *options, &error);
    ASSERT_EQ(batch.size(), 2u);
    EXPECT_EQ(batch[0]->featureValueForName("final_result__0")->multiArrayValue()->count(), 3u);
    EXPECT_EQ(batch[1]->featureValueForName("final_result__0")->multiArrayValue()->count(), 2u);
    EXPECT_EQ(model->predictionCount(), 3u);
}

TEST_F(KQModelTest, FailuresGiveAnOutputWithoutItsArrayAndAnError) {
    KQModelTestDescription description;
    description.scores = {{1.0}};
    auto model = load(description);
    auto options = KQPredictionOptions::init();
    KQErrorRef error;
    // A width of 100 instead of 224 is an error, but the result is still an object. Callers must
    // look at the error or the missing array, not for a null result.
    auto wrongSize = model->predictionFromFeatures(*input(100, 224), *options, &error);
    ASSERT_TRUE(wrongSize);
    EXPECT_FALSE(wrongSize->featureValueForName("final_result__0"));
    EXPECT_TRUE(error);

    description.fails = true;
    auto failing = load(description);
    // Cleared so that the error left by the wrong size cannot satisfy the checks below.
    error = nullptr;
    auto failed = failing->predictionFromFeatures(*input(224, 224), *options, &error);
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->featureValueForName("final_result__0"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), KQModelErrorDomain);
}

TEST_F(KQModelTest, AMissingDirectoryDoesNotLoad) {
    KQErrorRef error;
    EXPECT_FALSE(KQModel::modelWithContentsOfURL(KQURL::fileURLWithPath(root() + "/absent.compiledmodel"), &error));
    EXPECT_TRUE(error);
}

}  // namespace
