#pragma once

// What the workout pane's pages share: the constants the bundle exports,
// its texts, the row properties that carry a metric type and an activity
// type (the specifier category of the pane), and the 1-point image.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/KQBundleExport.h"
#include "platform/settingskit/XTSpecifier.h"
#include "platform/ui/UXGraphics.h"

class KVUIWorkoutActivityType;

extern "C" {
KQ_BUNDLE_EXPORT extern const char ZOLTExertionSettingsDomain[];
KQ_BUNDLE_EXPORT extern const char ZOLTExertionMetricSettingsDomain[];
KQ_BUNDLE_EXPORT extern const char ZOLTExertionSettingsShowSimpleView[];
KQ_BUNDLE_EXPORT extern const char ZOLTExertionSettingsMetricViewSingleMetricID[];
KQ_BUNDLE_EXPORT extern const char ZOLTExertionSettingsMetricViewMultipleMetricID[];
KQ_BUNDLE_EXPORT extern const char ZOLTExertionSettingsMetricViewGroupID[];
KQ_BUNDLE_EXPORT extern const char ZOLTExertionSettingsShowAveragePaceKey[];
KQ_BUNDLE_EXPORT extern const char ZOLTExertionSettingsPaceViewCurrentID[];
KQ_BUNDLE_EXPORT extern const char ZOLTExertionSettingsPaceViewAverageID[];
KQ_BUNDLE_EXPORT extern const char ZOLTExertionSettingsPaceViewGroupID[];
KQ_BUNDLE_EXPORT extern const char ZOLTExertionSettingsMusicViewNoneAutostartID[];
KQ_BUNDLE_EXPORT extern const char ZOLTExertionSettingsMusicViewGroupID[];
KQ_BUNDLE_EXPORT extern const char ZOLTExertionSettingsMusicViewPlaylistGroupID[];
KQ_BUNDLE_EXPORT extern const char kPlaylistPropertyID[];
}

// A 1 × 1 point image filled with the colour. Exported for the companion app's panes.
KQ_BUNDLE_EXPORT UXImageRef ZOLTPointImageWithColor(const UXColorRef& color);

// A text of the pane's table "ExertionSettings".
std::string ZOLTLocalized(const std::string& key);

// The row category: "ZOLTMetricTypeKey" (0 when absent) and "ZOLTWorkoutActivityTypeKey".
inline constexpr const char ZOLTMetricTypeKey[] = "ZOLTMetricTypeKey";
inline constexpr const char ZOLTWorkoutActivityTypeKey[] = "ZOLTWorkoutActivityTypeKey";
uint64_t zolt_metricType(const XTSpecifier& row);
void zolt_setMetricType(XTSpecifier& row, uint64_t metricType);
std::shared_ptr<KVUIWorkoutActivityType> zolt_workoutActivityType(const XTSpecifier& row);
void zolt_setWorkoutActivityOption(XTSpecifier& row, const std::shared_ptr<KVUIWorkoutActivityType>& type);
