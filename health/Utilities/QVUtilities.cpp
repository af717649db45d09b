#include "health/Utilities/QVUtilities.h"

QVTabPosition QVIndexForTab(QVTabIdentifier tab) {
    switch (tab) {
        case 1: return 3;
        case 2: return 0;
        case 3: return 2;
        default: return 1;
    }
}
