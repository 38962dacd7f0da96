// The program's resources: dialog templates 100, 200, 300, 500, 600, 700 and
// 816, the bitmaps and the icon, built into the program.
#pragma once

#include "platform/resources.h"

// Hands the program's resource table to the platform layer.
void RegisterResources();

// The table itself, for tests that look at templates or images.
const RESOURCE_TABLE* ProgramResources();
