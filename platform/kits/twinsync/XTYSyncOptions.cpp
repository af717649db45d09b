/*
 * Moves sync options in and out of an archive, and compares and prints them. Encoder and decoder
 * meet only through their key strings, so a key renamed on one side loses that field. Decoding
 * starts from a default object and fills it in, and it returns an object whichever optional keys
 * are absent.
 */
#include "platform/kits/twinsync/XTYSyncOptions.h"

#include "platform/core/KQFormat.h"

KQ_REGISTER_SECURE_CODING(XTYSyncOptions)
KQ_REGISTER_CLASS(XTYOptions)

std::shared_ptr<XTYSyncOptions> XTYSyncOptions::init() { return std::shared_ptr<XTYSyncOptions>(new XTYSyncOptions()); }

std::shared_ptr<XTYSyncOptions> XTYSyncOptions::initWithCoder(KQCoder& coder) {
    auto o = init();
    o->dryRun_ = coder.decodeBoolForKey("dryRun");
    o->testInput_ = coder.decodeObjectOfClassesForKey(KQValueClasses::propertyListClasses(), "testInput");
    KQValue pairing = coder.decodeObjectOfClassForKey(KQValueClasses::uuid(), "pairingIdentifier");
    // A missing or mistyped identifier stays empty, which matches the encoder: it writes the key
    // only when there is a value.
    if (pairing.isUUID()) o->pairingIdentifier_ = pairing.uuidValue();
    KQValue session = coder.decodeObjectOfClassForKey(KQValueClasses::uuid(), "sessionIdentifier");
    if (session.isUUID()) o->sessionIdentifier_ = session.uuidValue();
    o->type_ = static_cast<XTYSyncSessionType>(coder.decodeUInt64ForKey("syncSessionType"));
    for (const auto& job : coder.decodeObjectOfClassForKey(KQValueClasses::array(), "jobs").arrayValue()) {
        // Elements that are not strings are dropped and the rest keep their order: "a", 7, "b"
        // becomes "a", "b".
        if (job.isString()) o->jobs_.add(job);
    }
    return o;
}

void XTYSyncOptions::encodeWithCoder(KQCoder& coder) const {
    coder.encodeBoolForKey(dryRun_, "dryRun");
    coder.encodeObjectForKey(testInput_, "testInput");
    if (pairingIdentifier_) coder.encodeObjectForKey(*pairingIdentifier_, "pairingIdentifier");
    if (sessionIdentifier_) coder.encodeObjectForKey(*sessionIdentifier_, "sessionIdentifier");
    coder.encodeUInt64ForKey(static_cast<uint64_t>(type_), "syncSessionType");
    if (!jobs_.empty()) coder.encodeObjectForKey(jobs_, "jobs");
}

std::string XTYSyncOptions::description() const {
    return KQFormat("<XTYSyncOptions dryRun=%s, type=%@, pairing=%@, session=%@>", dryRun_ ? "YES" : "NO",
                    KQStringfromXTYSyncSessionType(type_),
                    pairingIdentifier_ ? pairingIdentifier_->UUIDString() : std::string("(null)"),
                    sessionIdentifier_ ? sessionIdentifier_->UUIDString() : std::string("(null)"));
}

// testInput_ and jobs_ count here although description() prints neither, so two unequal values can
// print the same text.
bool XTYSyncOptions::isEqual(const KQObject& other) const {
    auto o = dynamic_cast<const XTYSyncOptions*>(&other);
    return o && dryRun_ == o->dryRun_ && testInput_ == o->testInput_ && pairingIdentifier_ == o->pairingIdentifier_ &&
           sessionIdentifier_ == o->sessionIdentifier_ && type_ == o->type_ && jobs_ == o->jobs_;
}
