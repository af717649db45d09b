#pragma once

// The per-activity-type metric page: which workout metrics the watch shows
// for one activity type, enabled (in order, section 0) and disabled
// (section 1), edited with the table's delete, insert and drag controls. The
// lists belong to the fitness framework's settings manager; each change it
// reports is sent as a metric change event.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/settingskit/XTListController.h"

class KVUIWorkoutActivityType;
class KVUIWorkoutSettingsManager;
class OWDServerConnection;
class QEJDomainAccessor;

inline constexpr const char ZOLTElevationCapability[] = "D1DBCF21-D875-4EA8-B63E-8182578C0B0C";

// The display name of a metric for an activity type ("" when it has none).
std::string _LocalizedStringForMetricType(uint64_t metricType, const std::shared_ptr<KVUIWorkoutActivityType>& activityType);

class ZOLTExertionAppActivityTypeSettingsController : public XTEditableListController {
    KQ_CLASS(ZOLTExertionAppActivityTypeSettingsController, XTEditableListController)

public:
    static std::shared_ptr<ZOLTExertionAppActivityTypeSettingsController> init();

    const std::shared_ptr<OWDServerConnection>& _metricServerConnection();
    void _logMetricChangeEventForSpecifierEnabled(const XTSpecifierRef& row, bool enabled);
    void setSpecifier(const XTSpecifierRef& specifier) override;
    std::vector<XTSpecifierRef> specifiers() override;
    std::vector<XTSpecifierRef> _metricSpecifiersForSettingSection(int64_t section);
    bool metricEnabledForType(uint64_t metricType);
    XTSpecifierRef _specifierForMetricType(uint64_t metricType);
    KQValue metricEnabledForSpecifier(const XTSpecifierRef& row);
    void setMetricEnabledForSpecifier(const KQValue& value, const XTSpecifierRef& row);
    void setMetricEnabledForSpecifierAutoMove(bool enabled, const XTSpecifierRef& row, bool autoMove);

    std::shared_ptr<UXTableViewCell> tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    bool tableViewCanEditRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    UXTableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    std::optional<std::string> tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(UXTableView& table,
                                                                                          UXIndexPath path) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(UXTableView& table, UXTableViewCellEditingStyle style,
                                                      UXIndexPath path) override;
    bool tableViewCanMoveRowAtIndexPath(UXTableView& table, UXIndexPath path) override;
    UXIndexPath tableViewTargetIndexPathForMoveFromRowAtIndexPathToProposedIndexPath(UXTableView& table, UXIndexPath from,
                                                                                    UXIndexPath proposed) override;
    void tableViewMoveRowAtIndexPathToIndexPath(UXTableView& table, UXIndexPath from, UXIndexPath to) override;

    const std::shared_ptr<KVUIWorkoutActivityType>& workoutActivityType() const { return workoutActivityType_; }
    const std::shared_ptr<KVUIWorkoutSettingsManager>& settingManager() const { return settingManager_; }

protected:
    ZOLTExertionAppActivityTypeSettingsController() = default;

private:
    size_t enabledCount() const;
    std::shared_ptr<KVUIWorkoutSettingsManager> settingManager_;
    std::shared_ptr<KVUIWorkoutActivityType> workoutActivityType_;
    std::shared_ptr<OWDServerConnection> metricServerConnection_;
    std::shared_ptr<QEJDomainAccessor> domainAccessor_;
};
