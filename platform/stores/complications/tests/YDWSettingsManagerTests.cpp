#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQRoot.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/complications/YDWSettingsManager.h"
#include "platform/stores/complications/YDWSettingsManagerTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using Stored = std::vector<std::pair<std::string, bool>>;

class ComplicationSettingsTest : public KQTestEnvironment {
protected:
    // Gives the manager's list the same shape as storedDefinitions(), so memory and file can be
    // compared with one expected value.
    static Stored order(const YDWSettingsManager& manager) {
        Stored out;
        for (const auto& d : manager.complicationDefinitions()) out.emplace_back(d->complicationIdentifier(), d->isActive());
        return out;
    }
    // Creates the missing parent directories first, because opening an output stream does not make
    // them.
    static void writeRaw(const std::string& bytes) {
        std::string path = KQRoot::resolve(YDWComplicationSettingsPath);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << bytes;
    }
};

class Delegate : public YDWSettingsManagerDelegate {
public:
    // Checks the queue on each call, so a reload told from elsewhere fails here even when the
    // count is right.
    void settingsManagerReloadedComplications(YDWSettingsManager&) override {
        EXPECT_EQ(KQQueue::current(), KQQueue::main());
        ++reloads;
    }
    int reloads = 0;
};

}  // namespace

TEST_F(ComplicationSettingsTest, LoadsTheWatchsListInOrderAndSkipsEntriesWithoutAUsableIdentifier) {
    EXPECT_FALSE(YDWSettingsManager::sharedSettingsManager()->hasSettings()) << "nothing sent yet";
    KQArray entries;
    auto good = [](const char* id, bool active) {
        return YDWComplicationDefinition::initWithIdentifier(id, "Name", active, "com.example.app", std::nullopt)
            ->dictionaryRepresentation();
    };
    entries.add(good("b", true));
    entries.add(KQValue(KQDictionary{{KQValue("Name"), KQValue("no identifier")}}));
    entries.add(KQValue("not a dictionary"));
    entries.add(good("a", false));
    // Repeats "b" with the other state: the expected list keeps the first "b", active, and drops
    // this one.
    entries.add(good("b", false));
    // Only the directory matters here; the empty file is replaced by the property list written
    // next.
    writeRaw("");
    ASSERT_TRUE(KQPlist::write(KQValue(KQDictionary{{KQValue("Definitions"), KQValue(entries)}}),
                               KQRoot::resolve(YDWComplicationSettingsPath)));
    auto manager = YDWSettingsManager::sharedSettingsManager();
    manager->reloadComplications();
    EXPECT_TRUE(manager->hasSettings());
    EXPECT_EQ(order(*manager), (Stored{{"b", true}, {"a", false}}));
    auto first = manager->complicationDefinitions()[0];
    EXPECT_EQ(first->name(), "Name");
    EXPECT_EQ(first->appBundleIdentifier(), "com.example.app");
    EXPECT_FALSE(first->handmoteIdentifier());

    // An unreadable file must clear the two definitions loaded before, not leave them standing.
    writeRaw("not a property list");
    manager->reloadComplications();
    EXPECT_FALSE(manager->hasSettings());
    EXPECT_TRUE(manager->complicationDefinitions().empty());
}

TEST_F(ComplicationSettingsTest, ChangesAreStoredAndOutOfRangeMovesChangeNothing) {
    YDWSettingsManagerTesting::setDefinitions({{"a", "A", true}, {"b", "B", false}, {"c", "C", false}});
    auto manager = YDWSettingsManager::sharedSettingsManager();
    manager->complicationDefinitions()[1]->setActive(true);
    // The target is the index in the finished list: a, b, c with 0 moved to 2 gives b, c, a.
    EXPECT_TRUE(manager->moveComplicationDefinitionFromIndexToIndex(0, 2));
    Stored expected{{"b", true}, {"c", false}, {"a", true}};
    EXPECT_EQ(order(*manager), expected);
    EXPECT_EQ(YDWSettingsManagerTesting::storedDefinitions(), expected);
    // With three entries, 3 is the first index past the end on either side; the INT64_MAX pairs
    // catch overflow or narrowing in the range check.
    for (auto [from, to] : {std::pair<int64_t, int64_t>{-1, 0}, {0, -1}, {3, 0}, {0, 3}, {INT64_MAX, 0}, {0, INT64_MAX}}) {
        SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
        EXPECT_FALSE(manager->moveComplicationDefinitionFromIndexToIndex(from, to));
        EXPECT_EQ(order(*manager), expected);
    }
}

TEST_F(ComplicationSettingsTest, ANewListFromTheWatchReloadsAndTellsTheDelegateOnTheMainQueue) {
    auto manager = YDWSettingsManager::sharedSettingsManager();
    // The manager keeps only a weak reference, so this local is what keeps the delegate alive.
    auto delegate = std::make_shared<Delegate>();
    manager->setDelegate(delegate);
    YDWSettingsManagerTesting::setDefinitions({{"a", std::nullopt, true}});
    runUntilIdle();
    EXPECT_EQ(delegate->reloads, 1);
    EXPECT_EQ(order(*manager), (Stored{{"a", true}}));

    // Held across the removal, so the definition outlives the list it came from.
    auto held = manager->complicationDefinitions()[0];
    YDWSettingsManagerTesting::removeSettings();
    runUntilIdle();
    EXPECT_EQ(delegate->reloads, 2);
    EXPECT_FALSE(manager->hasSettings());
    held->setActive(false);
    EXPECT_TRUE(YDWSettingsManagerTesting::storedDefinitions().empty()) << "a dropped definition writes nothing back";
}
