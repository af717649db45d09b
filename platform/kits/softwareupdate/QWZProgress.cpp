/*
 * Archives, copies and prints the progress of an update. Encoding and decoding must use the same
 * keys and number kinds, because copyProgress also depends on them: a field left out of either
 * would be lost in copies as well as in messages.
 */
#include "platform/kits/softwareupdate/QWZProgress.h"

#include "platform/core/KQFormat.h"
#include "platform/kits/softwareupdate/QWZModelCoding.h"

KQ_REGISTER_SECURE_CODING(QWZProgress)

std::shared_ptr<QWZProgress> QWZProgress::init() { return std::shared_ptr<QWZProgress>(new QWZProgress()); }

std::shared_ptr<QWZProgress> QWZProgress::initWithCoder(KQCoder& coder) {
    auto p = init();
    p->phase_ = qwz::detail::decodeString(coder, "phase");
    p->portionComplete_ = coder.decodeFloatForKey("portionComplete");
    p->estimatedTimeRemaining_ = coder.decodeFloatForKey("estimatedTimeRemaining");
    p->isDone_ = coder.decodeBoolForKey("isDone");
    return p;
}

void QWZProgress::encodeWithCoder(KQCoder& coder) const {
    coder.encodeObjectForKey(qwz::detail::optionalValue(phase_), "phase");
    coder.encodeFloatForKey(portionComplete_, "portionComplete");
    // Narrowing loses precision beyond about seven digits: 16777217 comes back as 16777216, and a
    // copy shows the same rounding.
    coder.encodeFloatForKey(static_cast<float>(estimatedTimeRemaining_), "estimatedTimeRemaining");
    coder.encodeBoolForKey(isDone_, "isDone");
}

std::shared_ptr<QWZProgress> QWZProgress::copyProgress() const { return qwz::detail::archiveCopy(*this); }

std::string QWZProgress::description() const {
    // The portion is printed as stored, without scaling to a percentage.
    return KQFormat("Phase: %@\nPortion complete: %f\nEstimated time remaining: %f", qwz::detail::optionalValue(phase_),
                    static_cast<double>(portionComplete_), estimatedTimeRemaining_);
}
