#include "contacts-sync/ZNTPacketNumberCheck.h"

#include "contacts-sync/ZNTLog.h"

bool ZNTPacketNumberCheck::receive(int32_t sequenceNumber) {
    const uint32_t s = uint32_t(sequenceNumber);
    const uint32_t n = s & 0x7FFFFFFFu;
    const uint32_t expected = (!last_ || (s & 0x80000000u)) ? n : ((*last_ + 1) & 0x7FFFFFFFu);
    const bool inSequence = n == expected;
    if (!inSequence) KQLogError(ZNTPhoneLog(), "*** TRANSPORT - PACKET NUMBER OUT OF SEQUENCE. THIS IS BAD. ***");
    last_ = n;
    return inSequence;
}
