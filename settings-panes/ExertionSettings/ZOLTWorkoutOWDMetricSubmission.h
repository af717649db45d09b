#pragma once

// Where the workout pane's metric-change record goes (its schema is
// ZOLTWorkoutOWDWorkoutMetricChangeEvent.proto), and what it is filled from.

#include <cstdint>
#include <memory>

class OWDServerConnection;
class ZOLTWorkoutOWDWorkoutMetricChangeEvent;

inline constexpr uint32_t ZOLTWorkoutOWDComponent = 66;
inline constexpr uint32_t ZOLTWorkoutOWDMetricChangeEventIdentifier = 0x420001;

// The record's ActivityType for a workout activity identifier of the health
// data numbering: walking, running, cycling, elliptical, rowing, stair
// climbing, and 3000 for any other.
int32_t ZOLTWorkoutOWDActivityTypeForIdentifier(uint64_t identifier);

// Puts the record in a new container 0x420001 of a component-66 connection
// and submits it; false when no container is handed out or the submission fails.
bool ZOLTWorkoutOWDSubmitMetricChangeEvent(const std::shared_ptr<ZOLTWorkoutOWDWorkoutMetricChangeEvent>& event);
// The same through a connection the caller keeps (of component 66).
bool ZOLTWorkoutOWDSubmitMetricChangeEvent(const std::shared_ptr<OWDServerConnection>& connection,
                                           const std::shared_ptr<ZOLTWorkoutOWDWorkoutMetricChangeEvent>& event);
