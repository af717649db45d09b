// The session step of the attached car's limited interface:
//   {"step": "carLimitedUI", "limited": true, "elements": ["MDExternalDeviceLimitedUIElementSoftPhoneKeypad"]}
// attaches a car device when none is there, else changes its state (the change is posted).
// The setting of where the media layer's sound goes in a run (memory until set):
//   {"step": "audioOutput", "file": "/tmp/out.wav"}: a WAV file under the state root;
//   {"step": "audioOutput", "device": "default"}: an ALSA playback device;
//   {"step": "audioOutput", "close": true}: closes the file (complete from then on) or the device.
// The players' clock in a run that plays on real time (a playing player's position is then the same in
// every run while the clock is held):
//   {"step": "mediaClock", "held": true[, "seconds": 1]}: every player's time stands still, playing players
//   stay playing (with "seconds": once the playing player has reached that time of its item);
//   {"step": "mediaClock", "held": false}: time moves on from where it stood.

#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQSessionSteps.h"
#include "platform/fs/KQRoot.h"
#include "platform/media/KZCarLinkAudio.h"
#include "platform/media/MDExternalDevice.h"
#include "platform/media/MDPlayer.h"

namespace {

std::optional<std::string> carLimitedUI(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"limited", "elements"})) return unknown;
    KQValue limited = arguments.get(KQValue("limited"));
    if (!limited.isBool()) return std::string("\"limited\" must be true or false");
    std::vector<std::string> elements;
    KQValue list = arguments.get(KQValue("elements"));
    if (!list.isNil()) {
        if (!list.isArray()) return std::string("\"elements\" must be a list of texts");
        for (size_t i = 0; i < list.arrayValue().count(); ++i) {
            KQValue element = list.arrayValue().get(i);
            if (!element.isString()) return std::string("\"elements\" must be a list of texts");
            elements.push_back(element.stringValue());
        }
    }
    if (auto device = MDExternalDevice::currentDashloExternalDevice())
        MDExternalDeviceTesting::setLimitedUI(device, limited.boolValue(), std::move(elements));
    else
        MDExternalDeviceTesting::connect(limited.boolValue(), std::move(elements));
    return std::nullopt;
}

std::optional<std::string> audioOutput(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"file", "device", "close"})) return unknown;
    std::optional<std::string> error;
    auto file = KQSessionSteps::string(arguments, "file", error);
    auto device = KQSessionSteps::string(arguments, "device", error);
    if (error) return error;
    const bool close = arguments.get(KQValue("close")).isBool() && arguments.get(KQValue("close")).boolValue();
    if (int(bool(file)) + int(bool(device)) + int(close) != 1)
        return std::string("audioOutput takes one of \"file\", \"device\" and \"close\": true");
    std::string message;
    if (close) KZCarLinkAudio::close();
    else if (file && (file->empty() || file->front() != '/')) return std::string("\"file\" must be an absolute path");
    else if (file && !KZCarLinkAudio::useFiles(KQRoot::resolve(*file), "", &message)) return message;
    else if (device && !KZCarLinkAudio::useDevices(*device, *device, &message)) return message;
    return std::nullopt;
}

std::optional<std::string> mediaClock(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"held", "seconds"})) return unknown;
    KQValue held = arguments.get(KQValue("held"));
    if (!held.isBool()) return std::string("\"held\" must be true or false");
    KQValue seconds = arguments.get(KQValue("seconds"));
    std::optional<double> at;
    if (!seconds.isNil()) {
        if (!seconds.isNumber() || !held.boolValue() || !(seconds.doubleValue() >= 0))
            return std::string("\"seconds\" goes with \"held\": true and must be a number of seconds, 0 or more");
        at = seconds.doubleValue();
    }
    MDPlayerTesting::holdClock(held.boolValue(), at);
    return std::nullopt;
}

const bool kRegistered = [] {
    KQSessionSteps::registerStep("carLimitedUI", "sets the car's limited-interface state (\"limited\", \"elements\")", carLimitedUI);
    KQSessionSteps::registerStep("audioOutput", "the media layer's sound goes to the WAV \"file\" under the root", audioOutput);
    KQSessionSteps::registerStep("mediaClock", "holds the players' time (\"held\": true) or lets it move on", mediaClock);
    return true;
}();

}  // namespace
