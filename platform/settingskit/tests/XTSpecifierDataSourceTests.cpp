#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs/KQBitmapStore.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/log/KQLogTesting.h"
#include "platform/settingskit/XTLinkCell.h"
#include "platform/settingskit/XTListController.h"
#include "platform/settingskit/XTSpecifierDataSource.h"
#include "platform/settingskit/XTSpecifierUpdates.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXGlyphs.h"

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

// A PNG of `pixels` by `pixels` at `path`, every pixel opaque in one grey.
void writeIcon(const std::string& path, uint32_t pixels) {
    auto bitmap = std::make_shared<KQBitmap>();
    bitmap->width = bitmap->height = pixels;
    bitmap->pixels.assign(size_t(pixels) * pixels * 4, 0x80);
    auto png = UXImagePNGRepresentation(UXImage::imageWithBitmap(bitmap));
    ASSERT_TRUE(png);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(KQFileManager::defaultManager()->writeData(KQData(png->begin(), png->end()), path));
}

TEST_F(XTSpecifierDataSourceTests, ARowTakesTheIconItsPaneShipsOrItsItemNames) {
    UXScreenTesting::configureMainScreen({375, 667}, 2);
    const std::string panes = pathUnderRoot("/System/Share/VeskaPreferenceBundles/Applications");
    writeIcon(panes + "/Iconed.bundle/icon@2x.png", 58);
    std::filesystem::create_directories(panes + "/Plain.bundle");
    const std::string app = pathUnderRoot("/app");
    writeIcon(app + "/RowIcons/Gear@2x.png", 58);
    writeIcon(app + "/icon@2x.png", 4);
    auto bundle = KQBundle::bundleWithPath(app);
    ASSERT_TRUE(bundle);
    // The app's own "icon" is what a lookup falls back on: a pane without one must not show it.
    KQBundle::setMainBundle(bundle);

    struct Case {
        const char* what;
        KQDictionary item;
        enum { None, File, Glyph, Placeholder } icon;
    };
    const Case cases[] = {
        {"a pane that ships an icon", {{XTBundleHasIconKey, true}, {XTBundlePathKey, std::string("Iconed")}}, Case::File},
        {"a pane without one keeps its lazy icon, never another bundle's \"icon\"",
         {{XTBundleHasIconKey, true}, {XTBundlePathKey, std::string("Plain")}}, Case::None},
        {"a pane name that climbs out of the folder", {{XTBundleHasIconKey, true}, {XTBundlePathKey, std::string("../../../app")}},
         Case::None},
        {"a pane row that does not say it has an icon", {{XTBundlePathKey, std::string("Iconed")}}, Case::None},
        {"an image of the row file's bundle, in a folder", {{XTIconKey, std::string("RowIcons/Gear")}}, Case::File},
        {"a glyph of the toolkit's set", {{XTIconKey, std::string("Gear")}}, Case::Glyph},
        {"a name the bundle lacks", {{XTIconKey, std::string("RowIcons/Missing")}}, Case::Placeholder},
        {"no icon at all", {{XTIDKey, std::string("PLAIN")}}, Case::None},
    };
    KQLogCapture log;
    for (const auto& c : cases) {
        KQDictionary plist{{"items", KQArray{c.item}}};
        auto rows = SpecifiersFromPlist(plist, nullptr, bundle, "");
        ASSERT_EQ(rows.size(), 1u) << c.what;
        auto icon = rows[0]->propertyForKey(XTIconImageKey).objectAs<UXImage>();
        if (c.icon == Case::None) {
            EXPECT_FALSE(icon) << c.what;
            continue;
        }
        ASSERT_TRUE(icon) << c.what;
        EXPECT_EQ(icon->isPlaceholder(), c.icon == Case::Placeholder) << c.what;
        if (c.icon == Case::File) {
            EXPECT_EQ(icon->size(), (GRSize{29, 29})) << c.what << ": its own file, at its scale";
        }
        if (c.icon == Case::Glyph) {
            EXPECT_EQ(icon, UXGlyphNamed("Gear")) << c.what;
        }
    }
    EXPECT_EQ(log.count("No image named RowIcons/Missing"), 1u) << "a missing icon is said";
}

}  // namespace

KQ_REGISTER_CLASS(XTTestRowsSource)
KQ_REGISTER_CLASS(XTTestRowsWatcher)
