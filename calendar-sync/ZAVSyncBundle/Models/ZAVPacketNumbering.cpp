/*
 * Hands out numbers for outgoing envelopes and checks those of incoming ones against the last
 * number seen. Both directions share one process-wide state, reached through numbering() and
 * changed only under its lock. A send draws a random start the first time and adds one after that;
 * a receive predicts the next number, logs a mismatch and then follows the number that came. The
 * testing functions at the end read and replace the same state.
 */
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPacketNumbering.h"

#include <random>
#include <string>
#include <utility>

#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvelopeLog.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPBMessages.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVPacketNumberingTesting.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQUnfairLock.h"
#include "platform/log/KQLog.h"

namespace {

constexpr uint32_t kLow31 = 0x7FFFFFFFu;

uint32_t systemRandom() {
    std::random_device device;
    return static_cast<uint32_t>(device());
}

struct Numbering {
    KQUnfairLock lock;
    uint32_t sendCounter = ZAVPacketNumbering::kNoPacketYet;
    uint32_t receiveCounter = ZAVPacketNumbering::kNoPacketYet;
    // Empty means systemRandom() is used; a function set here runs while the lock is held.
    std::function<uint32_t()> random;
};

Numbering& numbering() {
    static Numbering* state = [] {
        auto* made = new Numbering();  // never destroyed: envelopes may be coded during exit
        // The hook calls numbering() again through reset(), so it has to run after this
        // initializer has returned.
        kq::detail::addTestResetHook([] { ZAVPacketNumberingTesting::reset(); });
        return made;
    }();
    return *state;
}

}  // namespace

uint32_t ZAVPacketNumbering::takeNextPacketNumber(std::string_view className) {
    Numbering& n = numbering();
    uint32_t packetNumber;
    {
        KQUnfairLockGuard guard(n.lock);
        if (n.sendCounter == kNoPacketYet) {
            uint32_t r = n.random ? n.random() : systemRandom();
            // Bit 31 goes into the packet only: with r = 5 the counter holds 5, the packet carries
            // 0x80000005, and the next send gives 6.
            n.sendCounter = r & kLow31;
            packetNumber = r | kNoPacketYet;
        } else {
            // The mask wraps 0x7FFFFFFF to 0, so counting up does not reach kNoPacketYet.
            n.sendCounter = (n.sendCounter + 1) & kLow31;
            packetNumber = n.sendCounter;
        }
    }
    KQLogDefault(kq::detail::calendarEnvelopeLog(),
                 "dataWithZWChange: serializing object of class: %{public}@ S_PKT_NUM:%04x_%04x",
                 std::string(className), (packetNumber >> 16) & 0x7FFFu, packetNumber & 0xFFFFu);
    return packetNumber;
}

void ZAVPacketNumbering::checkReceivedPacketNumber(const ZAVPBProtoBuffMessage& envelope, std::string_view className) {
    const uint32_t p = envelope.packetNumber();  // 0 when absent
    const uint32_t number = p & kLow31;
    Numbering& n = numbering();
    // The lock spans the log lines too, so the gap line of one packet never
    // interleaves with the check of the next.
    KQUnfairLockGuard guard(n.lock);
    // Starting from the received number makes the first packet, or one with bit 31 set, match by
    // definition.
    uint32_t expected = number;
    if (n.receiveCounter != kNoPacketYet && !(p & kNoPacketYet)) expected = (n.receiveCounter + 1) & kLow31;
    n.receiveCounter = expected;
    const KQLogHandle& log = kq::detail::calendarEnvelopeLog();
    KQLogDefault(log, "ZWChangeWithData: returning object of type: %{public}@ R_PKT_NUM:%04x_%04x",
                 std::string(className), number >> 16, p & 0xFFFFu);
    if (number != expected) {
        KQLogError(log, "Transport number gap detected. Might be a problem, might not.");
        // Follow the sender, so one gap is logged once: after 5, packet 8 is reported against 6,
        // and 9 then fits.
        n.receiveCounter = number;
    }
}

void ZAVPacketNumberingTesting::reset() {
    Numbering& n = numbering();
    KQUnfairLockGuard guard(n.lock);
    n.sendCounter = ZAVPacketNumbering::kNoPacketYet;
    n.receiveCounter = ZAVPacketNumbering::kNoPacketYet;
    n.random = nullptr;
}

void ZAVPacketNumberingTesting::setRandomSource(std::function<uint32_t()> source) {
    Numbering& n = numbering();
    KQUnfairLockGuard guard(n.lock);
    n.random = std::move(source);
}

uint32_t ZAVPacketNumberingTesting::sendCounter() {
    Numbering& n = numbering();
    KQUnfairLockGuard guard(n.lock);
    return n.sendCounter;
}

uint32_t ZAVPacketNumberingTesting::receiveCounter() {
    Numbering& n = numbering();
    KQUnfairLockGuard guard(n.lock);
    return n.receiveCounter;
}

void ZAVPacketNumberingTesting::setSendCounter(uint32_t value) {
    Numbering& n = numbering();
    KQUnfairLockGuard guard(n.lock);
    n.sendCounter = value;
}

void ZAVPacketNumberingTesting::setReceiveCounter(uint32_t value) {
    Numbering& n = numbering();
    KQUnfairLockGuard guard(n.lock);
    n.receiveCounter = value;
}
