/*
 * Creates preview layers and answers whether they are live, going by a weak session reference.
 */
#include "platform/media/preview/KQCaptureVideoPreviewLayer.h"

KQ_REGISTER_CLASS(KQCaptureVideoPreviewLayer)

std::shared_ptr<KQCaptureVideoPreviewLayer> KQCaptureVideoPreviewLayer::layerWithSession(const KQCaptureSessionRef& session) {
    // The constructor is protected, so std::make_shared could not call it.
    auto layer = std::shared_ptr<KQCaptureVideoPreviewLayer>(new KQCaptureVideoPreviewLayer());
    layer->session_ = session;
    return layer;
}

bool KQCaptureVideoPreviewLayer::isPreviewing() const {
    auto session = session_.lock();
    return session && session->isRunning();
}
