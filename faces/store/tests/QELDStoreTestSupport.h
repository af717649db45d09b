/*
 * Records what a collection store tells its sync observer as short text lines that a test can
 * compare in order. Each recording callback appends one line to a shared list. Callbacks that
 * receive an acknowledgement then run it at once or park it, depending on a flag the test sets
 * beforehand. Parked acknowledgements wait until the test releases them together, so it can look
 * at the store while a change is still unacknowledged. The face and UUID builders supply
 * predictable inputs that are easy to spot in the recorded lines.
 */
#pragma once
// A recording observer and small face helpers for the store tests.
#include <string>
#include <vector>

#include "faces/store/QELDCollectionStore.h"

// One line per call: "<kind> <uuid or detail> @<seq>".
class RecordingObserver : public QELDCollectionStoreSyncObserver {
public:
    std::vector<std::string> calls;
    std::vector<QELDAcknowledge> acknowledgements;
    bool holdAcknowledgements = false;
    bool takesReset = false;
    QELDFacesByUUID lastLoad;

    // Keeps the first eight characters, which is where uuidN puts its number, so uuidN(1) is
    // recorded as "00000001".
    static std::string text(const std::optional<KQUUID>& uuid) { return uuid ? uuid->UUIDString().substr(0, 8) : "none"; }
    void acknowledge(QELDAcknowledge a) {
        // Callers record their line before coming here, so whatever an immediate acknowledgement
        // sets off is listed after the call that caused it.
        if (holdAcknowledgements) {
            acknowledgements.push_back(std::move(a));
        } else {
            a();
        }
    }
    void acknowledgeAll() {
        // The batch is moved out first because an acknowledgement may lead to another callback
        // that parks a new one. That one lands in the member vector, not the one being iterated,
        // and waits for the next release.
        auto pending = std::move(acknowledgements);
        acknowledgements.clear();
        for (auto& a : pending) a();
    }

    void collectionStoreLoadOrderedUUIDsSelectedUUIDFacesByUUIDSeqIdAcknowledge(
        const QELDCollectionStoreRef&, const std::vector<KQUUID>& order, const std::optional<KQUUID>& selected,
        const QELDFacesByUUID& faces, uint64_t seq, QELDAcknowledge a) override {
        // Counts are ordered UUIDs over faces: two of each, with uuidN(1) selected at sequence 3,
        // reads "load 2/2 00000001 @3".
        calls.push_back("load " + std::to_string(order.size()) + "/" + std::to_string(faces.size()) + " " + text(selected) +
                        " @" + std::to_string(seq));
        lastLoad = faces;
        acknowledge(std::move(a));
    }
    void collectionStoreDidUpdateSelectedUUIDSeqId(const QELDCollectionStoreRef&, const std::optional<KQUUID>& uuid,
                                                   uint64_t seq) override {
        calls.push_back("select " + text(uuid) + " @" + std::to_string(seq));
    }
    void collectionStoreDidUpdateOrderedUUIDsSeqId(const QELDCollectionStoreRef&, const std::vector<KQUUID>& order,
                                                   uint64_t seq) override {
        std::string list;
        // The comma is added only once the list has text, giving "order 00000001,00000002 @4".
        for (const auto& u : order) list += (list.empty() ? "" : ",") + text(u);
        calls.push_back("order " + list + " @" + std::to_string(seq));
    }
    void collectionStoreDidUpdateFaceForUUIDWithConfigurationSeqId(const QELDCollectionStoreRef&, const KQUUID& uuid,
                                                                   const std::shared_ptr<QELFaceConfiguration>&,
                                                                   uint64_t seq) override {
        calls.push_back("configure " + text(uuid) + " @" + std::to_string(seq));
    }
    void collectionStoreDidUpdateFaceForUUIDWithResourceDirectorySeqIdAcknowledge(
        const QELDCollectionStoreRef&, const KQUUID& uuid, const std::optional<std::string>& directory, uint64_t seq,
        QELDAcknowledge a) override {
        calls.push_back("resources " + text(uuid) + (directory ? " dir" : " nodir") + " @" + std::to_string(seq));
        acknowledge(std::move(a));
    }
    void collectionStoreDidAddFaceForUUIDSeqId(const QELDCollectionStoreRef&, const std::shared_ptr<QELFace>& face,
                                               const KQUUID& uuid, uint64_t seq) override {
        calls.push_back("add " + text(uuid) + (face ? "" : " noface") + " @" + std::to_string(seq));
    }
    void collectionStoreDidRemoveFaceOfStyleForUUIDSeqIdAcknowledge(const QELDCollectionStoreRef&, int64_t style,
                                                                    const KQUUID& uuid, uint64_t seq,
                                                                    QELDAcknowledge a) override {
        calls.push_back("remove " + text(uuid) + " style " + std::to_string(style) + " @" + std::to_string(seq));
        acknowledge(std::move(a));
    }
    void collectionStoreDidUpgradeFaceForUUIDSeqId(const QELDCollectionStoreRef&, const std::shared_ptr<QELFace>&,
                                                   const KQUUID& uuid, uint64_t seq) override {
        calls.push_back("upgrade " + text(uuid) + " @" + std::to_string(seq));
    }
    std::optional<bool> resetCollectionStore(const QELDCollectionStoreRef&) override {
        // Declining leaves no line, so a missing "reset" does not prove that the store never
        // asked.
        if (!takesReset) return std::nullopt;
        calls.push_back("reset");
        return true;
    }
    void collectionStoreDidSuppressNotificationForSeqId(const QELDCollectionStoreRef&, uint64_t seq) override {
        calls.push_back("suppress @" + std::to_string(seq));
    }
};

inline std::shared_ptr<QELFace> makeFace(int64_t style, const std::string& color = "red") {
    auto face = QELFace::faceWithStyle(style);
    auto configuration = QELFaceConfiguration::init();
    configuration->setOptionForName(color, "color");
    face->applyConfiguration(*configuration);
    return face;
}

inline KQUUID uuidN(int n) {
    // The text is 36 characters plus the terminator, which fits the buffer. The number is written
    // in hexadecimal, so uuidN(26) starts with "0000001A".
    char text[40];
    std::snprintf(text, sizeof text, "%08X-0000-4000-8000-000000000000", n);
    return *KQUUID::initWithUUIDString(text);
}
