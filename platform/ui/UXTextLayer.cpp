/*
 * Registers the layer class and makes instances through its protected constructor.
 */
#include "platform/ui/UXTextLayer.h"

KQ_REGISTER_CLASS(UXTextLayer)

std::shared_ptr<UXTextLayer> UXTextLayer::layer() { return std::shared_ptr<UXTextLayer>(new UXTextLayer()); }
