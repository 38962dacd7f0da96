/*
 * Turns a message number into text for test failures, first from a fixed table, then as an offset
 * from WM_USER, and last as hex.
 */
#include "tests/support/message_names.h"

#include <cstdio>
#include <map>

namespace tdtest {

namespace {

// The # operator takes the argument as it is spelled, so number and name come from one word and
// cannot drift apart.
#define TD_NAME(msg) {msg, #msg}

// Keyed by number, so two messages with the same value would leave just one name here.
const std::map<ULONG, const char*> kNames = {
    TD_NAME(WM_NULL),           TD_NAME(WM_CREATE),          TD_NAME(WM_DESTROY),
    TD_NAME(WM_ENABLE),         TD_NAME(WM_SHOW),            TD_NAME(WM_MOVE),
    TD_NAME(WM_SIZE),           TD_NAME(WM_ACTIVATE),        TD_NAME(WM_SETFOCUS),
    TD_NAME(WM_COMMAND),        TD_NAME(WM_SYSCOMMAND),      TD_NAME(WM_PAINT),
    TD_NAME(WM_TIMER),          TD_NAME(WM_CLOSE),           TD_NAME(WM_QUIT),
    TD_NAME(WM_CONTROL),        TD_NAME(WM_INITDLG),         TD_NAME(WM_TRACKFRAME),
    TD_NAME(WM_MOUSEMOVE),      TD_NAME(WM_BUTTON1DOWN),     TD_NAME(WM_BUTTON1UP),
    TD_NAME(WM_BUTTON2DOWN),    TD_NAME(WM_BUTTON2UP),       TD_NAME(WM_CHAR),
    TD_NAME(DM_DRAGOVER),       TD_NAME(DM_DROP),            TD_NAME(BM_CLICK),
    TD_NAME(BM_QUERYCHECKINDEX), TD_NAME(BM_QUERYCHECK),     TD_NAME(BM_SETCHECK),
    TD_NAME(EM_SETTEXTLIMIT),   TD_NAME(LM_QUERYITEMCOUNT),  TD_NAME(LM_INSERTITEM),
    TD_NAME(LM_DELETEITEM),     TD_NAME(LM_SELECTITEM),      TD_NAME(LM_QUERYSELECTION),
    TD_NAME(LM_QUERYITEMTEXT),  TD_NAME(LM_DELETEALL),       TD_NAME(BKM_INSERTPAGE),
    TD_NAME(BKM_TURNTOPAGE),    TD_NAME(BKM_SETDIMENSIONS),  TD_NAME(BKM_SETPAGEDATA),
    TD_NAME(BKM_SETPAGEWINDOWHWND), TD_NAME(BKM_SETSTATUSLINETEXT), TD_NAME(BKM_SETTABTEXT),
    TD_NAME(BKM_SETNOTEBOOKCOLORS),
};

#undef TD_NAME

}  // namespace

std::string MessageName(ULONG msg) {
    // The table goes first: a listed message keeps its name even if its number is WM_USER or
    // above.
    if (auto it = kNames.find(msg); it != kNames.end()) return it->second;
    if (msg >= WM_USER) return "WM_USER+" + std::to_string(msg - WM_USER);
    // Four digits are the minimum, so 7 gives "0x0007"; the buffer has room for eight digits.
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04X", msg);
    return hex;
}

}  // namespace tdtest
