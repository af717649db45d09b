#include <gtest/gtest.h>

#include "platform/settingskit/XTListController.h"
#include "platform/settingskit/XTSpecifierUpdates.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class XTSpecifierUpdatesTests : public KQTestEnvironment {};

// Rows by identifier; "[g]" is a group.
std::vector<XTSpecifierRef> rows(const std::vector<std::string>& ids) {
    std::vector<XTSpecifierRef> out;
    for (const auto& id : ids) {
        const bool group = id.front() == '[';
        auto row = group ? XTSpecifier::groupSpecifierWithID(id.substr(1, id.size() - 2)) : XTSpecifier::init();
        if (!group) {
            row->setName(id);
            row->setIdentifier(id);
            row->setCellType(XTCellType::Link);
        }
        out.push_back(row);
    }
    return out;
}

std::string ops(const XTSpecifierUpdates& updates) {
    std::string text;
    for (const auto& u : updates.updates())
        text += (text.empty() ? "" : " ") + std::to_string(int64_t(u.operation)) + ":" + u.specifier->identifier() + "@" +
                std::to_string(u.index);
    return text;
}

TEST_F(XTSpecifierUpdatesTests, RowsAreMatchedByIdentifierAndOnlyTheDifferenceIsReported) {
    struct Case {
        const char* what;
        std::vector<std::string> before, after;
        const char* expected;
    };
    const Case cases[] = {
        {"equal lists (new objects)", {"[g]", "a", "b"}, {"[g]", "a", "b"}, ""},
        {"insert in the middle", {"a", "c"}, {"a", "b", "c"}, "1:b@1"},
        {"remove", {"a", "b", "c"}, {"a", "c"}, "4:b@1"},
        {"swap one row for another", {"a", "b"}, {"a", "x"}, "4:b@1 1:x@1"},
        {"everything new", {"a"}, {"[g]", "b"}, "4:a@0 1:g@0 1:b@1"},
        {"from nothing", {}, {"a"}, "1:a@0"},
        {"a group and a row of one name differ", {"[a]"}, {"a"}, "4:a@0 1:a@0"},
    };
    for (const auto& c : cases) {
        auto updates = XTSpecifierUpdates::updatesWithSpecifiers(rows(c.before));
        auto now = rows(c.after);
        updates->replaceAllSpecifiersWithSpecifiers(now);
        EXPECT_EQ(ops(*updates), c.expected) << c.what;
        EXPECT_EQ(updates->currentSpecifiers(), now) << c.what;
    }
}

TEST_F(XTSpecifierUpdatesTests, AKeptRowIsReloadedOnlyWhenTheCallerSaysItChanged) {
    auto before = rows({"a", "b"});
    auto after = rows({"a", "b"});
    after[1]->setName("B");
    auto updates = XTSpecifierUpdates::updatesWithSpecifiers(before);
    updates->replaceAllSpecifiersWithSpecifiers(after, [](const XTSpecifierRef& x, const XTSpecifierRef& y) { return x->name() != y->name(); });
    EXPECT_EQ(ops(*updates), "2:b@1");
    EXPECT_EQ(updates->specifiersForOperation(XTSpecifierUpdateOperation::Reload), std::vector<XTSpecifierRef>{after[1]});
}

TEST_F(XTSpecifierUpdatesTests, AListTakesTheDiffAndReplacesARunInPlace) {
    auto list = XTListController::init();
    auto start = rows({"[g]", "a", "b", "z"});
    list->setSpecifiers(start);
    auto now = rows({"[g]", "a", "x"});
    auto updates = XTSpecifierUpdates::updatesWithSpecifiers(list->specifiers());
    updates->replaceAllSpecifiersWithSpecifiers(now);
    updates->applyToListControllerAnimated(*list, true);
    EXPECT_EQ(list->specifiers(), now);

    auto replacement = rows({"p", "q"});
    list->replaceContiguousSpecifiersWithSpecifiersAnimated({now[1], now[2]}, replacement, false);
    ASSERT_EQ(list->specifiers().size(), 3u);
    EXPECT_EQ(list->specifiers()[1], replacement[0]);
    EXPECT_EQ(list->specifiers()[2], replacement[1]);
    list->replaceContiguousSpecifiersWithSpecifiersAnimated(rows({"gone"}), rows({"r"}), false);
    EXPECT_EQ(list->specifiers().size(), 3u) << "a run the list lacks changes nothing";
}

}  // namespace
