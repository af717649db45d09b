#include <gtest/gtest.h>

#include "platform/settingskit/XTSpecifierDataSource.h"
#include "platform/settingskit/XTSpecifierUpdates.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class XTTestRowsSource : public XTSpecifierDataSource {
    KQ_CLASS(XTTestRowsSource, XTSpecifierDataSource)

public:
    static std::shared_ptr<XTTestRowsSource> init() { return std::shared_ptr<XTTestRowsSource>(new XTTestRowsSource()); }
    const KQClass* observerType() const override { return KQClass::named("XTTestRowsWatcher"); }
    int loads = 0;

protected:
    XTTestRowsSource() = default;
    std::vector<XTSpecifierRef> loadSpecifiers() override {
        ++loads;
        auto row = XTSpecifier::init();
        row->setIdentifier("ROW" + std::to_string(loads));
        return {row};
    }
};

class XTTestRowsWatcher : public KQObject, public XTSpecifierDataSourceObserver {
    KQ_CLASS(XTTestRowsWatcher, KQObject)

public:
    static std::shared_ptr<XTTestRowsWatcher> init() { return std::shared_ptr<XTTestRowsWatcher>(new XTTestRowsWatcher()); }
    void dataSourceDidReloadSpecifiers(XTSpecifierDataSource&) override { heard.push_back("all"); }
    void dataSourceDidReloadSpecifier(XTSpecifierDataSource&, const XTSpecifierRef& row) override { heard.push_back("row " + row->identifier()); }
    void dataSourcePerformUpdates(XTSpecifierDataSource&, const XTSpecifierUpdates& updates) override {
        heard.push_back("batch " + std::to_string(updates.updates().size()));
    }
    std::vector<std::string> heard;

protected:
    XTTestRowsWatcher() = default;
};

class XTSpecifierDataSourceTests : public KQTestEnvironment {};

TEST_F(XTSpecifierDataSourceTests, OneSharedSourceLoadsOnceAndTellsItsObserversOfEveryKindOfReload) {
    auto source = XTSpecifierDataSource::sharedInstance<XTTestRowsSource>();
    EXPECT_EQ(source, XTSpecifierDataSource::sharedInstance<XTTestRowsSource>());
    auto watcher = XTTestRowsWatcher::init();
    auto rows = source->specifiersForSpecifierObserver(nullptr, watcher);
    source->specifiersForSpecifierObserver(nullptr, watcher);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(source->loads, 1) << "loaded once";
    EXPECT_EQ(source->observerCount(), 1u) << "an observer is kept once";
    EXPECT_TRUE(source->specifiersForSpecifierObserver(nullptr, XTSpecifier::init()).empty()) << "not of the observer type";

    source->reloadSpecifier(rows[0]);
    source->reloadSpecifiers();
    auto updates = XTSpecifierUpdates::updatesWithSpecifiers(source->specifiers());
    auto extra = XTSpecifier::init();
    extra->setIdentifier("EXTRA");
    updates->replaceAllSpecifiersWithSpecifiers({source->specifiers()[0], extra});
    source->performUpdates(*updates);
    EXPECT_EQ(watcher->heard, (std::vector<std::string>{"row ROW1", "all", "batch 1"}));
    EXPECT_EQ(source->specifiers().size(), 2u);

    watcher.reset();
    EXPECT_EQ(source->observerCount(), 0u) << "held weakly";
}

}  // namespace

KQ_REGISTER_CLASS(XTTestRowsSource)
KQ_REGISTER_CLASS(XTTestRowsWatcher)
