#pragma once

// The sharing service's data for headless runs: a JSON file under the state
// root seeds the friend list model, the client's account answer and the
// watch's accounts, so the sharing tab shows friends with no service behind it. A competition's
// scores are a [mine, theirs] pair of points per day, its first day first and today last. A bad entry is
// refused with a log line naming it; the rest still loads.
//
//   {"phoneAccountActive": true,
//    "friends": [{"id": "me", "me": true, "name": "Me"},
//                {"id": "ann", "name": "Ann", "uuid": "<canonical UUID>", "destinations": ["ann@example.com"],
//                 "competing": true, "competitionScores": [[120, 95], [80, 110]],
//                 "awaitingCompetitionResponseFromMe": false, "hidingMyData": false}],
//    "days": [{"date": "2026-01-01", "rows": [{"friend": "ann", "move": 300, "moveGoal": 400,
//              "exercise": 20, "exerciseGoal": 30, "stand": 8, "standGoal": 12, "steps": 5000,
//              "distance": 3600}]}],  (metres)
//    "invitingMe": ["bo"], "invitedByMe": [], "requestingMeToCompete": [], "requestedToCompeteByMe": [],
//    "watchAccounts": [{"username": "me@example.com", "authenticated": true, "primary": true}]}

#include <string>
#include <vector>

class KSFriendListSectionManager;

inline constexpr const char kKSFixturePath[] = "/var/owner/Library/Kinloop/fixture.json";

// Loads the fixture at `path` (under the state root) into `manager` when the
// file exists; false without a file or when it is no JSON object.
bool KSLoadFixture(KSFriendListSectionManager& manager, const std::string& path = kKSFixturePath);
