/*
 * Creates the log handle on first use and hands out that one afterwards.
 */
#include "contacts-sync/ZNTLog.h"

const KQLogHandle& ZNTPhoneLog() {
    static const KQLogHandle h = KQLogCreate("com.orvane.cardfilesync", "phone");
    return h;
}
