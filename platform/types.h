// Basic types, handles and parameter helpers shared by every platform call.
//
// The program above this layer is written against these C-style names; no
// toolkit type ever appears here.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint32_t ULONG;
typedef int32_t LONG;
typedef uint16_t USHORT;
typedef int16_t SHORT;
typedef uint8_t BYTE;
typedef char CHAR;
typedef ULONG BOOL;
typedef ULONG APIRET;
typedef void VOID;

typedef void* PVOID;
typedef PVOID* PPVOID;
typedef char* PSZ;
typedef const char* PCSZ;
typedef PSZ* PAPSZ;
typedef BYTE* PBYTE;
typedef ULONG* PULONG;
typedef LONG* PLONG;
typedef USHORT* PUSHORT;
typedef BOOL* PBOOL;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// Window handles are 32 bits, as the instance block and the stored window
// position record them: the owning process id in the high 22 bits (Linux
// never hands out a larger one) and the window's slot in that process in the
// low 10 bits. So a handle names its process, and another process can find
// the owner of a handle it was given.
typedef ULONG HWND;
typedef HWND* PHWND;
typedef ULONG HAB;
typedef ULONG HMQ;
typedef uintptr_t HPS;
typedef uintptr_t HBITMAP;
typedef uintptr_t HINI;
typedef uintptr_t HMODULE;
typedef ULONG HQUEUE;
typedef HQUEUE* PHQUEUE;
typedef ULONG HEV;
typedef ULONG PID;
typedef PID* PPID;
typedef ULONG TID;
typedef TID* PTID;
typedef ULONG HSTR;

#define NULLHANDLE 0
#define HWND_DESKTOP ((HWND)1)
#define HWND_OBJECT ((HWND)2)
#define HWND_TOP ((HWND)3)
#define HWND_BOTTOM ((HWND)4)

// Message parameters and results carry either a number or a pointer.
typedef void* MPARAM;
typedef void* MRESULT;

inline MPARAM MPFROMLONG(uintptr_t l) { return reinterpret_cast<MPARAM>(l); }
inline MPARAM MPFROMP(const void* p) { return const_cast<void*>(p); }
inline MPARAM MPFROMSHORT(USHORT s) { return reinterpret_cast<MPARAM>(static_cast<uintptr_t>(s)); }
inline MPARAM MPFROMHWND(HWND h) { return reinterpret_cast<MPARAM>(static_cast<uintptr_t>(h)); }
inline MPARAM MPFROM2SHORT(USHORT lo, USHORT hi) {
    return reinterpret_cast<MPARAM>(static_cast<uintptr_t>(lo) | (static_cast<uintptr_t>(hi) << 16));
}
inline ULONG LONGFROMMP(MPARAM mp) { return static_cast<ULONG>(reinterpret_cast<uintptr_t>(mp)); }
inline USHORT SHORT1FROMMP(MPARAM mp) { return static_cast<USHORT>(reinterpret_cast<uintptr_t>(mp)); }
inline USHORT SHORT2FROMMP(MPARAM mp) { return static_cast<USHORT>(reinterpret_cast<uintptr_t>(mp) >> 16); }
inline PVOID PVOIDFROMMP(MPARAM mp) { return mp; }
inline HWND HWNDFROMMP(MPARAM mp) { return static_cast<HWND>(reinterpret_cast<uintptr_t>(mp)); }
inline MRESULT MRFROMLONG(uintptr_t l) { return reinterpret_cast<MRESULT>(l); }
inline MRESULT MRFROMSHORT(USHORT s) { return reinterpret_cast<MRESULT>(static_cast<uintptr_t>(s)); }
inline MRESULT MRFROM2SHORT(USHORT lo, USHORT hi) {
    return reinterpret_cast<MRESULT>(static_cast<uintptr_t>(lo) | (static_cast<uintptr_t>(hi) << 16));
}
inline ULONG LONGFROMMR(MRESULT mr) { return static_cast<ULONG>(reinterpret_cast<uintptr_t>(mr)); }
inline USHORT SHORT1FROMMR(MRESULT mr) { return static_cast<USHORT>(reinterpret_cast<uintptr_t>(mr)); }

typedef MRESULT (*PFNWP)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

struct POINTL {
    LONG x;
    LONG y;
};
typedef POINTL* PPOINTL;

// Rectangles are inclusive at the lower left and exclusive at the upper right.
struct RECTL {
    LONG xLeft;
    LONG yBottom;
    LONG xRight;
    LONG yTop;
};
typedef RECTL* PRECTL;

// Window position record; 36 bytes, the layout stored under "WinPos".
struct SWP {
    ULONG fl;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    HWND hwndInsertBehind;
    HWND hwnd;
    ULONG ulReserved1;
    ULONG ulReserved2;
};
typedef SWP* PSWP;
static_assert(sizeof(SWP) == 36, "SWP is stored as 36 bytes");

struct QMSG {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time;
    POINTL ptl;
    ULONG reserved;
};
typedef QMSG* PQMSG;

// Longest path this platform gives a name; every buffer that holds a path
// has this size.
#define CCHMAXPATH 4096
