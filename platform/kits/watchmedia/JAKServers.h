#pragma once
// The watch audio-control framework's two servers, which the media link
// agent's process hosts; each is a shared instance that logs it came up.
//
// The companion server answers the watch's volume and route requests on the
// device-link service JAKAudioControlServiceName from the phone's audio
// session (binary property lists on data messages):
//   watch -> phone  {"kind": "getVolume"}, {"kind": "setVolume", "volume": 0…1},
//                   {"kind": "getRoutes"}, {"kind": "pickRoute", "portType"}
//   phone -> watch  {"kind": "volume", "volume"} after either volume request,
//                   {"kind": "routes", "routes": [{"portType", "picked"}]}
//                   after either route request; a refused change adds
//                   "error" (its description) and answers the unchanged state.
// Any other message is dropped with an error line.
//
// The connection server only comes up: no phone process here is its client.

#include <memory>

#include "platform/core/KQValue.h"

inline constexpr const char JAKAudioControlServiceName[] = "com.orvane.private.meltra.audiocontrol.music";

class JAKDaemonServer {
public:
    static std::shared_ptr<JAKDaemonServer> companionServer();
    // One of the watch's requests; the answer, or nil for a message it does not know.
    static KQValue answerRequest(const KQDictionary& request);

private:
    struct Link;
    JAKDaemonServer();
    std::shared_ptr<Link> link_;
};

class JAKQIPCServer {
public:
    static std::shared_ptr<JAKQIPCServer> server();

private:
    JAKQIPCServer();
};
