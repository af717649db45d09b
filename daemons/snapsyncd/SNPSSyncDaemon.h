#pragma once

// snapsyncd: receives what the watch sends on
// "com.orvane.private.meltra.screenshotter": screenshots (type 0) and screen
// recordings (type 2, a file) go into the photo library; the active face's
// image (type 1) becomes "ActiveWatchFace@2x.png" in the sending watch's
// pairing data store, announced by "com.orvane.screenshotter.watchface-changed".
// Nothing goes back to the watch.
//
// Everything from the watch is untrusted: images decode within caps on bytes
// and pixels, a recording is imported only when its bytes are a movie file,
// its extension is cut to [A-Za-z0-9]{1,10} (else none), and no received
// path is followed through a symbolic link.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQDate.h"
#include "platform/core/KQError.h"
#include "platform/devicelink/QLXService.h"
#include "platform/graphics/GRPNG.h"
#include "platform/log/KQLog.h"

inline constexpr const char SNPSServiceName[] = "com.orvane.private.meltra.screenshotter";
inline constexpr const char SNPSWatchFaceChangedNotification[] = "com.orvane.screenshotter.watchface-changed";
inline constexpr const char SNPSWatchFaceFileName[] = "ActiveWatchFace@2x.png";

enum class SNPSMessageType : int64_t { Screenshot = 0, WatchFace = 1, ScreenRecording = 2 };

// What a watch image may be: an encoded screenshot or face image.
inline constexpr GRImageDecodeLimits SNPSImageLimits{size_t(16) << 20, uint64_t(16) << 20};

// A data message from the watch: a secure keyed archive of a dictionary with
// "t" (the type), "d" (the encoded image) and "c" (the creation date).
struct SNPSMessage {
    int64_t type = 0;                 // 0 when absent or not a number
    std::optional<KQData> imageData;  // "d" when it is data
    std::optional<KQDate> created;    // "c" when it is a date
    KQErrorRef error;                 // set when the bytes are no archive of a dictionary
};
SNPSMessage SNPSDecodeMessage(const KQData& data);

// Whether a file's first bytes are those of a screen recording: an ISO base
// media (movie) file, whose first box is a file-type box or one of the boxes
// an older movie file starts with. Sixteen bytes are enough to tell.
inline constexpr size_t SNPSRecordingHeadBytes = 16;
bool SNPSIsScreenRecordingHead(const KQData& head);

class SNPSSyncDaemon : public QLXServiceDelegate, public std::enable_shared_from_this<SNPSSyncDaemon> {
public:
    // The service with the daemon as its delegate on the main queue.
    static std::shared_ptr<SNPSSyncDaemon> init();

    void serviceAccountIncomingDataFromIDContext(const QLXServiceRef& service, const QLXAccountRef& account,
                                                 const KQData& data, const std::string& fromID,
                                                 const QLXMessageContextRef& context) override;
    void serviceAccountIncomingResourceAtURLMetadataFromIDContext(const QLXServiceRef& service,
                                                                  const QLXAccountRef& account, const KQURL& url,
                                                                  const KQDictionary& metadata,
                                                                  const std::string& fromID,
                                                                  const QLXMessageContextRef& context) override;

    const QLXServiceRef& qlxService() const { return qlxService_; }

private:
    SNPSSyncDaemon() = default;
    void storeWatchFace(const GRImageRef& image, const std::string& fromID);

    QLXServiceRef qlxService_;
};

// A hard link to a received file in the temporary directory, named
// "incoming-<UUID>[.<extension>]", kept (with an OS transaction) until it is
// unlinked or the object goes. Where the link cannot be made (another file
// system) the file is copied instead; a received path that is a symbolic
// link is never followed, and then there is no URL.
class SNPSIncomingFile {
public:
    static std::shared_ptr<SNPSIncomingFile> initWithQLXURL(const KQURL& url);
    ~SNPSIncomingFile();
    SNPSIncomingFile(const SNPSIncomingFile&) = delete;
    SNPSIncomingFile& operator=(const SNPSIncomingFile&) = delete;

    // None once unlinked, or when neither the link nor the copy was made.
    const std::optional<KQURL>& URL() const { return url_; }
    void unlinkURL();

private:
    SNPSIncomingFile() = default;
    std::optional<KQURL> url_;
    std::shared_ptr<class KQOSTransaction> transaction_;
};

// The extension a received file name gives its link: the last one, or the
// inner one when that is set and differs ("clip.mov.part" gives "mov"); kept
// only when it is 1 to 10 ASCII letters and digits, else none.
std::string SNPSIncomingFileExtension(const std::string& path);
