#pragma once

// The live picture of a capture session: a layer bound to its session, which
// previews while the session runs. Its content is the session's; this
// toolkit draws no camera picture (pictures show a labelled box in its place),
// so only the binding and the gravity are kept.

#include <memory>
#include <optional>
#include <string>

#include "platform/media/KQCapture.h"
#include "platform/ui/UXLayer.h"

inline constexpr const char KQLayerVideoGravityResizeAspect[] = "KQLayerVideoGravityResizeAspect";
inline constexpr const char KQLayerVideoGravityResizeAspectFill[] = "KQLayerVideoGravityResizeAspectFill";

class KQCaptureVideoPreviewLayer : public UXLayer {
    KQ_CLASS(KQCaptureVideoPreviewLayer, UXLayer)

public:
    static std::shared_ptr<KQCaptureVideoPreviewLayer> layerWithSession(const KQCaptureSessionRef& session);

    KQCaptureSessionRef session() const { return session_.lock(); }
    // Whether the picture is live: the session still exists and runs.
    bool isPreviewing() const;
    const std::string& videoGravity() const { return gravity_; }
    void setVideoGravity(std::string gravity) { gravity_ = std::move(gravity); }
    std::optional<std::string> _undrawnContentLabel() const override { return std::string("Camera preview"); }

protected:
    KQCaptureVideoPreviewLayer() = default;

private:
    // The session owns the layer's picture, not the layer the session.
    std::weak_ptr<KQCaptureSession> session_;
    std::string gravity_ = KQLayerVideoGravityResizeAspect;
};
