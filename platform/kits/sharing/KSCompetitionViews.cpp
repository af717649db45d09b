/*
 * Shows a competition as two scores side by side, or as two total-win counts, and keeps a record
 * of what a graph view was given. A configuration fixes the mode, font size and base height; the
 * score view reads it when building its labels, filling them and placing them. New data goes
 * through setFriendCompetition into update, which sets texts and visibility and then asks for
 * layout. Whether a name line is shown is decided in preferredHeightForConfigurationFriend, which
 * update also consults, so the reported height and the visible labels agree.
 */
#include "platform/kits/sharing/KSCompetitionViews.h"

#include <algorithm>
#include <cmath>

#include "platform/kits/sharing/KSConstants.h"
#include "platform/ui/UXFont.h"

KQ_REGISTER_CLASS(KSCompetitionScoreViewConfiguration)
KQ_REGISTER_CLASS(KSCompetitionScoreView)
KQ_REGISTER_CLASS(KSCompetitionGraphView)

namespace {
// Added to the base height when names are shown, whatever the score font size.
constexpr double kNameLineHeight = 22;
constexpr double kNameFontSize = 15;
}

// Sets only what differs between the named configurations. Side margin, opponent column width and
// middle margin keep their defaults of 16, 140 and 8.
std::shared_ptr<KSCompetitionScoreViewConfiguration> KSCompetitionScoreViewConfiguration::make(std::string name, bool totalWins,
                                                                                              double fontSize, double baseHeight) {
    auto configuration = std::shared_ptr<KSCompetitionScoreViewConfiguration>(new KSCompetitionScoreViewConfiguration());
    configuration->name_ = std::move(name);
    configuration->totalWins_ = totalWins;
    configuration->fontSize_ = fontSize;
    configuration->baseHeight_ = baseHeight;
    return configuration;
}

std::shared_ptr<KSCompetitionScoreViewConfiguration> KSCompetitionScoreViewConfiguration::companionFriendListConfiguration() {
    return make("companionFriendList", false, 32, 64);
}
std::shared_ptr<KSCompetitionScoreViewConfiguration> KSCompetitionScoreViewConfiguration::companionTotalScoreFriendDetailConfiguration() {
    return make("companionTotalScoreFriendDetail", false, 44, 80);
}
std::shared_ptr<KSCompetitionScoreViewConfiguration> KSCompetitionScoreViewConfiguration::companionTotalWinsFriendDetailConfiguration() {
    return make("companionTotalWinsFriendDetail", true, 20, 44);
}
std::shared_ptr<KSCompetitionScoreViewConfiguration>
KSCompetitionScoreViewConfiguration::companionTotalWinsStandaloneFriendDetailConfiguration() {
    return make("companionTotalWinsStandaloneFriendDetail", true, 30, 64);
}

std::shared_ptr<KSCompetitionScoreView> KSCompetitionScoreView::initWithConfiguration(KSCompetitionScoreViewConfigurationRef configuration) {
    auto view = std::shared_ptr<KSCompetitionScoreView>(new KSCompetitionScoreView());
    view->_initWithFrame({});
    // A null configuration is replaced by the friend list one, so the other methods can
    // dereference configuration_ without a check.
    view->configuration_ = configuration ? std::move(configuration) : KSCompetitionScoreViewConfiguration::companionFriendListConfiguration();
    const double size = view->configuration_->scoreFontSize();
    // Makes a label, adds it to the view and returns it. All four must exist before update runs,
    // since it writes to each of them.
    auto label = [&](UXFontRef font, UXColorRef color) {
        auto made = UXLabel::initWithFrame({});
        made->setFont(std::move(font));
        made->setTextColor(std::move(color));
        view->addSubview(made);
        return made;
    };
    view->myScore_ = label(UXFont::systemFontOfSizeWeight(size, UXFontWeight::Semibold), KSMyCompetitionColor());
    view->opponentScore_ = label(UXFont::systemFontOfSizeWeight(size, UXFontWeight::Semibold), KSOpponentCompetitionColor());
    view->myName_ = label(UXFont::systemFontOfSizeWeight(kNameFontSize, UXFontWeight::Semibold), KSMyCompetitionColor());
    view->opponentName_ = label(UXFont::systemFontOfSizeWeight(kNameFontSize, UXFontWeight::Semibold), KSOpponentCompetitionColor());
    view->update();
    return view;
}

// Refills the labels from the stored friend and competition. Total wins come from the friend
// record and scores from the competition; a missing source counts as 0.
void KSCompetitionScoreView::update() {
    const bool wins = configuration_->showsTotalWins();
    const int64_t mine = wins ? (friend_ ? friend_->values().myTotalWins : 0) : (competition_ ? competition_->myTotalScore() : 0);
    const int64_t theirs = wins ? (friend_ ? friend_->values().opponentTotalWins : 0) : (competition_ ? competition_->opponentTotalScore() : 0);
    myScore_->setText(std::to_string(mine));
    opponentScore_->setText(std::to_string(theirs));
    // True only if the preferred height includes a name line, which requires a friend with a
    // non-empty display name. That is why friend_ can be dereferenced below without a null check.
    const bool named = preferredHeightForConfigurationFriend(*configuration_, friend_) > configuration_->baseHeight();
    // This label has two roles: the total wins caption between the counts, or the user's own name
    // line under the score. Without either it has no text and is hidden below.
    myName_->setText(wins ? std::optional<std::string>(KSLocalizedString("COMPETITION_TOTAL_WINS"))
                          : named ? std::optional<std::string>(KSLocalizedString("COMPETITION_SCORE_ME")) : std::nullopt);
    myName_->setTextColor(wins ? UXColor::colorWithWhiteAlpha(0.6, 1) : KSMyCompetitionColor());
    opponentName_->setText(named ? std::optional<std::string>(friend_->displayName()) : std::nullopt);
    myName_->setHidden(!myName_->text());
    opponentName_->setHidden(!opponentName_->text());
    setNeedsLayout();
}

void KSCompetitionScoreView::layoutSubviews() {
    UXView::layoutSubviews();
    const GRRect area = bounds();
    const KSCompetitionScoreViewConfiguration& c = *configuration_;
    // Scores are centred in the base height only, so extra height goes to the name line: at 86
    // high with a base of 64, scores use the top 64 and names start at 64.
    const double base = std::min(area.height(), c.baseHeight());
    const double mineX = c.sideMargin();
    const double theirsX = c.sideMargin() + c.opponentScoreViewWidth() + c.minimumMiddleMargin();
    // With the default margins the second column starts at 16 + 140 + 8 = 164. A view 375 wide
    // gives both columns the full 140, one 200 wide leaves 36, and one narrower than 164 gives 0
    // rather than a negative width.
    const double columnWidth = std::max(0.0, std::min(c.opponentScoreViewWidth(), area.width() - theirsX));
    auto place = [](UXLabel& label, double x, double y, double width) {
        // The frame shrinks to the text and is capped at the column width, so a short score ends
        // well before its column does. The caption placement below relies on that edge.
        GRSize fitted = label.sizeThatFits({width, INFINITY});
        label.setFrame({x, y, std::min(width, fitted.width), fitted.height});
    };
    // The scores stand in the middle of the base height, each in its own column.
    const double scoreHeight = myScore_->sizeThatFits({INFINITY, INFINITY}).height;
    // A 38 high score in a base of 64 starts at 13. One taller than the base starts at 0 instead
    // of above the view.
    const double scoreY = std::max(0.0, (base - scoreHeight) / 2);
    place(*myScore_, mineX, scoreY, columnWidth);
    place(*opponentScore_, theirsX, scoreY, columnWidth);
    if (c.showsTotalWins()) {
        // "Total Wins" between the two counts, on their baseline.
        const GRSize fitted = myName_->sizeThatFits({INFINITY, INFINITY});
        // Needs the score frames set above. If the user's score ends at 40 and the other starts at
        // 164, the middle is 102 and the caption may be at most 164 - 40 - 16 = 108 wide; a
        // crowded gap gives width 0.
        const double middle = (myScore_->frame().maxX() + theirsX) / 2;
        const double width = std::min(fitted.width, std::max(0.0, theirsX - myScore_->frame().maxX() - 2 * c.minimumMiddleMargin()));
        myName_->setFrame({middle - width / 2, scoreY + scoreHeight - fitted.height, width, fitted.height});
        // The name lines don't apply to total wins, where the opponent's name is hidden and the
        // other label is already placed.
        return;
    }
    place(*myName_, mineX, base, columnWidth);
    place(*opponentName_, theirsX, base, columnWidth);
}

// Static, so a height can be worked out before a view exists. The friend list configuration gives
// 64 + 22 = 86 for a named friend and 64 for a null or unnamed one; total wins configurations
// always give their base height.
double KSCompetitionScoreView::preferredHeightForConfigurationFriend(const KSCompetitionScoreViewConfiguration& configuration,
                                                                     const KSFriendRef& record) {
    const bool named = !configuration.showsTotalWins() && record && !record->displayName().empty();
    return configuration.baseHeight() + (named ? kNameLineHeight : 0);
}

// Replaces both together, so passing null for either clears it and its numbers fall back to 0.
void KSCompetitionScoreView::setFriendCompetition(KSFriendRef record, KSCompetitionRef competition) {
    friend_ = std::move(record);
    competition_ = std::move(competition);
    update();
}

// Reads the stored records rather than the labels, with the same choice of source as update: 3
// wins against 5 give "3 5", and a missing source gives "0 0".
std::string KSCompetitionScoreView::scoreText() const {
    if (configuration_->showsTotalWins()) {
        if (!friend_) return "0 0";
        return std::to_string(friend_->values().myTotalWins) + " " + std::to_string(friend_->values().opponentTotalWins);
    }
    if (!competition_) return "0 0";
    return std::to_string(competition_->myTotalScore()) + " " + std::to_string(competition_->opponentTotalScore());
}

std::shared_ptr<KSCompetitionGraphView> KSCompetitionGraphView::companionGraph() {
    auto view = std::shared_ptr<KSCompetitionGraphView>(new KSCompetitionGraphView());
    view->_initWithFrame({});
    return view;
}

void KSCompetitionGraphView::setCompetition(KSCompetitionRef competition) {
    competition_ = competition;
    // Every call is appended, repeats and null included, so the history shows each set and not
    // just each change. The line above copies the reference first because this one moves it.
    set_.push_back(std::move(competition));
    setNeedsLayout();
}

void KSCompetitionGraphView::layoutSubviews() {
    UXView::layoutSubviews();
    // Counts layout passes that really ran, which can be fewer than the calls to setCompetition if
    // several requests are served by one pass.
    ++layouts_;
}
