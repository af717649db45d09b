// The kit's string tables: texts of an installed bundle, keys without one.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Asks for one key before and after the string tables are copied under the test's root, so the
// fallback to the key and the installed text are seen in a single test. install() must therefore
// stay after the first expectation.
class XJHealthInterfaceStringsTest : public KQTestEnvironment {
protected:
    void install() {
        namespace fs = std::filesystem;
        fs::create_directories(pathUnderRoot(XJHealthInterfaceBundlePath));
        // Copies the source folder's contents into the folder just created; without the recursive
        // option its subfolders would be left out.
        fs::copy(XJ_TEST_HEALTH_UI_BUNDLE, pathUnderRoot(XJHealthInterfaceBundlePath), fs::copy_options::recursive);
    }
};

TEST_F(XJHealthInterfaceStringsTest, TablesAnswerTheirTextsAndAMissingKeyItself) {
    EXPECT_EQ(XJHealthFrameworkLocalizedString("CLINICAL_DOCUMENTS"), "CLINICAL_DOCUMENTS") << "not installed";
    install();
    EXPECT_EQ(XJHealthFrameworkLocalizedString("CLINICAL_DOCUMENTS"), "Clinical Documents");
    EXPECT_EQ(XJHealthInterfaceLocalizedString("SHARE_DATA_TITLE"), "Data Sources & Access");
    EXPECT_EQ(XJHealthInterfaceClinicalLocalizedString("HEALTH_RECORDS"), "Health Records");
    EXPECT_EQ(XJHealthInterfaceLocalizedString("HEALTH_RECORDS"), "HEALTH_RECORDS") << "another table's key";
    EXPECT_EQ(XJHealthInterfaceModelSpecificLocalizedString("WATCH_DESCRIPTION"), "Your phone can show data from your watch.");
    KQBundle::setDeviceModelKeySuffix("WATCH");
    EXPECT_EQ(XJHealthInterfaceModelSpecificLocalizedString("WATCH_DESCRIPTION"), "Your watch records this data.");
    // The suffix is set through a static call, not on the fixture, so WATCH is not left in place
    // for later lookups.
    KQBundle::setDeviceModelKeySuffix("PHONE");
}

}  // namespace
