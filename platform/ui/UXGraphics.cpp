#include "platform/ui/UXGraphics.h"

#include "platform/fs/KQBitmapStore.h"

#include <cmath>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/ui/UXScreen.h"

namespace kq::detail {
namespace {

// Main-thread only, like the toolkit's; the mutex just keeps a stray caller from corrupting it.
struct ContextStack {
    std::mutex mutex;
    std::vector<std::unique_ptr<UXGraphicsContext>> contexts;
};

ContextStack& contextStack()
{
    static ContextStack* stack = [] {
        auto* made = new ContextStack();
        addTestResetHook([made] {
            std::lock_guard<std::mutex> lock(made->mutex);
            made->contexts.clear();
        });
        return made;
    }();
    return *stack;
}

}  // namespace
}  // namespace kq::detail

void UXBezierPath::fill() const
{
    if (UXGraphicsContext* context = UXGraphicsGetCurrentContext()) context->fillPath(*this);
}

void UXGraphicsContext::setFillColor(UXColorRef color) { state_.fill = std::move(color); }

void UXGraphicsContext::translateBy(GRFloat dx, GRFloat dy)
{
    state_.transform.tx += state_.transform.a * dx + state_.transform.c * dy;
    state_.transform.ty += state_.transform.b * dx + state_.transform.d * dy;
}

void UXGraphicsContext::saveGState() { saved_.push_back(state_); }

void UXGraphicsContext::restoreGState()
{
    if (saved_.empty()) return;
    state_ = saved_.back();
    saved_.pop_back();
}

void UXGraphicsContext::fillPath(const UXBezierPath& path)
{
    UXDrawOperation op;
    op.kind = UXDrawOperation::Kind::FillPath;
    op.transform = state_.transform;
    op.path = path;
    op.colorWasChosen = state_.fill != nullptr;
    op.color = state_.fill ? state_.fill : UXColor::blackColor();
    operations_.push_back(std::move(op));
}

void UXGraphicsContext::drawText(UXAttributedStringRef text, GRRect rect)
{
    UXDrawOperation op;
    op.kind = UXDrawOperation::Kind::DrawText;
    op.transform = state_.transform;
    op.text = std::move(text);
    op.rect = rect;
    operations_.push_back(std::move(op));
}

void UXGraphicsContext::drawImage(UXImageRef image, GRRect rect)
{
    UXDrawOperation op;
    op.kind = UXDrawOperation::Kind::DrawImage;
    op.transform = state_.transform;
    op.image = std::move(image);
    op.rect = rect;
    operations_.push_back(std::move(op));
}

UXImageRef UXImage::imageWithOperations(GRSize size, double scale, bool opaque, std::vector<UXDrawOperation> operations)
{
    auto image = std::shared_ptr<UXImage>(new UXImage());
    image->size_ = size;
    image->scale_ = scale;
    image->opaque_ = opaque;
    image->operations_ = std::move(operations);
    return image;
}

UXImageRef UXImage::imageWithBitmap(std::shared_ptr<const KQBitmap> bitmap, std::vector<UXDrawOperation> operations,
                                    GRSize size)
{
    auto image = std::shared_ptr<UXImage>(new UXImage());
    image->scale_ = bitmap->scale > 0 ? bitmap->scale : 1;
    image->size_ = size.width > 0 && size.height > 0 ? size
                                                    : GRSize{bitmap->width / image->scale_, bitmap->height / image->scale_};
    image->opaque_ = bitmap->opaque;
    image->operations_ = std::move(operations);
    image->bitmap_ = std::move(bitmap);
    return image;
}

void UXGraphicsBeginImageContextWithOptions(GRSize size, bool opaque, double scale)
{
    bool drawable = size.width > 0 && size.height > 0 && std::isfinite(size.width) && std::isfinite(size.height);
    if (scale == 0) scale = UXScreen::mainScreen()->scale();
    auto& stack = kq::detail::contextStack();
    std::lock_guard<std::mutex> lock(stack.mutex);
    // A failed begin still takes a slot, so its end does not close an outer context.
    stack.contexts.push_back(drawable ? std::make_unique<UXGraphicsContext>(size, opaque, scale) : nullptr);
}

UXGraphicsContext* UXGraphicsGetCurrentContext()
{
    auto& stack = kq::detail::contextStack();
    std::lock_guard<std::mutex> lock(stack.mutex);
    return stack.contexts.empty() ? nullptr : stack.contexts.back().get();
}

UXImageRef UXGraphicsGetImageFromCurrentImageContext()
{
    UXGraphicsContext* context = UXGraphicsGetCurrentContext();
    if (!context) return nullptr;
    return UXImage::imageWithOperations(context->size(), context->scale(), context->isOpaque(), context->operations());
}

void UXGraphicsEndImageContext()
{
    auto& stack = kq::detail::contextStack();
    std::lock_guard<std::mutex> lock(stack.mutex);
    if (!stack.contexts.empty()) stack.contexts.pop_back();
}
