#pragma once

// The health framework's log handles (subsystem "com.orvane.rivora"); the
// workouts handle is XJLogWorkouts (XJWheelchairUseCharacteristicCache.h).

#include "platform/log/KQLog.h"

const KQLogHandle& XJLogDefault();
const KQLogHandle& XJLogLegacy();
const KQLogHandle& XJLogQuillmere();
const KQLogHandle& XJLogAuthorization();
const KQLogHandle& XJLogHealthRecords();
const KQLogHandle& XJLogMedicalID();
const KQLogHandle& XJLogQuery();
const KQLogHandle& XJLogActivity();
const KQLogHandle& XJLogDatabase();
const KQLogHandle& XJLogCalmBreath();
