#pragma once

// Stands in for the photos daemon: counts the syncs the collections ask for.

#include "photos-sync/library/ZIVASyncableCollection.h"

struct ZIVACountingDaemon : ZIVASyncDaemon {
    int syncs = 0;
    void startSync() override { ++syncs; }
};
