#pragma once

// Makes the process's main bundle the phone app's, as when it runs.

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/fs/KQBundle.h"
#include "platform/testing/KQTestEnvironment.h"

// The test's own main bundle; TearDown puts the default back.
inline void installPhoneMainBundle(const std::string& root) {
    std::string folder = root + "/Applications/Callwright.app";
    std::filesystem::create_directories(folder);
    FILE* f = std::fopen((folder + "/" + KQBundleManifestName).c_str(), "w");
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>KQBundleIdentifier</key><string>com.orvane.callwright</string></dict></plist>\n",
               f);
    std::fclose(f);
    KQBundle::setMainBundle(KQBundle::bundleWithPath(folder));
}

#ifdef KQ_TEST_CALLWRIGHT_RESOURCES
// The phone app's own English tables in "<bundle>/en.lang", so a test sees
// the words a person reads.
inline void installCallwrightStringTables(const std::string& bundle)
{
    std::filesystem::create_directories(bundle + "/en.lang");
    for (const auto& entry : std::filesystem::directory_iterator(KQ_TEST_CALLWRIGHT_RESOURCES "/en.lang"))
        std::filesystem::copy_file(entry.path(), bundle + "/en.lang/" + entry.path().filename().string(),
                                   std::filesystem::copy_options::overwrite_existing);
}

#endif

class PhoneTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        installPhoneMainBundle(root());
    }
    void TearDown() override {
        KQTestEnvironment::TearDown();
        KQBundle::setMainBundle(nullptr);
    }
};
