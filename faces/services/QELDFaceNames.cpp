/*
 * Takes the title of a face style straight from the faces kit.
 */
#include "faces/services/QELDFaceNames.h"

#include "platform/kits/faces/QELDefines.h"

std::optional<std::string> QELDFaceStyleName(int64_t faceStyle) { return QELFaceStyleTitle(faceStyle); }
