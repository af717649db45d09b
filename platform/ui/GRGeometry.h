#pragma once
// The geometry lives with the graphics module; interface code keeps this name.
#include "platform/graphics/GRGeometry.h"
