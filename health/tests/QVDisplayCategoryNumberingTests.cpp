// One numbering of the display categories: the registry's rows and every table
// the app keys by a category number (Today's sections, the recommended apps,
// the videos, the pages of one category) name the same category, with its
// colour, artwork and texts.

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "health/Models/QVStoreDataProvider.h"
#include "health/Models/QVVideoURLManager.h"
#include "health/QVProfile.h"
#include "health/ViewControllers/DataLists/QVWorkoutRouteListDataProvider.h"
#include "health/ViewControllers/Rooms/QVHeartRoomViewController.h"
#include "health/ViewControllers/Today/QVTodayDayViewController.h"
#include "health/ViewControllers/ZeroruZata/QVZeroruZataViewController.h"
#include "platform/kits/healthinterface/XJDisplayCategory+Names.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXGraphics.h"

namespace {

class QVDisplayCategoryNumberingTest : public KQTestEnvironment {};

TEST_F(QVDisplayCategoryNumberingTest, TheRegistryAndEveryTableKeyedByACategoryNumberNameTheSameCategory) {
    struct Row {
        int64_t id;
        const char* name;          // the registry's
        int64_t member;            // a display type the pages assume under it
        const char* todayHeading;  // Today's section of its types (empty: none of them is expected there)
        const char* storeIdentifier;
        std::optional<std::string> video;
        bool topLevel;
    };
    const Row rows[] = {
        {1, "Vitals", 18 /* body temperature */, "Vital Signs", "XJDisplayCategoryIdentifierVitalSigns", std::nullopt, true},
        {2, "Activity", 72 /* workouts */, "Fitness", "XJDisplayCategoryIdentifierFitness", "activity", true},
        {3, "Results", 73 /* blood glucose */, "Results", "XJDisplayCategoryIdentifierResults", std::nullopt, true},
        {4, "Nutrition", 20 /* dietary energy */, "Nutrition", "XJDisplayCategoryIdentifierNutrition", "nutrition", true},
        {5, "Sleep", 58 /* sleep analysis */, "Sleep", "XJDisplayCategoryIdentifierSleep", "sleep", true},
        {6, "Body Measurements", 4 /* weight */, "Body Measurements", "XJDisplayCategoryIdentifierBodyMeasurements", std::nullopt, true},
        {7, "Me", 60 /* sex */, "", "XJDisplayCategoryIdentifierMe", std::nullopt, false},
        {8, "Cycle Tracking", 80 /* menstruation */, "Reproductive Health", "XJDisplayCategoryIdentifierReproductiveHealth", std::nullopt,
         true},
        {9, "Health Records", 87 /* clinical documents */, "Clinical Documents", "XJDisplayCategoryIdentifierZeroruZocuments", std::nullopt,
         true},
        {10, "Mindfulness", 90 /* mindful minutes */, "Mindfulness", "XJDisplayCategoryIdentifierMindfulness", "mindfulness", true},
        {11, "Heart", 6 /* heart rate */, "Heart", "XJDisplayCategoryIdentifierHeart", "heart", true},
        {12, "Other Data", 89 /* toothbrushing */, "Other", "Reserved", std::nullopt, true},
    };
    installLibraryBundles();
    auto profile = QVProfile::_initWithHealthStore(XJHealthStore::init());
    const auto& categories = profile->displayCategoryController();
    const auto& types = profile->displayTypeController();

    std::set<int64_t> listed;
    for (const auto& category : categories->allDisplayCategories()) listed.insert(category->categoryID());
    EXPECT_EQ(listed, (std::set<int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})) << "the registry holds the whole numbering and no more";

    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto category = categories->categoryWithID(row.id);
        ASSERT_TRUE(category);
        EXPECT_EQ(category->displayName(), row.name);
        EXPECT_EQ(xj_isTopLevelCategory(*category), row.topLevel);
        EXPECT_EQ(types->displayTypeWithIdentifier(row.member)->categoryIdentifier(), row.id);

        for (const auto& type : types->displayTypesForCategoryIdentifier(row.id)) {
            if (!*row.todayHeading) break;
            const uint64_t section = QVTodayDayViewController::_sectionIDForDisplayTypeProfile(*type, *profile);
            EXPECT_EQ(section == QVTodaySectionOther ? std::string("Other") : QVTodayDayViewController::_sectionTitleForSectionID(section),
                      row.todayHeading)
                << type->displayName();
        }
        EXPECT_EQ(QVStoreDataProvider::typeIdentifierForXJDisplayCategory(*category), row.storeIdentifier);
        auto video = QVZeroruZataCategoryVideoDataProvider::initWithCategory(category);
        EXPECT_EQ(video->videoURLManagerIdentifier(), row.video);

        EXPECT_TRUE(category->seriesColor());
        EXPECT_TRUE(UXImage::imageFileNamedInBundleScale(category->listIcon(), nullptr, 2)) << category->listIcon();
        if (!row.topLevel) continue;
        // The grid's tile, the category page's poster and its text of why the data matters.
        const std::string tile = category->dictionaryRepresentation().get("zeroruZataIcon").stringValue();
        EXPECT_TRUE(UXImage::imageFileNamedInBundleScale(tile, nullptr, 2)) << tile;
        EXPECT_TRUE(UXImage::imageFileNamedInBundleScale(video->videoPosterImageName(), nullptr, 2)) << video->videoPosterImageName();
        if (row.id != XJDisplayCategoryIdentifierHealthRecords) {
            EXPECT_TRUE(video->descriptionText());
        }
    }

    // The pages that stand for one category name it by the number the registry gives it.
    const auto categoryOf = [&](int64_t type) { return types->displayTypeWithIdentifier(type)->categoryIdentifier(); };
    EXPECT_EQ(QVHeartRoomViewController::kHeartCategory, categoryOf(6));
    EXPECT_EQ(QVZeroruZataViewController::kHeartCategoryID, categoryOf(6));
    EXPECT_EQ(QVZeroruZataViewController::kHealthRecordsCategoryID, categoryOf(102));
    EXPECT_EQ(QVZeroruZataViewController::kUnlistedCategoryID, categoryOf(92));
    EXPECT_EQ(QVWorkoutRouteDisplayType::kCategoryIdentifier, categoryOf(99));
}

}  // namespace
