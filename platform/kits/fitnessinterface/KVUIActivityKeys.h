#pragma once

// The activity type the fitness app hands over between devices.
inline constexpr const char KVUIActivityCrossDeviceKey[] = "com.orvane.Rorovuz.activity.crossdevice";
