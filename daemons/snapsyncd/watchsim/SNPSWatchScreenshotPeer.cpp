// The screenshot receipt daemon's watch side in the watch simulator
// ("Peers": ["screenshots"]). The watch sends on a control request
// {op: "sendScreenshot" | "sendFace" | "sendRecording", width?, height?}:
// a screenshot (type 0) or its active face image (type 1) as a keyed
// archive with a PNG of that size (8 × 8 by default), or a screen recording
// "recording.mov" (type 2) as a resource. Status, per watch: {sent: count}.

#include <map>

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/core/KQDate.h"
#include "platform/graphics/GRPNG.h"
#include "platform/tools/watchsim/KQWatchPeer.h"

namespace {

using kq::detail::QLXFrame;
using kq::detail::QLXFrameKind;

constexpr const char kService[] = "com.orvane.private.meltra.screenshotter";

KQData png(size_t width, size_t height) {
    KQData rgb(width * height * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i % 251);
    auto image = GRImage::createWithRGBPixels(width, height, rgb);
    return image ? GRImagePNGData(*image) : KQData{};
}

class ScreenshotPeer : public kq::watchsim::WatchPeer {
public:
    explicit ScreenshotPeer(kq::watchsim::WatchPeerHost& host) : host_(host) {}

    void receive(const KQUUID&, const QLXFrame&) override {}

    bool control(const KQUUID& watch, const KQDictionary& request, KQDictionary& answer) override {
        const std::string op = request["op"].stringValue();
        const size_t width = request["width"].isNumber() ? size_t(request["width"].integerValue()) : 8;
        const size_t height = request["height"].isNumber() ? size_t(request["height"].integerValue()) : 8;
        QLXFrame frame;
        frame.service = kService;
        if (op == "sendScreenshot" || op == "sendFace") {
            KQDictionary message{{"t", int64_t(op == "sendFace" ? 1 : 0)}, {"d", png(width, height)},
                                 {"c", KQDate::now()}};
            auto archive = KQKeyedArchiver::archivedDataWithRootObject(message);
            if (!archive) return false;
            frame.kind = QLXFrameKind::Data;
            frame.payload = *archive;
        } else if (op == "sendRecording") {
            frame.kind = QLXFrameKind::Resource;
            frame.resourceName = "recording.mov";
            // A movie file's first box: the phone imports only what is one.
            frame.payload = KQData{0, 0, 0, 20, 'f', 't', 'y', 'p', 'q', 't', ' ', ' ', 0, 0, 2, 0, 'q', 't', ' ', ' '};
            frame.metadata = KQDictionary{{"t", int64_t(2)}, {"c", KQDate::now()}};
        } else {
            return false;
        }
        ++sent_[watch];
        host_.sendToPhone(watch, frame);
        answer.set("sent", true);
        return true;
    }

    KQValue status() const override {
        KQDictionary out;
        for (const auto& [watch, count] : sent_) out.set(watch.UUIDString(), KQDictionary{{"sent", count}});
        return out;
    }

private:
    kq::watchsim::WatchPeerHost& host_;
    std::map<KQUUID, uint64_t> sent_;
};

const kq::watchsim::WatchPeerRegistration kRegistration{kq::watchsim::WatchPeerKind{
    "screenshots", {kService}, [](kq::watchsim::WatchPeerHost& host) { return std::make_unique<ScreenshotPeer>(host); }}};

}  // namespace
