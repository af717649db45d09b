#include "pass-agent/stores/QKPassLibraryQAFCompanionAgent.h"

#include <mutex>

#include "platform/core/KQFormat.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/kits/passes/QKPassBundle.h"

namespace {

// Kept once per process; recomputed only when the state root moves (tests).
std::string cardsDirectory() {
    static std::mutex mutex;
    static std::string root, cards;
    std::lock_guard lock(mutex);
    if (root != KQRoot::path() || cards.empty()) {
        root = KQRoot::path();
        cards = QKCardsDirectoryPath();
    }
    return cards;
}

std::string locationText(const QKPassLocation& l) { return KQFormat("(%.6f, %.6f)", l.latitude, l.longitude); }

std::string beaconText(const QKPassBeacon& b) {
    return KQFormat("%s major %s minor %s", b.proximityUUID.c_str(),
                    b.major ? std::to_string(*b.major).c_str() : "-", b.minor ? std::to_string(*b.minor).c_str() : "-");
}

void giveBundleAccessor(const std::shared_ptr<QKPass>& pass, const std::string& uniqueID) {
    auto url = QAWPassBundleURLInCards(uniqueID);
    pass->setDataAccessor(url ? QKFileDataAccessor::initWithFileURL(*url) : nullptr);
}

}  // namespace

std::optional<KQURL> QAWPassBundleURLInCards(const std::optional<std::string>& uniqueID) {
    if (!uniqueID) return std::nullopt;
    KQErrorRef error;
    auto path = QKPassBundlePathInFolder(cardsDirectory(), *uniqueID, &error);
    if (!path) {
        QAFError(QAFLogGeneral(), "Refusing pass unique ID %@ as a bundle name: %{public}@", *uniqueID,
                 error ? error->description() : std::string());
        return std::nullopt;
    }
    return KQURL::fileURLWithPath(*path);
}

void qafSanitizePass(QKPassLibrary&, const std::shared_ptr<QKPass>& pass) {
    if (!pass) return;
    std::vector<QKPassLocation> locations = pass->embeddedLocations();
    for (auto& location : locations) {
        const std::string before = location.relevantText;
        location.relevantText = pass->localizedString(before);
        QAFNotice(QAFLogGeneral(), "Sanitized relevancy text for pass %@ location %@ from %@ -> %@", pass->uniqueID,
                  locationText(location), before, location.relevantText);
    }
    pass->setEmbeddedLocations(std::move(locations));
    std::vector<QKPassBeacon> beacons = pass->embeddedBeacons();
    for (auto& beacon : beacons) {
        const std::string before = beacon.relevantText;
        beacon.relevantText = pass->localizedString(before);
        QAFNotice(QAFLogGeneral(), "Sanitized relevancy text for pass %@ beacon %@ from %@ -> %@", pass->uniqueID,
                  beaconText(beacon), before, beacon.relevantText);
    }
    pass->setEmbeddedBeacons(std::move(beacons));
}

std::shared_ptr<QKPass> qafPassWithUniqueID(QKPassLibrary& library, const std::string& uniqueID) {
    std::shared_ptr<QKPass> pass = library.passWithUniqueID(uniqueID);
    if (!pass) return nullptr;
    giveBundleAccessor(pass, uniqueID);
    qafSanitizePass(library, pass);
    return pass;
}

std::vector<std::shared_ptr<QKPass>> qafPassesOfType(QKPassLibrary& library, int64_t passType) {
    std::vector<std::shared_ptr<QKPass>> passes = library.passesOfType(passType);
    for (const auto& pass : passes) {
        giveBundleAccessor(pass, pass->uniqueID);
        qafSanitizePass(library, pass);
    }
    return passes;
}
