#include "platform/kits/twinunlock/XQDefines.h"

KQErrorRef XQError::errorWithCodeDescription(int64_t code, const std::string& description) {
    return KQError::make(XQErrorDomain, code, {{KQLocalizedDescriptionKey, description}});
}

const KQLogHandle& XQLog() {
    static const KQLogHandle handle = KQLogCreate("com.orvane.twin-unlock", "daemon");
    return handle;
}
