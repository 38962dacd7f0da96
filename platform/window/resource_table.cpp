// The program's resource table, handed over once at start-up.
#include <atomic>

#include "platform/resources.h"

namespace {

// Publishes one table pointer through an atomic and finds dialogs and bitmaps in it by linear
// search on their ids. A lookup returns null until a table is stored and when no id matches; with
// duplicate ids the first entry wins.
std::atomic<const RESOURCE_TABLE*> g_table{nullptr};

}  // namespace

void PlatSetResources(const RESOURCE_TABLE* pTable) { g_table.store(pTable); }

const RESOURCE_TABLE* PlatResources() { return g_table.load(); }

const DLGTEMPLATE_DEF* PlatFindDialog(ULONG idDialog) {
    const RESOURCE_TABLE* table = g_table.load();
    if (!table) return nullptr;
    for (ULONG i = 0; i < table->cDialogs; ++i) {
        const DLGTEMPLATE_DEF* dlg = table->ppDialogs[i];
        // Null entries in the dialog list are skipped.
        if (dlg && dlg->idDialog == idDialog) return dlg;
    }
    return nullptr;
}

const BITMAP_RESOURCE* PlatFindBitmap(ULONG idBitmap) {
    const RESOURCE_TABLE* table = g_table.load();
    if (!table) return nullptr;
    for (ULONG i = 0; i < table->cBitmaps; ++i) {
        if (table->pBitmaps[i].idBitmap == idBitmap) return &table->pBitmaps[i];
    }
    return nullptr;
}
