#pragma once

// The remote camera's vocabulary with the watch: the message ids and
// enumerations (JORemoteCameraEnums.h), the records that travel as the
// messages' bodies (JORemoteCameraRecords.proto, whose classes are written at
// build time) and which record answers which.

#include <cstdint>
#include <vector>

#include "remote-camera/JORemoteCameraEnums.h"
#include "remote-camera/JORemoteCameraRecords.h"

// Each request the watch and the phone exchange, with the record of its
// response (none: the request is answered without one). The camera maps
// its message center with it, and it tells how a frame's body reads.
struct JORemoteCameraMessageMapping {
    uint16_t messageID;
    const KQClass* request;
    const KQClass* response;
};
const std::vector<JORemoteCameraMessageMapping>& JORemoteCameraMessageMappings();
