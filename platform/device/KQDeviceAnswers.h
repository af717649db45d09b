#pragma once

// Answers about the device the process runs on.
class KQDeviceAnswers {
public:
    // True on an internal build. Read once per process from "/etc/device.plist"
    // (under the state root), key "InternalBuild"; a missing file or key means false.
    static bool isInternalInstall();
};
