#pragma once

// The Usage pane: storage and battery figures the active watch reports, asked
// once per pane through the watch system-settings client. A purgeable bundle
// (the downloaded software update) opens a detail pane that can delete it.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/watchsettings/JUSManager.h"
#include "platform/settingskit/XTListController.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/ui/UXLabel.h"

inline constexpr const char ZEBUsageTable[] = "Usage";
inline constexpr const char ZEBUsageTotalSizeKey[] = "TOTAL_SIZE";
inline constexpr const char ZEBSoftwareUpdateBundleID[] = "com.orvane.VeskaSettings";
// The navigation-bar spinner that turns while the update is purged.
inline constexpr const char ZEBSoftwareUpdateDeletionSpinnerID[] = "softwareUpdateDeletion";

struct ZEBUsageCategory {
    std::string name;
    uint64_t size = 0;
};

struct ZEBUsageBundle {
    std::string name;
    std::string bundleIdentifier;
    uint64_t totalSize = 0;
    bool isPurgeable = false;
    std::vector<ZEBUsageCategory> categories;
    // The dictionary the watch sent, handed back on a purge.
    KQDictionary record;
};

class ZEBUsageController : public XTListController {
    KQ_CLASS(ZEBUsageController, XTListController)

public:
    static std::shared_ptr<ZEBUsageController> init();

    void handleUsageResponseError(const std::optional<KQDictionary>& usage, const KQErrorRef& error);
    std::vector<XTSpecifierRef> specifiers() override;

    KQValue appUsage(const XTSpecifierRef& row) const;
    KQValue usageTime(const XTSpecifierRef& row) const;
    KQValue standbyTime(const XTSpecifierRef& row) const;
    KQValue ecoModeTime(const XTSpecifierRef& row) const;
    std::string storageString(uint64_t bytes) const;
    std::string formatedUsageTimeString(float seconds) const;
    // The long forms do not both show in full in their rows: both rows take the abbreviated form.
    bool usesAbbreviatedTimes() const;

    static std::string prettyUsageString(float size);
    static std::string dash();
    static std::string appSpecifierIDForBundleId(const std::string& bundleIdentifier);

    // An icon the ferry answered (none: the row keeps the blank icon).
    void handleIconForBundleIdentifier(const std::string& bundleIdentifier, const UXImageRef& icon);
    UXImageRef appIcon(const std::string& bundleIdentifier) const;

    // A purge of the detail pane's bundle succeeded: forget it and its row.
    void removeBundle(const std::string& bundleIdentifier);

    bool hasFetchedUsage() const { return hasFetchedUsage_; }
    const std::vector<ZEBUsageBundle>& bundleUsages() const { return bundleUsages_; }
    const JUSManagerRef& jusManager() const { return jusManager_; }
    const XTSpecifierRef& usageSpecifier() const { return usageSpecifier_; }
    const XTSpecifierRef& standbySpecifier() const { return standbySpecifier_; }
    const XTSpecifierRef& ecoModeSpecifier() const { return ecoModeSpecifier_; }

protected:
    ZEBUsageController() = default;

private:
    struct AppUsage {
        std::string name;
        std::string bundleIdentifier;
        uint64_t totalSize = 0;
    };
    XTSpecifierRef sizeRow(const std::string& title, const std::string& bundleIdentifier, std::optional<uint64_t> size);
    void fetchIcons();

    bool hasFetchedUsage_ = false;
    bool answered_ = false;
    bool trusted_ = false;
    bool partiallyCharged_ = false;
    float usageTime_ = 0;
    float standbyTime_ = 0;
    JUSManagerRef jusManager_;
    std::vector<AppUsage> appUsages_;
    std::vector<ZEBUsageBundle> bundleUsages_;
    uint64_t usedStorage_ = 0;
    uint64_t availableStorage_ = 0;
    uint64_t songsUsage_ = 0, audiobooksUsage_ = 0, audioCoursesUsage_ = 0, audioPodcastsUsage_ = 0;
    std::optional<uint64_t> cameraRollUsage_, photoLibraryUsage_, photoStreamUsage_;
    std::optional<std::string> musicBundleIdentifier_, photosBundleIdentifier_, podcastsBundleIdentifier_;
    XTSpecifierRef usageSpecifier_, standbySpecifier_, ecoModeSpecifier_;
    std::map<std::string, UXImageRef> appIcons_;
};

class ZEBUsageBundleDetailController : public XTListController {
    KQ_CLASS(ZEBUsageBundleDetailController, XTListController)

public:
    static std::shared_ptr<ZEBUsageBundleDetailController> init();

    std::vector<XTSpecifierRef> specifiers() override;
    KQValue valueForSpecifier(const XTSpecifierRef& row) const;
    // Only the software update can be deleted: a destructive confirmation whose OK deletes.
    void confirmDeletion();
    void deleteBundle();

    std::optional<ZEBUsageBundle> usageBundle() const;
    bool isDeleting() const { return deleting_; }

protected:
    ZEBUsageBundleDetailController() = default;

private:
    std::shared_ptr<ZEBUsageController> usagePane() const;
    bool deleting_ = false;
    std::shared_ptr<XTConfirmationSpecifier> confirmation_;  // the sheet holds its row weakly
};

// The storage group's header: its title, then the available and used texts on one line.
class ZEBUsageTotalUsedHeader : public UXView, public XTHeaderFooterView {
    KQ_CLASS(ZEBUsageTotalUsedHeader, UXView)

public:
    static std::shared_ptr<ZEBUsageTotalUsedHeader> init() { return initWithFrame({}); }
    static std::shared_ptr<ZEBUsageTotalUsedHeader> initWithFrame(GRRect frame);
    static std::shared_ptr<ZEBUsageTotalUsedHeader> initWithSpecifier(const XTSpecifierRef&) { return initWithFrame({}); }
    void setName(const std::string& name);
    void setAvailable(const std::string& available);
    void setUsed(const std::string& used);
    double preferredHeightForWidth(double) override { return height_; }
    void configureWithSpecifier(const XTSpecifierRef& group) override;
    void layoutSubviews() override;

    const std::shared_ptr<UXLabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UXLabel>& availableLabel() const { return availableLabel_; }
    const std::shared_ptr<UXLabel>& usedLabel() const { return usedLabel_; }
    double height() const { return height_; }

protected:
    ZEBUsageTotalUsedHeader() = default;

private:
    void setText(const std::shared_ptr<UXLabel>& label, const std::string& text);
    static double topMargin();
    std::shared_ptr<UXLabel> titleLabel_, availableLabel_, usedLabel_;
    double height_ = 0;
};
