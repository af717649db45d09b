/*
 * Converts units when reading: 2 counts per second gives 120.
 */
#include "fitness/shell/XJQuantity+QYAdditions.h"

double qy_beatsPerMinute(const XJQuantity& quantity) { return quantity.doubleValueForUnit(*XJUnit::countPerMinuteUnit()); }
