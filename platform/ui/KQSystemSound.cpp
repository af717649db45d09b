/*
 * Records what is asked of the system sound service instead of playing anything. KQSystemSound
 * writes into one shared service object, and KQSystemSoundTesting reads it back or arms a failure
 * for the next property call. Each access goes through that object's mutex, and the readers hand
 * out copies. No method here clears the records, so a reader sees whatever has gathered in the
 * service so far.
 */
#include "platform/ui/KQSystemSound.h"

#include <cstring>
#include <map>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/ui/KQSystemSoundTesting.h"

namespace kq::detail {
namespace {

// The mutex guards all the other fields. `calls` is the full log of property calls, while
// `properties` holds just the values that were accepted.
struct SoundService {
    std::mutex mutex;
    std::vector<KQSystemSoundTesting::PropertyCall> calls;
    // Keyed by property and specifier together, so one property set for two sounds keeps two
    // values.
    std::map<std::pair<uint32_t, KQData>, KQData> properties;
    std::vector<uint32_t> played;
    std::vector<KQSystemSoundTesting::PlayCall> playedWithOptions;
    std::vector<uint32_t> stopped;
    std::optional<int32_t> failNext;
};

std::shared_ptr<SoundService> soundService()
{
    return KQShared<SoundService>::get([] { return std::make_shared<SoundService>(); });
}

}  // namespace
}  // namespace kq::detail

int32_t KQSystemSound::setProperty(uint32_t propertyID, const KQData& specifier, const KQData& value)
{
    // Declared before the lock on purpose of order: locals go in reverse, so the mutex is unlocked
    // before this reference to its owner is let go.
    auto service = kq::detail::soundService();
    std::lock_guard<std::mutex> lock(service->mutex);
    // Logged ahead of the failure check, which is how failed calls get into the log.
    service->calls.push_back({propertyID, specifier, value});
    // The armed failure is used up by one call, and the stored value survives it. With value A
    // stored and -1 armed, setting B answers -1 and leaves A; setting B again stores it.
    if (service->failNext) {
        int32_t status = *service->failNext;
        service->failNext.reset();
        return status;
    }
    service->properties[{propertyID, specifier}] = value;
    return kStatusOK;
}

void KQSystemSound::playSystemSound(uint32_t soundID)
{
    auto service = kq::detail::soundService();
    std::lock_guard<std::mutex> lock(service->mutex);
    service->played.push_back(soundID);
}

void KQSystemSound::playSystemSoundWithOptions(uint32_t soundID, const KQDictionary& options)
{
    auto service = kq::detail::soundService();
    std::lock_guard<std::mutex> lock(service->mutex);
    // Goes into both lists, so playedSounds() shows plays with and without options in one
    // sequence.
    service->played.push_back(soundID);
    service->playedWithOptions.push_back({soundID, options});
}

void KQSystemSound::stopSystemSound(uint32_t soundID)
{
    auto service = kq::detail::soundService();
    std::lock_guard<std::mutex> lock(service->mutex);
    // Recorded whether or not that sound was ever played.
    service->stopped.push_back(soundID);
}

std::vector<KQSystemSoundTesting::PlayCall> KQSystemSoundTesting::playedWithOptions()
{
    auto service = kq::detail::soundService();
    std::lock_guard<std::mutex> lock(service->mutex);
    // The copy is made before the lock is released, so the caller can keep it while other threads
    // go on recording.
    return service->playedWithOptions;
}

std::vector<uint32_t> KQSystemSoundTesting::stoppedSounds()
{
    auto service = kq::detail::soundService();
    std::lock_guard<std::mutex> lock(service->mutex);
    return service->stopped;
}

std::vector<KQSystemSoundTesting::PropertyCall> KQSystemSoundTesting::propertyCalls()
{
    auto service = kq::detail::soundService();
    std::lock_guard<std::mutex> lock(service->mutex);
    return service->calls;
}

std::optional<KQData> KQSystemSoundTesting::propertyValue(uint32_t propertyID, const KQData& specifier)
{
    auto service = kq::detail::soundService();
    std::lock_guard<std::mutex> lock(service->mutex);
    auto found = service->properties.find({propertyID, specifier});
    // Nothing means never set successfully, which differs from a property set to empty bytes.
    if (found == service->properties.end()) return std::nullopt;
    return found->second;
}

std::vector<uint32_t> KQSystemSoundTesting::playedSounds()
{
    auto service = kq::detail::soundService();
    std::lock_guard<std::mutex> lock(service->mutex);
    return service->played;
}

void KQSystemSoundTesting::failNextSetProperty(int32_t status)
{
    auto service = kq::detail::soundService();
    std::lock_guard<std::mutex> lock(service->mutex);
    // Arming twice before a call leaves one failure, with the later status.
    service->failNext = status;
}

KQData KQSystemSoundTesting::bytesOfInt32(int32_t value)
{
    KQData bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

std::optional<int32_t> KQSystemSoundTesting::int32OfBytes(const KQData& bytes)
{
    // Exactly four bytes are accepted; shorter or longer data answers nothing rather than a
    // partial number. Copying the bytes keeps the machine's order, matching bytesOfInt32, and
    // needs no alignment.
    if (bytes.size() != sizeof(int32_t)) return std::nullopt;
    int32_t value;
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}
