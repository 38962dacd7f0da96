// What the resource table gathers: the dialog templates and the image files
// built into the program.
#pragma once

#include "platform/resources.h"

// Templates 100, 200, 300, 500, 600, 700 and 816.
extern const DLGTEMPLATE_DEF* const apProgramDialogs[];
extern const ULONG cProgramDialogs;

// Every bitmap under resources/bitmaps, by number, and the program icon;
// generated at build time from the image files.
extern const BITMAP_RESOURCE aProgramBitmaps[];
extern const ULONG cProgramBitmaps;
extern const BYTE abProgramIcon[];
extern const ULONG cbProgramIcon;
