#pragma once

// The fixture of the settings-list tests: a paired watch in a fake registry,
// stand-in pane bundles in the pane folder and row dumps.

#include <filesystem>
#include <string>
#include <vector>

#include "companion/settings/ZEBSettingsListController.h"
#include "platform/fs/KQBundle.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"

class ZEBSettingsListTestBase : public KQTestEnvironment {
protected:
    void startWatch(std::set<std::string> capabilities = {}) {
        VXTestRegistryDevice device;
        device.capabilities = std::move(capabilities);
        device.properties.set("bluetoothIdentifier", std::string("BT-PAIRED"));
        registry = VXTestRegistry::initListeningWithDevice(device);
        watch = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    }
    // The registry goes before the environment's own reset, so no connection outlives it.
    void TearDown() override {
        watch.reset();
        registry.reset();
        KQTestEnvironment::TearDown();
    }
    std::string paneFolder() const { return pathUnderRoot(ZEBWatchPaneFolder) + "/"; }
    // A pane that is never opened: a manifest and a stand-in executable.
    void pane(const std::string& base, const std::string& id) {
        const std::string folder = paneFolder() + base + ".bundle";
        std::filesystem::create_directories(folder);
        KQDictionary info{{KQBundleIdentifierKey, id},
                          {KQBundleDisplayNameKey, base},
                          {KQBundleExecutableKey, std::string("libPane.so")},
                          {KQPrincipalClassKey, std::string("PaneController")},
                          {KQBundleKindKey, std::string(KQBundleKindPane)}};
        KQPlist::write(info, folder + "/Bundle.plist", KQPlistFormat::XML);
        writeFile(folder + "/libPane.so", std::string("elf"));
    }
    static std::vector<std::string> ids(const std::vector<XTSpecifierRef>& rows) {
        std::vector<std::string> out;
        for (const auto& row : rows) out.push_back(row->isGroup() ? "[" + row->identifier() + "]" : row->identifier());
        return out;
    }
    static bool has(const std::vector<XTSpecifierRef>& rows, const std::string& id) {
        auto all = ids(rows);
        return std::find(all.begin(), all.end(), id) != all.end();
    }
    std::shared_ptr<VXTestRegistry> registry;
    VXPairedDeviceRegistry::DeviceRef watch;
};
