/*
 * Turns a JSON file into friend records, day sections and account answers and hands them to the
 * friend list manager and the media store. The friends are read first, because the day rows and
 * the named lists refer to them by their JSON id through byId. The days then yield both their own
 * sections and each friend's latest snapshot, which the competing section shows. The manager is
 * touched after all days are parsed, so a file that is absent or not an object leaves it as it
 * was.
 */
#include "platform/kits/sharing/KSFixture.h"

#include <map>

#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/sharing/KSConstants.h"
#include "platform/kits/sharing/KSFriendListSectionManager.h"
#include "platform/kits/sharing/KSTesting.h"
#include "platform/plist/KQJSON.h"
#include "platform/stores/health/XJQuantity.h"
#include "platform/stores/media/XNMediaTesting.h"
#include "platform/stores/media/ZEKMusicSync.h"

namespace {

constexpr double kDay = 86400;

// The entry is a path into the JSON, such as days[0].rows[2], so the log points at the place. This
// just logs; the caller does the skipping.
void refuse(const std::string& entry, const std::string& reason) {
    KQLogError(KSLogDefault(), "Refusing sharing fixture entry %{public}@: %{public}@", entry, reason);
}

// A missing or non-numeric value gives null rather than a zero quantity, so the summary can tell
// "not given" from a given 0.
XJQuantityRef quantity(const KQDictionary& row, const char* key, const char* unit) {
    const KQValue value = row.get(KQValue(key));
    if (!value.isNumber()) return nullptr;
    return XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString(unit), value.doubleValue());
}

}  // namespace

bool KSLoadFixture(KSFriendListSectionManager& manager, const std::string& path) {
    const std::string resolved = KQRoot::resolve(path);
    auto data = KQFileManager::defaultManager()->contentsAtPath(resolved);
    if (!data) return false;
    const KQValue root = KQJSON::valueWithData(*data);
    if (!root.isDictionary()) {
        refuse(path, "not a JSON object");
        return false;
    }
    const KQDictionary fixture = root.dictionaryValue();

    // Holds each accepted record, the user's own included, so that day rows and lists can name
    // "me" too. It also keeps the records alive for the raw pointers that key `latest`.
    std::map<std::string, KSFriendRef> byId;
    KSFriendRef me;
    std::vector<KSFriendRef> friends, competing;
    const KQArray list = fixture.get(KQValue("friends")).arrayValue();
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string name = "friends[" + std::to_string(i) + "]";
        if (!list[i].isDictionary()) {
            refuse(name, "not an object");
            continue;
        }
        const KQDictionary entry = list[i].dictionaryValue();
        const std::string id = entry.get(KQValue("id")).stringValue();
        // The first entry with an id keeps it. An id is taken when its record is stored further
        // down, so an entry refused for its uuid leaves its id free for a later one.
        if (id.empty() || byId.count(id)) {
            refuse(name, id.empty() ? "no id" : "id used twice");
            continue;
        }
        KSFriend::Values values;
        // The uuid may be left out, and the record then keeps the default of Values. One that is
        // present but malformed refuses the whole entry.
        if (entry.contains(KQValue("uuid"))) {
            auto uuid = KQUUID::initWithUUIDString(entry.get(KQValue("uuid")).stringValue());
            if (!uuid) {
                refuse(name, "malformed uuid");
                continue;
            }
            values.UUID = *uuid;
        }
        values.isMe = entry.get(KQValue("me")).boolValue();
        values.displayName = values.fullName = entry.get(KQValue("name")).stringValue();
        const KQArray destinations = entry.get(KQValue("destinations")).arrayValue();
        for (size_t d = 0; d < destinations.size(); ++d) values.destinations.push_back(destinations[d].stringValue());
        // The JSON key states the opposite of the field, hence the negation.
        values.canSeeMyActivityData = !entry.get(KQValue("hidingMyData")).boolValue();
        values.isAwaitingCompetitionResponseFromMe = entry.get(KQValue("awaitingCompetitionResponseFromMe")).boolValue();
        // Kept in a local because it is needed again after `values` has been moved into the
        // record.
        const bool isCompeting = entry.get(KQValue("competing")).boolValue();
        if (isCompeting) {
            // One [mine, theirs] pair of points per day played, today's last: the competition began
            // that many days ago, at the start of its first day.
            KSCompetition::Values competition{.stage = KSCompetitionStage::Active, .startDate = KQDate::now()};
            const KQArray scores = entry.get(KQValue("competitionScores")).arrayValue();
            // One bad pair discards the whole list, because a score's position is its day and
            // skipping one would shift the others. The friend still gets an active competition,
            // without scores and starting now.
            bool scored = true;
            for (size_t d = 0; d < scores.size(); ++d) {
                const KQArray pair = scores[d].arrayValue();
                if (pair.size() != 2 || !pair[0].isNumber() || !pair[1].isNumber()) {
                    refuse(name + ".competitionScores[" + std::to_string(d) + "]", "not a pair of points");
                    scored = false;
                    break;
                }
                competition.myScores.push_back(pair[0].integerValue());
                competition.opponentScores.push_back(pair[1].integerValue());
            }
            if (!scored) {
                competition.myScores.clear();
                competition.opponentScores.clear();
            }
            if (!competition.myScores.empty()) {
                const KQDate today = KQGregorianCalendar::currentCalendar()->startOfDayForDate(KQDate::now());
                // Today's pair counts as a day, so the start lies one day fewer back than there
                // are pairs: three pairs give (3 - 1) * 86400 = 172800 seconds before today's
                // start.
                competition.startDate = KQDate(today.timeIntervalSinceReferenceDate() - double(competition.myScores.size() - 1) * kDay);
            }
            values.competitions.push_back(KSCompetition::competitionWithValues(std::move(competition)));
        }
        auto record = KSFriend::friendWithValues(std::move(values));
        byId[id] = record;
        // The user's record stays out of both `friends` and `competing`. If several entries are
        // marked as me, the last one is used.
        if (record->isMe()) me = record;
        else friends.push_back(record);
        if (isCompeting && !record->isMe()) competing.push_back(record);
    }

    std::vector<std::shared_ptr<KSFriendListSection>> days;
    // Each friend's snapshot of the latest day listed: a competing friend's row shows that day's rings.
    std::map<const KSFriend*, std::pair<KQDate, _XJFitnessFriendActivitySnapshotRef>> latest;
    const KQArray dayList = fixture.get(KQValue("days")).arrayValue();
    for (size_t i = 0; i < dayList.size(); ++i) {
        const std::string name = "days[" + std::to_string(i) + "]";
        const KQDictionary day = dayList[i].dictionaryValue();
        // Wrapping the text in a link reuses the strict date parser: "2026-01-05" passes and
        // "2026-1-5" is refused. The parser answers noon, so the start of the day is taken below.
        auto date = KSDateFromActivityAppLaunchURL(std::string(kKSKinloopScheme) + "://me?date=" + day.get(KQValue("date")).stringValue());
        if (!date) {
            refuse(name, "malformed date");
            continue;
        }
        const KQDate start = KQGregorianCalendar::currentCalendar()->startOfDayForDate(*date);
        // A day's section and its snapshots end at its last second, so the day's end still names that day.
        KSTesting::SectionFixture section{.startDate = start, .endDate = KQDate(start.timeIntervalSinceReferenceDate() + kDay - 1)};
        const KQArray rows = day.get(KQValue("rows")).arrayValue();
        for (size_t r = 0; r < rows.size(); ++r) {
            const KQDictionary row = rows[r].dictionaryValue();
            auto found = byId.find(row.get(KQValue("friend")).stringValue());
            if (found == byId.end()) {
                refuse(name + ".rows[" + std::to_string(r) + "]", "unknown friend");
                continue;
            }
            XJActivitySummary::Values summary;
            summary.activeEnergyBurned = quantity(row, "move", "kcal");
            summary.activeEnergyBurnedGoal = quantity(row, "moveGoal", "kcal");
            summary.orvaneExerciseTime = quantity(row, "exercise", "min");
            summary.orvaneExerciseTimeGoal = quantity(row, "exerciseGoal", "min");
            summary.orvaneStandHours = quantity(row, "stand", "count");
            summary.orvaneStandHoursGoal = quantity(row, "standGoal", "count");
            summary.stepCount = quantity(row, "steps", "count");
            summary.distanceWalkingRunning = quantity(row, "distance", "m");
            auto snapshot = _XJFitnessFriendActivitySnapshot::snapshotWithValues(
                {.startDate = start, .endDate = section.endDate, .activitySummary = XJActivitySummary::activitySummaryWithValues(summary)});
            section.rows.emplace_back(found->second, snapshot);
            // A new map slot has a null snapshot, which marks it as unfilled. The days may come in
            // any order: with 2 January listed before 1 January, the 2 January snapshot stays. For
            // two entries of the same day the first is kept.
            auto& newest = latest[found->second.get()];
            if (!newest.second || newest.first.timeIntervalSinceReferenceDate() < start.timeIntervalSinceReferenceDate())
                newest = {start, snapshot};
        }
        days.push_back(KSTesting::makeSection(section));
    }

    // Builds a section for one of the request lists. Its rows carry no snapshot, and an id that
    // matches no accepted friend is logged and left out.
    auto named = [&](const char* key) {
        KSTesting::SectionFixture section;
        const KQArray ids = fixture.get(KQValue(key)).arrayValue();
        for (size_t i = 0; i < ids.size(); ++i) {
            auto found = byId.find(ids[i].stringValue());
            if (found == byId.end()) refuse(std::string(key) + "[" + std::to_string(i) + "]", "unknown friend");
            else section.rows.emplace_back(found->second, nullptr);
        }
        return KSTesting::makeSection(section);
    };
    KSTesting::SectionFixture competingSection;
    for (const auto& record : competing) {
        auto newest = latest.find(record.get());
        // A friend who competes but appears in no day row still gets a row, with a null snapshot.
        competingSection.rows.emplace_back(record, newest == latest.end() ? nullptr : newest->second.second);
    }

    // `me` is null here when no accepted entry was marked as me.
    KSTesting::setMe(manager, me);
    KSTesting::setFriends(manager, friends);
    KSTesting::setDaySections(manager, std::move(days));
    KSTesting::setSection(manager, "competing", KSTesting::makeSection(competingSection));
    for (const char* key : {"invitingMe", "invitedByMe", "requestingMeToCompete", "requestedToCompeteByMe"})
        KSTesting::setSection(manager, key, named(key));
    // The user's own record does not count as a friend, so a file with nobody else sets
    // hasAnyFriendsSetup to false.
    KSTesting::setFlags(manager, {.hasAnyFriendsSetup = !friends.empty(), .hasInitializedFriendData = true});
    // Without this key the watch's accounts are left alone, whereas an empty list replaces them
    // with none. The phone account answer below depends on its key in the same way.
    if (fixture.contains(KQValue("watchAccounts"))) {
        KQArray accounts;
        const KQArray list = fixture.get(KQValue("watchAccounts")).arrayValue();
        for (size_t i = 0; i < list.size(); ++i) {
            const KQDictionary entry = list[i].dictionaryValue();
            if (!list[i].isDictionary() || !entry.get(KQValue("username")).isString()) {
                refuse("watchAccounts[" + std::to_string(i) + "]", "no username");
                continue;
            }
            accounts.add(KQValue(KQDictionary{
                {KQValue(kJUSAccountUsernameKey), entry.get(KQValue("username"))},
                {KQValue(kJUSAccountIsAuthenticatedKey), KQValue(entry.get(KQValue("authenticated")).boolValue())},
                {KQValue(kJUSAccountIsPrimaryNimbrelAccountKey), KQValue(entry.get(KQValue("primary")).boolValue())}}));
        }
        XNMediaTesting::setAccountsInfo(KQDictionary{{KQValue(kJUSAccountsKey), KQValue(accounts)}});
    }
    if (fixture.contains(KQValue("phoneAccountActive")))
        KSTesting::setDefaultAnswerValue("cirrockAccountStatusWithCompletion:", fixture.get(KQValue("phoneAccountActive")).boolValue());
    return true;
}
