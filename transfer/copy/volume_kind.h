// What a target's volume can hold: a FAT volume (FAT12/16/32) keeps no file of 4 GiB or more,
// which a copy would otherwise find out only after writing 4 GiB. exFAT holds big files.
#pragma once

#include "framework/win32.h"

// The largest file a FAT volume can hold is one byte short of 4 GiB.
inline constexpr ULONGLONG kFatLargestFile = 0xFFFFFFFFull;

// True when the volume that holds the existing folder `folder` says its file system is FAT,
// FAT16 or FAT32; false for any other, and when it cannot be asked.
bool IsFatVolume(const char* folder);
