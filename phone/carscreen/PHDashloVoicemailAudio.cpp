/*
 * Keeps one process-wide voicemail player behind a mutex and supplies the default one, an adapter
 * over the phone app's shared player controller. The adapter holds no state: it fetches the
 * controller on each call and converts between seconds and media times. Installing the default
 * leaves a player that was set earlier in place.
 */
#include "phone/carscreen/PHDashloVoicemailAudio.h"

#include <mutex>

#include <limits>

#include "platform/core/KQShared.h"
#include "platform/core/KQURL.h"
#include "platform/media/MDAssetExportSession.h"
#include "platform/media/MDPlayer.h"

namespace {
struct SharedAudio {
    std::mutex mutex;
    std::shared_ptr<PHDashloVoicemailAudio> audio;
};
SharedAudio& sharedAudio() {
    return *KQShared<SharedAudio>::get([] { return std::make_shared<SharedAudio>(); });
}
}  // namespace

std::shared_ptr<PHDashloVoicemailAudio> PHDashloSharedVoicemailAudio() {
    auto& s = sharedAudio();
    std::lock_guard lock(s.mutex);
    // Returns a copy of the pointer made under the lock, so the caller's player stays alive if
    // another is set meanwhile. It is null until one is set or installed.
    return s.audio;
}

void PHDashloSetSharedVoicemailAudio(std::shared_ptr<PHDashloVoicemailAudio> audio) {
    auto& s = sharedAudio();
    std::lock_guard lock(s.mutex);
    s.audio = std::move(audio);
}

namespace {
// Seconds over the shared player's media times; a duration that is not a
// number stays one, so the car player keeps waiting for a real one.
class SharedPlayerAudio final : public PHDashloVoicemailAudio {
public:
    void loadAudioWithObserverForInterval(const std::string& path, double interval,
                                          std::function<void(double)> periodic) override {
        auto asset = MDAsset::assetWithURL(KQURL::fileURLWithPath(path));
        player()->loadAudioWithObserverForIntervalUsingBlock(
            asset, MDTimeMakeWithSeconds(interval, 1000), [periodic = std::move(periodic)](MDTime time) {
                if (periodic) periodic(MDTimeGetSeconds(time));
            });
    }
    void currentAssetDurationWithBlock(std::function<void(double)> block) override {
        player()->currentAssetDurationWithBlock([block = std::move(block)](MDTime duration) {
            // NaN compares false with everything, itself included, so a receiver has to test for
            // it explicitly.
            if (block) block(MDTimeIsNumeric(duration) ? MDTimeGetSeconds(duration) : std::numeric_limits<double>::quiet_NaN());
        });
    }
    void play() override { player()->play(); }
    void pause() override { player()->pause(); }
    void endInterruption() override { player()->endInterruption(); }
    bool isPlaying() const override { return player()->isPlaying(); }
    std::optional<double> currentTime() const override {
        auto shared = player();
        if (!shared->audioPlayer()) return std::nullopt;
        return MDTimeGetSeconds(shared->currentTime());
    }
    void seekToTime(double seconds) override { player()->seekToTime(MDTimeMakeWithSeconds(seconds, 1000)); }

private:
    static std::shared_ptr<PHVoicemailPlayerController> player() { return PHVoicemailPlayerController::sharedPlayerController(); }
};
}  // namespace

void PHDashloInstallSharedVoicemailAudio() {
    auto& s = sharedAudio();
    std::lock_guard lock(s.mutex);
    // Check and assignment share one lock, so two installs at once create a single player. The
    // member is read directly because PHDashloSharedVoicemailAudio would lock the same
    // non-recursive mutex again.
    if (!s.audio) s.audio = std::make_shared<SharedPlayerAudio>();
}
