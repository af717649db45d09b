#include "swrelay/Daemon/QWZLog.h"

const KQLogHandle& QWZLog() {
    static const KQLogHandle handle = KQLogCreate("com.orvane.swrelay", "Logging");
    return handle;
}
