#pragma once

// A main bundle for the voicemail views' tests, with the phone app's own
// string tables, so the views show the words a person reads.

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "phone/shared/tests/PhoneTestBundle.h"
#include "platform/fs/KQBundle.h"
#include "platform/testing/KQTestEnvironment.h"

inline void writeStringsTable(const std::string& path, const std::map<std::string, std::string>& entries)
{
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n", f);
    for (const auto& [key, value] : entries)
        std::fprintf(f, "<key>%s</key><string>%s</string>\n", key.c_str(), value.c_str());
    std::fputs("</dict></plist>\n", f);
    std::fclose(f);
}

// The bundle at "<root>/Applications/<name>" with the identifier and the app's tables.
inline void installVoicemailTestBundle(const std::string& root, const std::string& name, const std::string& identifier)
{
    std::string folder = root + "/Applications/" + name;
    std::filesystem::create_directories(folder);
    FILE* f = std::fopen((folder + "/" + KQBundleManifestName).c_str(), "w");
    std::fprintf(f,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                 "<key>KQBundleIdentifier</key><string>%s</string>"
                 "<key>KQDevelopmentRegion</key><string>en</string></dict></plist>\n",
                 identifier.c_str());
    std::fclose(f);
    installCallwrightStringTables(folder);
    KQBundle::setMainBundle(KQBundle::bundleWithPath(folder));
}

class VoicemailViewsTest : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        installVoicemailTestBundle(root(), "Callwright.app", "com.orvane.callwright");
    }
    void TearDown() override
    {
        KQTestEnvironment::TearDown();
        KQBundle::setMainBundle(nullptr);
    }
};
