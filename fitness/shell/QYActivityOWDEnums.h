#pragma once

// The enumerations of the fitness usage metrics (QYActivityOWDMessages.proto)
// and their names.

#include <cstdint>
#include <string>

enum class QYActivityOWDActivityTab : int32_t { History = 0, Workouts = 1, Achievements = 2, Sharing = 3 };
enum class QYActivityOWDVisitDuration : int32_t { LessThan5 = 0, Range5To60 = 1, MoreThan60 = 2 };
std::string QYActivityOWDActivityTabAsString(int32_t value);
std::string QYActivityOWDVisitDurationAsString(int32_t value);

enum class QYActivityOWDShareItem : int32_t { Rings = 0, Workout = 1, Achievement = 2 };
enum class QYActivityOWDShareDestination : int32_t { Other = 0, Email = 1, Messages = 2 };
enum class QYActivityOWDFriendAction : int32_t { Add = 1, Remove = 2, Hide = 3, Unhide = 4 };

// Names by value; "(unknown: %i)" outside the table. From a name: the value,
// 0 (share tables) or 1 (action) for a name not in the table.
std::string QYActivityOWDShareItemAsString(int32_t value);
int32_t QYActivityOWDShareItemFromString(const std::string& name);
std::string QYActivityOWDShareDestinationAsString(int32_t value);
int32_t QYActivityOWDShareDestinationFromString(const std::string& name);
std::string QYActivityOWDFriendActionAsString(int32_t value);
int32_t QYActivityOWDFriendActionFromString(const std::string& name);
