#pragma once

// What the Sources tab needs of the health interface for one app: the
// fixed name of connected gym equipment, the app's information dictionary
// (for its usage texts) and the health-records and joined authorization
// pages. Main thread.

#include <memory>
#include <optional>
#include <string>

#include "platform/kits/healthinterface/XJAuthorizationSettingsViewController.h"
#include "platform/kits/healthinterface/XJClinicalAuthorizationSequenceContext.h"
#include "platform/launch/KQApplicationWorkspace.h"

inline constexpr const char XJConnectedGymSourceName[] = "Connected Gym";

// Information-dictionary keys of an app's usage texts.
inline constexpr const char XJHealthShareUsageDescriptionKey[] = "XJHealthShareUsageDescription";
inline constexpr const char XJHealthUpdateUsageDescriptionKey[] = "XJHealthUpdateUsageDescription";
inline constexpr const char XJHealthResearchStudyUsageDescriptionKey[] = "XJHealthResearchStudyUsageDescription";
inline constexpr const char XJHealthClinicalHealthRecordsShareUsageDescriptionKey[] = "XJHealthClinicalHealthRecordsShareUsageDescription";

inline constexpr const char XJSourceBundleErrorDomain[] = "com.kq.health.sourceBundle";

// The bundle of an installed app, as far as the health pages read it.
struct XJSourceAppBundle {
    std::string bundleIdentifier;
    KQDictionary infoDictionary;
    // A usage text: a string under the key, else none.
    std::optional<std::string> stringForInfoDictionaryKey(const std::string& key) const {
        const KQValue value = infoDictionary.get(key);
        if (!value.isString()) return std::nullopt;
        return value.stringValue();
    }
};

// None, with an error, for a source that is not an installed app.
inline std::optional<XJSourceAppBundle> xjui_fetchAppBundleWithError(const XJSource& source, KQErrorRef* error) {
    auto record = KQApplicationWorkspace::defaultWorkspace()->applicationRecordWithBundleIdentifier(source.bundleIdentifier());
    if (!source._isApplication() || !record) {
        if (error) *error = KQError::errorWithDomain(XJSourceBundleErrorDomain, 1, {{"bundleIdentifier", source.bundleIdentifier()}});
        return std::nullopt;
    }
    return XJSourceAppBundle{source.bundleIdentifier(), record->infoDictionary};
}

// The health-records switches of one app: its usage text, then one row per
// record type it asked to read, checked while allowed; a tap flips that
// decision through the context's controller and stores it at once.
class XJClinicalAuthorizationSettingsViewController : public XJTableViewController {
    KQ_CLASS(XJClinicalAuthorizationSettingsViewController, XJTableViewController)
public:
    static std::shared_ptr<XJClinicalAuthorizationSettingsViewController> initWithContextStyle(
        std::shared_ptr<XJClinicalAuthorizationSequenceContext> context, UXTableViewStyle style);
    const std::shared_ptr<XJClinicalAuthorizationSequenceContext>& context() const { return context_; }

    // Section 0 the usage text (when the app gave one), then the types.
    int64_t numberOfSectionsInTableView(UXTableView& table) override;
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

protected:
    XJClinicalAuthorizationSettingsViewController() = default;
    // For subclasses' initialisers.
    void _initWithContextStyle(std::shared_ptr<XJClinicalAuthorizationSequenceContext> context, UXTableViewStyle style) {
        _initWithStyle(style);
        context_ = std::move(context);
    }

private:
    bool _hasDescription() const;
    std::vector<XJObjectTypeRef> _types() const;
    std::shared_ptr<XJClinicalAuthorizationSequenceContext> context_;
};

// One page that joins an app's health data page and its health-records page:
// a row for each, opening it on the page's navigation controller.
class XJSourceAuthorizationFamilyViewController : public XJTableViewController {
    KQ_CLASS(XJSourceAuthorizationFamilyViewController, XJTableViewController)
public:
    static std::shared_ptr<XJSourceAuthorizationFamilyViewController> initWithHealthStoreSource(std::shared_ptr<XJHealthStore> store,
                                                                                                XJSourceRef source);
    const XJSourceRef& source() const { return source_; }
    std::shared_ptr<XJClinicalSourceAuthorizationController> clinicalAuthorizationController;
    std::shared_ptr<XJClinicalAuthorizationSettingsViewController> clinicalAuthorizationSettingsViewController;
    std::shared_ptr<XJSourceAuthorizationController> zeroruZataAuthorizationController;
    std::shared_ptr<XJAuthorizationSettingsViewController> zeroruZataAuthorizationSettingsViewController;

    // Row 0 the health data ("HEALTH_DATA_ROW"), row 1 the health records ("HEALTH_RECORDS_ROW").
    void viewDidLoad() override;
    int64_t tableViewNumberOfRowsInSection(UXTableView& table, int64_t section) override;
    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) override;

protected:
    XJSourceAuthorizationFamilyViewController() = default;

private:
    std::shared_ptr<XJHealthStore> store_;
    XJSourceRef source_;
};
