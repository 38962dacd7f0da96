// Kernel services: shared memory, threads, player sessions, termination
// queues, files and directories. None of these needs a display or the GUI
// toolkit, so the hand-off path of a second start can use all of them.
#pragma once

#include "platform/types.h"

// Return codes (OS/2 numbering).
#define NO_ERROR 0
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_SHARING_VIOLATION 32
#define ERROR_INVALID_PARAMETER 87
#define ERROR_INVALID_ADDRESS 487
#define ERROR_BUFFER_OVERFLOW 111
#define ERROR_TIMEOUT 640
#define ERROR_ALREADY_EXISTS 183
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_QUE_DUPLICATE 332
#define ERROR_QUE_NAME_NOT_EXIST 343
#define ERROR_QUE_EMPTY 342
#define ERROR_SMG_START_FAILED 457
#define ERROR_SMG_SESSION_NOT_FOUND 369

// ---- Shared memory -------------------------------------------------------

#define PAG_READ 0x00000001
#define PAG_WRITE 0x00000002
#define PAG_EXECUTE 0x00000004
#define PAG_COMMIT 0x00000010
#define OBJ_GIVEABLE 0x00000200
#define OBJ_GETTABLE 0x00000100

// Allocates a shared block of cb bytes, zero-filled. With a name
// ("\SHAREMEM\..." in any case) the block is named: it lives in a per-user
// namespace while some process that created or opened it holds it, so a
// crashed holder never leaves it behind. Creating a name that exists fails
// with ERROR_ALREADY_EXISTS, and of simultaneous creators exactly one wins.
// Without a name and with OBJ_GIVEABLE the block can be given to another
// process with DosGiveSharedMem.
APIRET DosAllocSharedMem(PPVOID ppb, PCSZ pszName, ULONG cb, ULONG flag);

// Opens a named block made by another process. PAG_READ maps it read-only.
// ERROR_FILE_NOT_FOUND when no process holds a block of that name.
APIRET DosGetNamedSharedMem(PPVOID ppb, PCSZ pszName, ULONG flag);

// Gives an unnamed giveable block to process pid. A pointer into the block
// sent as mp1 of a cross-process WinSendMsg to a window of pid arrives there
// as a pointer into the receiver's own view of the block. The layer releases
// that view when the receiving procedure returns, so the receiver keeps no
// reference to it and need not free it.
APIRET DosGiveSharedMem(PVOID pb, PID pid, ULONG flag);

// Null when the per-user folder that holds the named blocks (and the
// sockets of cross-process sends) is usable; otherwise one line, without a
// newline, that names the folder and says what is wrong with it. Named
// blocks then cannot be made or opened.
PCSZ PlatSharedNamesProblem();

// The size in bytes of a block made with DosAllocSharedMem without a name,
// or of a received given block, from pb to its end, and its access
// (PAG_READ, PAG_WRITE) in *pFlag. ERROR_INVALID_ADDRESS for any other pb.
APIRET DosQueryMem(PVOID pb, PULONG pcb, PULONG pFlag);

// Releases a block from DosAllocSharedMem, DosGetNamedSharedMem, a received
// given block, or an element read from a queue with DosReadQueue.
APIRET DosFreeMem(PVOID pb);

// ---- Threads -------------------------------------------------------------

typedef void (*PFNTHREAD)(PVOID arg);

#define CREATE_READY 0

// Starts pfn(arg) on a new detached thread. cbStack is a minimum; threads
// always get at least the platform's default stack, since toolkit calls made
// from them need it. ERROR_NOT_ENOUGH_MEMORY when no thread can be made.
APIRET DosCreateThread(PTID ptid, PFNTHREAD pfn, PVOID arg, ULONG flag, ULONG cbStack);

// ---- Sessions --------------------------------------------------------------

#define SSF_RELATED_INDEPENDENT 0
#define SSF_RELATED_CHILD 1
#define SSF_FGBG_FORE 0
#define SSF_FGBG_BACK 1
#define SSF_TRACEOPT_NONE 0
#define SSF_INHERTOPT_SHELL 0
#define SSF_INHERTOPT_PARENT 1
#define SSF_TYPE_DEFAULT 0
#define SSF_CONTROL_VISIBLE 0x0000
#define SSF_CONTROL_INVISIBLE 0x0001
#define SSF_CONTROL_MAXIMIZE 0x0002
#define SSF_CONTROL_MINIMIZE 0x0004
#define STOP_SESSION_SPECIFIED 0
#define STOP_SESSION_ALL 1

struct STARTDATA {
    USHORT Length;        // sizeof(STARTDATA)
    USHORT Related;       // SSF_RELATED_CHILD: reports to TermQ, can be stopped
    USHORT FgBg;
    USHORT TraceOpt;
    PCSZ PgmTitle;
    PCSZ PgmName;         // the program file, started directly (no shell)
    PCSZ TermQ;           // queue that receives one termination record
    PCSZ Environment;     // null: this process's environment
    USHORT InheritOpt;
    USHORT SessionType;
    PCSZ IconFile;
    ULONG PgmHandle;
    USHORT PgmControl;
    USHORT InitXPos;
    USHORT InitYPos;
    USHORT InitXSize;
    USHORT InitYSize;
    USHORT Reserved;
    PSZ ObjectBuffer;     // receives the name of a program that cannot start
    ULONG ObjectBuffLen;
    PCSZ OutputFile;      // this layer's: the file the program's standard output
                          // and error are appended to; null: this process's
    PCSZ const* PgmArgs;  // this layer's: the program's arguments after its
                          // name, each one whole, ended by a null; null: none
    PCSZ PgmDir;          // this layer's: the folder the program starts in;
                          // null: this process's current directory
};
typedef STARTDATA* PSTARTDATA;

// The element that a session's end writes to its termination queue.
struct TERMINATION_RECORD {
    ULONG idSession;
    ULONG ulResult;  // exit code, or 128 + signal number
};

// Starts PgmName as a session: its own process group, PgmDir as its current
// folder (this process's own never changes for it), this process's
// environment, standard input from /dev/null, no descriptors beyond 0 to 2.
// Its argv is PgmName and then PgmArgs, as they are: nothing is split or
// joined. A program that cannot be started puts its name in ObjectBuffer
// and yields a non-zero code; a PgmDir that is not a folder puts that in
// ObjectBuffer and yields ERROR_PATH_NOT_FOUND. When the session's process ends,
// exactly one TERMINATION_RECORD goes to the queue named in TermQ, and no
// zombie is left.
APIRET DosStartSession(PSTARTDATA psd, PULONG pidSession, PPID ppid);

// Ends the session's whole process group: SIGTERM, then SIGKILL after a short
// grace. A session that has ended already is left alone.
APIRET DosStopSession(ULONG scope, ULONG idSession);

// Holds the session's whole process group, and every process it started
// that went to another group or session, (SIGSTOP) when fPause is TRUE, and
// lets them go on (SIGCONT) when FALSE. Stopping a held session lets them go
// on after its SIGTERM, so that they end as they would while running.
APIRET DosPauseSession(ULONG idSession, BOOL fPause);

// Who a process is, beyond its id, which the system reuses: the boot it
// runs in and its start, so that a later run of this program can tell a
// player it left playing from another process under the same id.
struct PROCESSIDENTITY {
    PID pid;
    PID pgid;                       // its process group when it was looked up
    unsigned long long ullStarted;  // clock ticks after boot, as /proc gives it
    CHAR szBoot[40];                // the boot's id
};

// The identity of process pid now (0: this process).
// ERROR_SMG_SESSION_NOT_FOUND when it is gone or cannot be read.
APIRET PlatQueryProcessIdentity(PID pid, PROCESSIDENTITY* pIdentity);
// Whether the process of the identity still runs: the same boot, the same
// start, not ended. Its age, in whole seconds since its start, goes to
// *pulSeconds when that is not null.
BOOL PlatProcessLives(const PROCESSIDENTITY* pIdentity, PULONG pulSeconds);

// The processes found now to be session idSession's besides its program
// (those it started, wherever they went), at most cMax of them into
// aMembers; returns how many there are.
ULONG PlatQuerySessionMembers(ULONG idSession, PROCESSIDENTITY* aMembers, ULONG cMax);

// Takes up as a session a program that another run of this program started
// (one whose process group it heads, as DosStartSession makes it), with the
// members that run found (PlatQuerySessionMembers): from then on
// DosStopSession, DosPauseSession and its termination record work as for a
// session started here, except that its exit code is not known (0) and
// that what it starts later is found while it descends from it, from those
// members, or keeps its group. *pfHeld tells whether it is held (stopped,
// as DosPauseSession holds it); it stays so. ERROR_SMG_SESSION_NOT_FOUND
// when that process no longer runs.
APIRET PlatAdoptSession(const PROCESSIDENTITY* pIdentity, const PROCESSIDENTITY* aMembers, ULONG cMembers,
                        PCSZ pszTermQ, PULONG pidSession, PBOOL pfHeld);

// ---- Shared words ----------------------------------------------------------

// A four-byte word, aligned, in a shared memory block: one process counts
// changes in it, others wait for the next one.
// Reads the word as it stands.
ULONG PlatReadSharedWord(const ULONG* pul);
// Returns once the word is no longer ulSeen (at once if it is not), or
// ERROR_TIMEOUT after msTimeout milliseconds (which a signal may shorten:
// the caller looks again). A block given only to read will do.
APIRET PlatWaitSharedWord(const ULONG* pul, ULONG ulSeen, ULONG msTimeout);
// Adds one to the word and wakes every process that waits on it.
void PlatBumpSharedWord(ULONG* pul);

// ---- Queues ----------------------------------------------------------------

#define QUE_FIFO 0
#define QUE_LIFO 1
#define QUE_PRIORITY 2
#define QUE_NOCONVERT_ADDRESS 0
#define DCWW_WAIT 0
#define DCWW_NOWAIT 1

struct REQUESTDATA {
    PID pid;
    ULONG ulData;
};
typedef REQUESTDATA* PREQUESTDATA;

// Creates a queue of this process under a name ("\QUEUES\..."). A name that
// is open already fails with ERROR_QUE_DUPLICATE.
APIRET DosCreateQueue(PHQUEUE phq, ULONG priority, PCSZ pszName);

// Takes the first element. With DCWW_WAIT it blocks until one arrives. The
// element's data is released with DosFreeMem.
APIRET DosReadQueue(HQUEUE hq, PREQUESTDATA pRequest, PULONG pcbData, PPVOID ppbuf, ULONG ulElement,
                    BOOL fWait, PBYTE pbPriority, HEV hsem);

// Closes the queue and frees its name; unread elements are discarded.
APIRET DosCloseQueue(HQUEUE hq);

// ---- Files and directories ---------------------------------------------------

// The folder for what Tunedeck keeps between runs that is not a setting:
// $XDG_STATE_HOME/tunedeck (by default ~/.local/state/tunedeck), made private
// to the user when missing, without a trailing '/'. ERROR_PATH_NOT_FOUND when
// it cannot be made, ERROR_BUFFER_OVERFLOW when it does not fit cbDir.
APIRET PlatQueryStateDir(PSZ pszDir, ULONG cbDir);

#define SEARCH_PATH 0x0000
#define SEARCH_CUR_DIRECTORY 0x0001
#define SEARCH_ENVIRONMENT 0x0002

// Deletes a file. ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND or
// ERROR_ACCESS_DENIED from the system's answer; ERROR_SHARING_VIOLATION when
// a process of one of this program's running sessions holds the file open.
APIRET DosDelete(PCSZ pszFile);

// No trash can take the file (this layer's own code).
#define ERROR_NO_TRASH 0x10001
// Moves a file to the desktop's Trash (the freedesktop.org Trash
// standard), where the user can restore it: the home trash, or for a file
// on another filesystem that filesystem's own. The errors of DosDelete,
// and ERROR_NO_TRASH when no trash can take the file.
APIRET PlatMoveToTrash(PCSZ pszFile);

// Looks for pszFile in the current directory first (SEARCH_CUR_DIRECTORY),
// then in each directory of pszPathList, which ';' separates. The full name
// found goes to pBuf; ERROR_BUFFER_OVERFLOW when it does not fit.
APIRET DosSearchPath(ULONG flag, PCSZ pszPathList, PCSZ pszFile, PBYTE pBuf, ULONG cbBuf);

// There are no drives here: always NO_ERROR, and nothing changes.
APIRET DosSetDefaultDisk(ULONG disknum);

// Makes a directory the process's current directory.
APIRET DosSetCurrentDir(PCSZ pszDir);
