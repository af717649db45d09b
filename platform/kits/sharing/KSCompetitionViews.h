#pragma once

// The activity sharing framework's competition views: the score view (the
// user's and the opponent's score side by side, or their total wins) in one
// of its named configurations, and the daily-points graph. Both keep what
// they were last given so tests can read it back.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/kits/sharing/KSFriend.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXView.h"

class KSCompetitionScoreViewConfiguration : public KQObject {
    KQ_CLASS(KSCompetitionScoreViewConfiguration, KQObject)

public:
    // Each call makes a new configuration the caller may change.
    static std::shared_ptr<KSCompetitionScoreViewConfiguration> companionFriendListConfiguration();
    static std::shared_ptr<KSCompetitionScoreViewConfiguration> companionTotalScoreFriendDetailConfiguration();
    static std::shared_ptr<KSCompetitionScoreViewConfiguration> companionTotalWinsFriendDetailConfiguration();
    static std::shared_ptr<KSCompetitionScoreViewConfiguration> companionTotalWinsStandaloneFriendDetailConfiguration();

    const std::string& name() const { return name_; }
    // Total wins rather than this competition's score.
    bool showsTotalWins() const { return totalWins_; }
    double sideMargin() const { return sideMargin_; }
    void setSideMargin(double margin) { sideMargin_ = margin; }
    double opponentScoreViewWidth() const { return opponentWidth_; }
    void setOpponentScoreViewWidth(double width) { opponentWidth_ = width; }
    double minimumMiddleMargin() const { return middleMargin_; }
    double scoreFontSize() const { return fontSize_; }
    // The view's height without a name line.
    double baseHeight() const { return baseHeight_; }

protected:
    KSCompetitionScoreViewConfiguration() = default;

private:
    static std::shared_ptr<KSCompetitionScoreViewConfiguration> make(std::string name, bool totalWins, double fontSize, double baseHeight);
    std::string name_;
    bool totalWins_ = false;
    double sideMargin_ = 16, opponentWidth_ = 140, middleMargin_ = 8, fontSize_ = 36, baseHeight_ = 60;
};
using KSCompetitionScoreViewConfigurationRef = std::shared_ptr<KSCompetitionScoreViewConfiguration>;

class KSCompetitionScoreView : public UXView {
    KQ_CLASS(KSCompetitionScoreView, UXView)

public:
    static std::shared_ptr<KSCompetitionScoreView> initWithConfiguration(KSCompetitionScoreViewConfigurationRef configuration);
    // Taller by a name line when the configuration shows this competition's score of a friend.
    static double preferredHeightForConfigurationFriend(const KSCompetitionScoreViewConfiguration& configuration,
                                                        const KSFriendRef& record);

    const KSCompetitionScoreViewConfigurationRef& configuration() const { return configuration_; }
    void setFriendCompetition(KSFriendRef record, KSCompetitionRef competition);
    const KSFriendRef& friendRecord() const { return friend_; }
    const KSCompetitionRef& competition() const { return competition_; }
    // "<mine> <theirs>" of the score or of the total wins.
    std::string scoreText() const;

    // Mine on the left from the side margin, theirs in the opponent's column past the middle
    // margin, each sized to its text; under them the two names ("Me" and the friend's) when the
    // configuration names them, or "Total Wins" between them for the wins.
    const std::shared_ptr<UXLabel>& myScoreLabel() const { return myScore_; }
    const std::shared_ptr<UXLabel>& opponentScoreLabel() const { return opponentScore_; }
    const std::shared_ptr<UXLabel>& myNameLabel() const { return myName_; }
    const std::shared_ptr<UXLabel>& opponentNameLabel() const { return opponentName_; }
    void layoutSubviews() override;

protected:
    KSCompetitionScoreView() = default;

private:
    void update();
    KSCompetitionScoreViewConfigurationRef configuration_;
    KSFriendRef friend_;
    KSCompetitionRef competition_;
    std::shared_ptr<UXLabel> myScore_, opponentScore_, myName_, opponentName_;
};

class KSCompetitionGraphView : public UXView {
    KQ_CLASS(KSCompetitionGraphView, UXView)

public:
    static std::shared_ptr<KSCompetitionGraphView> companionGraph();
    void setCompetition(KSCompetitionRef competition);
    const KSCompetitionRef& competition() const { return competition_; }
    double preferredHeight() const { return 120; }
    // What it was given and how often it laid out.
    const std::vector<KSCompetitionRef>& competitionsSet() const { return set_; }
    int64_t layoutCount() const { return layouts_; }
    void layoutSubviews() override;

protected:
    KSCompetitionGraphView() = default;

private:
    KSCompetitionRef competition_;
    std::vector<KSCompetitionRef> set_;
    int64_t layouts_ = 0;
};
