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
    FILE* f = std::fopen((folder + "/Info.plist").c_str(), "w");
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>KQBundleIdentifier</key><string>com.orvane.callwright</string></dict></plist>\n",
               f);
    std::fclose(f);
    KQBundle::setMainBundle(KQBundle::bundleWithPath(folder));
}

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
