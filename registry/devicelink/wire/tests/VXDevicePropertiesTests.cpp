#include <gtest/gtest.h>

#include "registry/devicelink/wire/VXDeviceProperties.h"

TEST(VXDeviceProperties, HistoryKeepsOnlyThePlainProperties) {
    for (const char* name : {VXDevicePropertyPairingID, VXDevicePropertyAdvertisedName, VXDevicePropertyRSSI,
                             VXDevicePropertyKeychainTurnedOff, VXDevicePropertyClass}) {
        EXPECT_TRUE(VXIsHistoryDeviceProperty(name)) << name;
    }
    for (const char* name : {"", "secretToken", "AdvertisedName", "advertisedName "}) {
        EXPECT_FALSE(VXIsHistoryDeviceProperty(name)) << name;
    }
}

TEST(VXDeviceProperties, ClassesWithoutExtrasAreTheSharedSet) {
    auto shared = VXClassesForPropertiesWithArray();
    EXPECT_EQ(shared.get(), VXClassesForPropertiesWithArray(std::nullopt).get());
    EXPECT_EQ(shared->size(), 11u);
    for (const char* cls : {VXPropertyClassUUID, VXPropertyClassNumber, VXPropertyClassString,
                            VXPropertyClassDictionary, VXPropertyClassDate, VXPropertyClassSet, VXPropertyClassError,
                            VXPropertyClassData, VXPropertyClassBoxedValue, VXPropertyClassArray, VXPropertyClassNull})
        EXPECT_TRUE(shared->contains(cls)) << cls;
}

TEST(VXDeviceProperties, ClassesWithExtrasAreANewSetAndLeaveTheSharedOneAlone) {
    auto shared = VXClassesForPropertiesWithArray();
    auto none = VXClassesForPropertiesWithArray(std::vector<std::string>{});
    EXPECT_NE(none.get(), shared.get());
    EXPECT_EQ(*none, *shared);

    auto extended = VXClassesForPropertiesWithArray(std::vector<std::string>{"KQMutableDictionary", "KQString"});
    EXPECT_EQ(extended->size(), 12u);
    EXPECT_TRUE(extended->contains("KQMutableDictionary"));
    EXPECT_FALSE(shared->contains("KQMutableDictionary"));
    EXPECT_EQ(VXClassesForPropertiesWithArray()->size(), 11u);
}
