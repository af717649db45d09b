#pragma once

// The photo library a process starts with: when the root holds
// "/var/owner/Media/VeskaPhotos/Library.plist" the shared library is filled
// from it once, at its creation (ours). A property list:
//   {"Assets": [{"UUID", "MediaType" (1 image, 2 video), "MediaSubtypes",
//                "CreationDate", "ModificationDate" (dates), "HasAdjustments",
//                "AdjustmentVersion", "FaceAdjustmentVersion",
//                "LivePhoto": {"StillDisplayTime", "VideoDuration", "VisibilityState"},
//                "Faces": [{"CenterX", "CenterY", "Size"}],
//                "Image", "Video" (file names beside the list)}],
//    "Collections": [{"UUID", "Type", "Subtype", "Title", "Assets": [UUID]}]}

#include "platform/stores/photos/PXPhotoLibrary.h"

inline constexpr const char PXPhotoLibraryFixturePath[] = "/var/owner/Media/VeskaPhotos/Library.plist";

// False when there is no readable list.
bool PXPhotoLibraryLoadFixture(PXLibraryState& state);
