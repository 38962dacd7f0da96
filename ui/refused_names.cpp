/*
 * Builds a message around the dialog record's count and its one recorded name, worded for one file
 * or several.
 */
#include "ui/refused_names.h"

std::string RefusedNamesText(const FILEDLG& fd) {
    if (fd.ulRefusedCount == 0) return {};
    std::string text =
        fd.ulRefusedCount == 1
            ? TR("The name of this file is not valid text, so it cannot be opened from the dialog:\n")
            : TR("The names of ") + std::to_string(fd.ulRefusedCount) +
                  TR(" chosen files are not valid text, so they cannot be opened from the dialog. "
                     "The first is:\n");
    // With a count of 3, the text says 3 files but still lists just this name.
    text += fd.szRefused;
    // The leading newline in both wordings keeps the advice off the name's line.
    text += fd.ulRefusedCount == 1 ? TR("\nDrop the file on the window instead.")
                                   : TR("\nDrop the files on the window instead.");
    return text;
}
