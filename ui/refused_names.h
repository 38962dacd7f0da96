// What the user is told when the file dialog left chosen files out because
// their names are not valid text, for every place that shows the dialog.
#pragma once

#include <string>

#include "platform/platform.h"

// The message for the files the dialog record says it left out; empty when
// it left none out.
std::string RefusedNamesText(const FILEDLG& fd);
