#include "settings-panes/ExertionSettings/ZOLTExertionShared.h"

#include "platform/fs/KQBundle.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "settings-panes/ExertionSettings/ZOLTExertionSettingsController.h"

extern "C" {
const char ZOLTExertionSettingsDomain[] = "com.orvane.veskalifestyle.exertionapp";
const char ZOLTExertionMetricSettingsDomain[] = "com.orvane.veskalifestyle.exertionapp";
const char ZOLTExertionSettingsShowSimpleView[] = "ShowSimpleView";
const char ZOLTExertionSettingsMetricViewSingleMetricID[] = "SINGLE_METRIC_ID";
const char ZOLTExertionSettingsMetricViewMultipleMetricID[] = "MULTIPLE_METRIC_ID";
const char ZOLTExertionSettingsMetricViewGroupID[] = "METRIC_VIEW_GROUP_ID";
const char ZOLTExertionSettingsShowAveragePaceKey[] = "ShowAveragePace";
const char ZOLTExertionSettingsPaceViewCurrentID[] = "CURRENT_PACE_ID";
const char ZOLTExertionSettingsPaceViewAverageID[] = "AVERAGE_PACE_ID";
const char ZOLTExertionSettingsPaceViewGroupID[] = "PACE_VIEW_GROUP_ID";
const char ZOLTExertionSettingsMusicViewNoneAutostartID[] = "NONE_AUTOSTART_ID";
const char ZOLTExertionSettingsMusicViewGroupID[] = "MUSIC_AUTOSTART_GROUP_ID";
const char ZOLTExertionSettingsMusicViewPlaylistGroupID[] = "MUSIC_PLAYLIST_GROUP_ID";
const char kPlaylistPropertyID[] = "MusicSpecifierPropertyPlaylistID";
}

UXImageRef ZOLTPointImageWithColor(const UXColorRef& color) {
    UXGraphicsBeginImageContext({1.0, 1.0});
    if (auto* context = UXGraphicsGetCurrentContext()) {
        context->setFillColor(color);
        UXBezierPath::bezierPathWithRect({0, 0, 1, 1}).fill();
    }
    auto image = UXGraphicsGetImageFromCurrentImageContext();
    UXGraphicsEndImageContext();
    return image;
}

std::string ZOLTLocalized(const std::string& key) {
    auto bundle = KQBundle::bundleForClass(ZOLTExertionSettingsController::kqClass());
    return bundle ? bundle->localizedStringForKey(key, {}, "ExertionSettings") : key;
}

uint64_t zolt_metricType(const XTSpecifier& row) {
    KQValue value = row.propertyForKey(ZOLTMetricTypeKey);
    return value.isNumber() ? static_cast<uint64_t>(value.integerValue()) : 0;
}

void zolt_setMetricType(XTSpecifier& row, uint64_t metricType) {
    row.setPropertyForKey(KQValue(static_cast<int64_t>(metricType)), ZOLTMetricTypeKey);
}

std::shared_ptr<KVUIWorkoutActivityType> zolt_workoutActivityType(const XTSpecifier& row) {
    return row.propertyForKey(ZOLTWorkoutActivityTypeKey).objectAs<KVUIWorkoutActivityType>();
}

void zolt_setWorkoutActivityOption(XTSpecifier& row, const std::shared_ptr<KVUIWorkoutActivityType>& type) {
    row.setPropertyForKey(KQValue(type), ZOLTWorkoutActivityTypeKey);
}
