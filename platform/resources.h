// The program's resources as data: dialog templates and bitmap images,
// handed to the layer once at start-up.
#pragma once

#include "platform/types.h"

// A presentation parameter of a template item: PP_FOREGROUNDCOLOR and
// PP_BACKGROUNDCOLOR take ulValue (0xRRGGBB), PP_FONTNAMESIZE takes
// pszValue ("20.Helv").
struct PRESPARAM_DEF {
    ULONG id;
    ULONG ulValue;
    PCSZ pszValue;
};

// One window of a dialog template. Positions and sizes are in dialog units
// from the lower left corner of the parent. A text "#n" on a BS_BITMAP
// button or an SS_BITMAP static names bitmap resource n.
struct DLGITEM_DEF {
    PCSZ pszClass;         // WC_FRAME for the dialog itself, else a control class
    ULONG id;
    PCSZ pszText;
    LONG x;
    LONG y;
    LONG cx;
    LONG cy;
    ULONG flStyle;         // WS_, FS_ and the class's own styles
    ULONG flCreateFlags;   // FCF_ flags of a frame; 0 for controls
    const PRESPARAM_DEF* pPresParams;
    ULONG cPresParams;
};

// A dialog template: pItems[0] is the dialog frame, the rest are its
// controls in template order, which is also the tab order.
struct DLGTEMPLATE_DEF {
    ULONG idDialog;
    const DLGITEM_DEF* pItems;
    ULONG cItems;
};

// An image file (PNG or BMP) built into the program.
struct BITMAP_RESOURCE {
    ULONG idBitmap;
    const BYTE* pData;
    ULONG cbData;
};

struct RESOURCE_TABLE {
    const DLGTEMPLATE_DEF* const* ppDialogs;
    ULONG cDialogs;
    const BITMAP_RESOURCE* pBitmaps;
    ULONG cBitmaps;
    const BYTE* pIcon;   // the program icon, an image file
    ULONG cbIcon;
};

// Makes the table the program's own resources (hmod NULLHANDLE). The table
// must live as long as the process.
void PlatSetResources(const RESOURCE_TABLE* pTable);

// Looks up a template or a bitmap of the table; null when there is none.
const DLGTEMPLATE_DEF* PlatFindDialog(ULONG idDialog);
const BITMAP_RESOURCE* PlatFindBitmap(ULONG idBitmap);
const RESOURCE_TABLE* PlatResources();
