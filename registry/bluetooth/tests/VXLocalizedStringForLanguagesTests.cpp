#include <gtest/gtest.h>

#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQPlistCodec.h"
#include "platform/testing/KQTestEnvironment.h"
#include "registry/bluetooth/VXLocalizedStringForLanguages.h"

namespace {

class VXLocalizedStringForLanguagesTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        root = KQFileManager::defaultManager()->temporaryDirectory() + "/Strings.bundle";
        writeTable("en", "Alerts", {{"TITLE", KQValue("Watch did not reset")}, {"ONLY_EN", KQValue("English only")}});
        writeTable("fr", "Alerts", {{"TITLE", KQValue("La montre n'a pas été réinitialisée")}});
        writeTable("de-CH", "Alerts", {{"TITLE", KQValue("Uhr nicht zurückgesetzt")}});
        bundle = KQBundle::bundleWithPath(root);
        ASSERT_NE(bundle, nullptr);
    }
    void writeTable(const std::string& language, const std::string& table, const KQDictionary& strings) {
        auto fm = KQFileManager::defaultManager();
        const std::string folder = root + "/" + language + ".lang";
        ASSERT_TRUE(fm->createDirectoryAtPath(folder, true, {}));
        auto data = kq::detail::encodePlist(KQValue(strings), false, nullptr);
        ASSERT_TRUE(data);
        ASSERT_TRUE(fm->writeData(*data, folder + "/" + table + ".strings"));
    }

    std::string root;
    std::shared_ptr<KQBundle> bundle;
};

TEST_F(VXLocalizedStringForLanguagesTest, TheChosenLanguagesTableAnswersElseTheOrdinaryLookup) {
    EXPECT_EQ(bundle->localizations(), (std::vector<std::string>{"de-CH", "en", "fr"}));
    // The daemon's own language stays English throughout.
    KQBundle::setPreferredLanguages({"en"});
    struct Case {
        std::string key, table;
        std::vector<std::string> languages;
        std::string expected;
    };
    const Case cases[] = {
        {"TITLE", "Alerts", {"fr"}, "La montre n'a pas été réinitialisée"},
        {"TITLE", "Alerts", {"ja", "fr-CA", "en"}, "La montre n'a pas été réinitialisée"},  // first that matches
        {"TITLE", "Alerts", {"de"}, "Uhr nicht zurückgesetzt"},                               // same language
        {"ONLY_EN", "Alerts", {"fr"}, "English only"},     // missing in French: the ordinary lookup
        {"TITLE", "Alerts", {}, "Watch did not reset"},    // no languages
        {"TITLE", "", {"fr"}, ""},                          // no table: the ordinary lookup of "Localizable"
        {"", "Alerts", {"fr"}, ""},
        {"TITLE", "Alerts", {"ja"}, "Watch did not reset"},  // no localisation matches
        {"NOWHERE", "Alerts", {"fr"}, ""},                   // nowhere: the empty default, never the key
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VXLocalizedStringForLanguages(c.key, c.table, bundle, c.languages), c.expected)
            << c.key << " / " << c.table << " / " << (c.languages.empty() ? "" : c.languages.front());
    }
    EXPECT_EQ(bundle->pathForResourceOfTypeForLocalization("../Alerts", "strings", "fr"), std::nullopt);
    EXPECT_EQ(bundle->pathForResourceOfTypeForLocalization("Alerts", "strings", "../fr"), std::nullopt);
}

}  // namespace
