#include "health/Utilities/QVUtilities.h"

#include "platform/fs/KQBundle.h"

QVTabPosition QVIndexForTab(QVTabIdentifier tab) {
    switch (tab) {
        case 1: return 3;
        case 2: return 0;
        case 3: return 2;
        default: return 1;
    }
}

std::string QVLocalizedString(const std::string& key) {
    return KQBundle::mainBundle()->localizedStringForKey(key, "", "Quillmere-Localizable");
}
