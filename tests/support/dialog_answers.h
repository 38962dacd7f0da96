// The answers a test gave for message boxes and file dialogs
// (PlatTestOnMessageBox, PlatTestOnFileDlg), kept here for the presenter
// double that gives them once a box or dialog shows.
#pragma once

#include "tests/support/testing.h"

namespace tdtest {

struct BoxAnswer {
    PFNTESTMSGBOX pfn = nullptr;
    void* user = nullptr;
};
struct FileDlgAnswer {
    PFNTESTFILEDLG pfn = nullptr;
    void* user = nullptr;
};

BoxAnswer CurrentBoxAnswer();
FileDlgAnswer CurrentFileDlgAnswer();

}  // namespace tdtest
