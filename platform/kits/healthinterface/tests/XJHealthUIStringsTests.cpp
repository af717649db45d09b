// The kit's string tables: texts of an installed bundle, keys without one.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/kits/healthinterface/XJHealthUIStrings.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class XJHealthUIStringsTest : public KQTestEnvironment {
protected:
    // Called from within the test rather than from a setup step, so that lookups can be made
    // before and after the bundle exists. The directories are made first because the recursive
    // copy creates the last directory of its target but not missing parents.
    void install() {
        namespace fs = std::filesystem;
        fs::create_directories(pathUnderRoot(XJHealthUIBundlePath));
        fs::copy(XJ_TEST_HEALTH_UI_BUNDLE, pathUnderRoot(XJHealthUIBundlePath), fs::copy_options::recursive);
    }
};

TEST_F(XJHealthUIStringsTest, TablesAnswerTheirTextsAndAMissingKeyItself) {
    // With no bundle to read, the key comes back as the text. The same key gives its real text
    // after install(), so an early miss must not be remembered.
    EXPECT_EQ(XJHealthFrameworkLocalizedString("CLINICAL_DOCUMENTS"), "CLINICAL_DOCUMENTS") << "not installed";
    install();
    EXPECT_EQ(XJHealthFrameworkLocalizedString("CLINICAL_DOCUMENTS"), "Clinical Documents");
    EXPECT_EQ(XJHealthUILocalizedString("SHARE_DATA_TITLE"), "Data Sources & Access");
    EXPECT_EQ(XJHealthUIClinicalLocalizedString("HEALTH_RECORDS"), "Health Records");
    EXPECT_EQ(XJHealthUILocalizedString("HEALTH_RECORDS"), "HEALTH_RECORDS") << "another table's key";
    EXPECT_EQ(XJHealthUIModelSpecificLocalizedString("WATCH_DESCRIPTION"), "Your phone can show data from your watch.");
    // The suffix picks a variant of the same key at lookup time, so the next call answers
    // differently with no reload.
    KQBundle::setDeviceModelKeySuffix("WATCH");
    EXPECT_EQ(XJHealthUIModelSpecificLocalizedString("WATCH_DESCRIPTION"), "Your watch records this data.");
    KQBundle::setDeviceModelKeySuffix("PHONE");
}

}  // namespace
