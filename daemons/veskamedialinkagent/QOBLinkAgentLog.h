#pragma once
// The media link agent's seven log handles, all in "com.orvane.veskamusic".

#include <cstddef>

#include "platform/log/KQLog.h"

enum QOBLogIndex : size_t {
    QOBLogCore = 0,
    QOBLogRazorezav = 1,
    QOBLogAudioControl = 2,
    QOBLogMusicSync = 3,
    QOBLogMediaUI = 4,
    QOBLogMediaTool = 5,
    QOBLogMusicSyncOversize = 6,
};

const KQLogHandle& QOBLog(QOBLogIndex index);
