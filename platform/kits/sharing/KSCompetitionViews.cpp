#include "platform/kits/sharing/KSCompetitionViews.h"

KQ_REGISTER_CLASS(KSCompetitionScoreViewConfiguration)
KQ_REGISTER_CLASS(KSCompetitionScoreView)
KQ_REGISTER_CLASS(KSCompetitionGraphView)

namespace {
constexpr double kNameLineHeight = 22;
}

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
    view->configuration_ = configuration ? std::move(configuration) : KSCompetitionScoreViewConfiguration::companionFriendListConfiguration();
    return view;
}

double KSCompetitionScoreView::preferredHeightForConfigurationFriend(const KSCompetitionScoreViewConfiguration& configuration,
                                                                     const KSFriendRef& record) {
    const bool named = !configuration.showsTotalWins() && record && !record->displayName().empty();
    return configuration.baseHeight() + (named ? kNameLineHeight : 0);
}

void KSCompetitionScoreView::setFriendCompetition(KSFriendRef record, KSCompetitionRef competition) {
    friend_ = std::move(record);
    competition_ = std::move(competition);
    setNeedsLayout();
}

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
    set_.push_back(std::move(competition));
    setNeedsLayout();
}

void KSCompetitionGraphView::layoutSubviews() {
    UXView::layoutSubviews();
    ++layouts_;
}
