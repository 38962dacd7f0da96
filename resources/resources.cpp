/*
 * Gathers the dialog templates, bitmaps and icon into one static table and hands its address to
 * the platform layer.
 */
#include "resources/resources.h"

#include "resources/resource_tables.h"

const RESOURCE_TABLE* ProgramResources() {
    static const RESOURCE_TABLE table = {apProgramDialogs, cProgramDialogs, aProgramBitmaps,
                                         cProgramBitmaps,  abProgramIcon,   cbProgramIcon};
    return &table;
}

void RegisterResources() {
    PlatSetResources(ProgramResources());
}
