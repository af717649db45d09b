/*
 * Builds an overlay of eight coloured bars and a text label, then redraws it from detector
 * results. initWithFrame creates the layers and the label and attaches them; updateWithConfidences
 * stretches the bars by class score, and updateWithSummary fills in the text. Both updates take
 * their geometry from the main screen's bounds, not from the frame given at creation, so the first
 * layout lasts until an update replaces it.
 */
#include "companion/camerapairing/ZEBWristDetectionHUD.h"

#include "platform/ui/UXFont.h"
#include "platform/ui/UXScreen.h"

KQ_REGISTER_CLASS(ZEBWristDetectionHUD)

namespace {
std::shared_ptr<UXLayer> bar(UXColorRef color, GRRect frame) {
    auto layer = UXLayer::layer();
    layer->setBackgroundColor(std::move(color));
    layer->setFrame(frame);
    return layer;
}
}  // namespace

std::shared_ptr<ZEBWristDetectionHUD> ZEBWristDetectionHUD::initWithFrame(GRRect frame) {
    auto hud = std::shared_ptr<ZEBWristDetectionHUD>(new ZEBWristDetectionHUD());
    hud->setFrame(frame);
    const double H = frame.size.height, W = frame.size.width;
    // Starting places, measured from the bottom of the given frame. Six of the eight bars share
    // one 25 x 25 square until updateWithConfidences gives them rows of their own.
    hud->none_ = bar(UXColor::whiteColor(), {{0, H - 75}, {0, 25}});
    hud->invalid_ = bar(UXColor::colorWithWhiteAlpha(0.5, 1), {{0, H - 50}, {25, 25}});
    hud->lr_ = bar(UXColor::redColor(), {{0, H - 25}, {25, 25}});
    hud->ll_ = bar(UXColor::colorWithRedGreenBlueAlpha(1, 0.5, 0, 1), {{0, H - 25}, {25, 25}});
    hud->rr_ = bar(UXColor::colorWithRedGreenBlueAlpha(0, 0, 1, 1), {{0, H - 25}, {25, 25}});
    hud->rl_ = bar(UXColor::colorWithRedGreenBlueAlpha(1, 1, 0, 1), {{0, H - 25}, {25, 25}});
    hud->p_ = bar(UXColor::colorWithRedGreenBlueAlpha(1, 0.176, 0.333, 1), {{0, H - 25}, {25, 25}});
    hud->d_ = bar(UXColor::colorWithRedGreenBlueAlpha(0.8, 0.1, 0.3, 1), {{0, H - 25}, {25, 25}});
    for (const auto& layer : {hud->none_, hud->invalid_, hud->lr_, hud->ll_, hud->rr_, hud->rl_, hud->p_, hud->d_})
        hud->layer()->addSublayer(layer);
    hud->prediciton_ = UXLabel::initWithFrame({{0, H - 120}, {W, 45}});
    hud->prediciton_->setFont(UXFont::systemFontOfSize(22));
    hud->prediciton_->setTextColor(UXColor::whiteColor());
    hud->prediciton_->setTextAlignment(UXTextAlignment::Center);
    hud->prediciton_->setBackgroundColor(UXColor::colorWithWhiteAlpha(0.1, 0.8));
    hud->addSubview(hud->prediciton_);
    return hud;
}

void ZEBWristDetectionHUD::updateWithConfidences(const ZEBWristAttributeConfidences& c) {
    const GRRect screen = UXScreen::mainScreen()->bounds();
    const double Hs = screen.size.height, Ws = screen.size.width;
    const struct {
        const std::shared_ptr<UXLayer>& layer;
        double score;
        double fromBottom;
    } bars[] = {{none_, c.none(), 75},
                {invalid_, c.invalid(), 65},
                {lr_, c.leftWristRightCrown(), 55},
                {ll_, c.leftWristLeftCrown(), 45},
                {rr_, c.rightWristRightCrown(), 35},
                {rl_, c.rightWristLeftCrown(), 25},
                {p_, c.palm(), 15},
                {d_, c.dock(), 5}};
    // A score is used as a fraction of the screen width: 0.25 on a screen 400 wide gives a bar 100
    // wide, and a score above 1 would run past the right edge. The offsets step by 10, the bar
    // height, so neighbouring bars touch without overlapping.
    for (const auto& b : bars) b.layer->setFrame({{0, Hs - b.fromBottom}, {Ws * b.score, 10}});
    prediciton_->setFrame({{0, Hs - 120}, {Ws, 45}});
}

void ZEBWristDetectionHUD::updateWithSummary(const ZEBWristAttributeConfidenceSummary& summary) {
    const GRRect screen = UXScreen::mainScreen()->bounds();
    prediciton_->setText(summary.description());
    // The same frame as in updateWithConfidences, so the label lands in place whichever update
    // comes first.
    prediciton_->setFrame({{0, screen.size.height - 120}, {screen.size.width, 45}});
}
