#include "platform/kits/setupsupport/QDRZizaziWatchAttributes.h"

#include <atomic>

namespace {
std::atomic<int64_t>& edition() {
    static std::atomic<int64_t> shared{0};
    return shared;
}
}  // namespace

int64_t QDRZizaziWatchEdition() { return edition().load(); }
void QDRZizaziSetWatchEdition(int64_t value) { edition().store(value); }

int64_t QDRZizaziMaterialForCLHSValue(int64_t housingColor) {
    // Housing colours in tens by material: 10s alloy, 20s steel, 30s stone, 40s composite, 50s precious.
    if (housingColor < 10 || housingColor >= 60) return 0;
    return housingColor / 10;
}

std::string QDRZizaziResourceName(const std::string& base, int64_t material, int64_t size, uint64_t attributes) {
    return base + "-" + std::to_string(material) + "-" + std::to_string(size) + "-" + std::to_string(attributes);
}
