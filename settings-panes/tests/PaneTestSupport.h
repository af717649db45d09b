#pragma once

// The fixture of the panes' tests: a paired active watch, and a pane's
// resources as the main bundle. The tests link a pane's objects, so its
// classes are the platform's and their bundle is the main bundle.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/fs/KQBundle.h"
#include "platform/settingskit/XTListController.h"
#include "platform/testing/VXPairedWatchTest.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTestDriver.h"

class PaneTest : public VXPairedWatchTest {
protected:
    using Names = std::vector<std::string>;

    // Copies the pane's resources (and, when given, a platform library bundle) under the root.
    void installPane(const std::string& resources, const std::string& identifier) {
        namespace fs = std::filesystem;
        std::string pane = pathUnderRoot("/pane/Pane.bundle");
        fs::create_directories(pane);
        fs::copy(resources, pane, fs::copy_options::recursive);
        writeFile("/pane/Pane.bundle/Bundle.plist",
                  "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>KQBundleIdentifier</key><string>" + identifier +
                      "</string></dict></plist>");
        KQBundle::setMainBundle(KQBundle::bundleWithPath(pane));
    }
    void installLibrary(const std::string& source, const std::string& systemPath) {
        namespace fs = std::filesystem;
        fs::create_directories(pathUnderRoot(systemPath));
        fs::copy(source, pathUnderRoot(systemPath), fs::copy_options::recursive);
    }

    // Shows `pane` in a navigation controller (kept by the fixture), taps the row
    // and answers the page it opened, when it is a T.
    template <class T>
    std::shared_ptr<T> openFrom(const std::shared_ptr<XTListController>& pane, const std::string& rowID) {
        navigation = UXNavigationController::initWithRootViewController(pane);
        if (!select(*pane, pane->specifierForID(rowID))) return nullptr;
        runUntilIdle();
        return kq::as<T>(navigation->topViewController());
    }
    std::shared_ptr<UXNavigationController> navigation;

    static Names ids(XTListController& page) {
        Names out;
        for (const auto& row : page.specifiers()) out.push_back(row->identifier());
        return out;
    }
    static Names names(XTListController& page) {
        Names out;
        for (const auto& row : page.specifiers()) out.push_back(row->name());
        return out;
    }
    static bool has(XTListController& page, const std::string& id) { return page.specifierForID(id) != nullptr; }
    static bool select(XTListController& page, const XTSpecifierRef& row) {
        auto path = row ? page.indexPathForSpecifier(row) : std::nullopt;
        return path && UXTestDriver::selectRow(*page.table(), *path);
    }
    static std::string footer(XTListController& page, const std::string& group) {
        return page.specifierForID(group)->propertyForKey(XTFooterTextGroupKey).stringValue();
    }
    static XTSpecifierRef checked(XTListController& page, const std::string& group) {
        return page.specifierForID(group)->propertyForKey(XTRadioGroupCheckedSpecifierKey).objectAs<XTSpecifier>();
    }
};
