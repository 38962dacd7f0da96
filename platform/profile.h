// Profiles: named files of applications, each holding keys with values of
// bytes. The file is plain text that a person can read and edit (the README
// describes it), written atomically and read tolerantly.
#pragma once

#include "platform/types.h"

// Opens a profile. A bare file name lives in $XDG_CONFIG_HOME/tunedeck
// (~/.config/tunedeck by default), made on the first write; a name with a
// directory is used as it stands. The location is fixed at open, so later
// changes of the current directory do not move it. A file that does not
// exist yet opens empty. NULLHANDLE only when the name is unusable.
HINI PrfOpenProfile(HAB hab, PCSZ pszFileName);

// What opening a profile found, for telling the user.
#define PRF_READ_WHOLE 0  // read whole, or not there yet
#define PRF_READ_CUT 1    // larger than can be read: only its beginning was read
#define PRF_UNREADABLE 2  // there but not a file that can be read: not opened, left as it is
typedef struct _PRFOPENRESULT {
    ULONG ulResult;           // PRF_READ_WHOLE, PRF_READ_CUT or PRF_UNREADABLE
    CHAR szFile[CCHMAXPATH];  // the profile's file
    // PRF_READ_CUT: the second name the whole file was given, so that a write
    // of the profile does not lose it; empty when it could not be given one,
    // and the profile is then never written.
    CHAR szKept[CCHMAXPATH];
} PRFOPENRESULT;
typedef PRFOPENRESULT* PPRFOPENRESULT;

// PrfOpenProfile, and what it found.
HINI PrfOpenProfileChecked(HAB hab, PCSZ pszFileName, PPRFOPENRESULT pResult);

// Writes what is pending (see PrfCommitProfile) and closes the handle.
// FALSE when the pending changes could not be written.
BOOL PrfCloseProfile(HINI hini);

// Copies up to *pcb bytes of the value and sets *pcb to the number copied.
// FALSE when the key does not exist.
BOOL PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, PULONG pcb);

// Copies the value as a zero-terminated string, cut to cb - 1 bytes, or
// pszDefault (or the empty string) when the key does not exist. Returns the
// number of bytes copied, terminator included.
ULONG PrfQueryProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszDefault, PVOID pBuffer, ULONG cb);

// Size of a value; with a null key, of the application's key-name list; with
// a null application, of the list of application names (each name with its
// terminating zero, the list closed by one more zero).
BOOL PrfQueryProfileSize(HINI hini, PCSZ pszApp, PCSZ pszKey, PULONG pcb);

// Sets a value of cb bytes. Null data removes the key; a null key with null
// data removes the whole application. FALSE on a bad handle or argument.
BOOL PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, const void* pData, ULONG cb);

// Sets a string value, stored with its terminating zero. A null value removes
// the key; a null key removes the whole application.
BOOL PrfWriteProfileString(HINI hini, PCSZ pszApp, PCSZ pszKey, PCSZ pszValue);

// Writes the changes made since the last commit to disk now: a temporary
// file, fsync, rename, so that the file is never torn or empty. Pending
// changes are also committed before the program next waits for input and at
// PrfCloseProfile. FALSE when the file could not be written; the changes
// then stay pending, and the file on disk stays as it was. A profile that is
// a symbolic link is written to the file it names, readable by the user
// only.
BOOL PrfCommitProfile(HINI hini);

// Why the profile's changes could not be written the last time a commit
// was tried, for telling the user where the settings are and what to do.
typedef struct _PRFWRITEFAILURE {
    CHAR szFile[CCHMAXPATH];   // the profile's file
    CHAR szWhere[CCHMAXPATH];  // what could not be written: the file, or its folder
    CHAR szReason[128];        // the system's reason ("Read-only file system")
} PRFWRITEFAILURE;
typedef PRFWRITEFAILURE* PPRFWRITEFAILURE;

// FALSE when the last commit wrote the changes, or none was tried; a
// profile that is never written (see PRFOPENRESULT) reports nothing here.
BOOL PrfQueryWriteFailure(HINI hini, PPRFWRITEFAILURE pFailure);

// Replaces the file pszFile with cb bytes of pData the way a profile is
// committed (a temporary file beside it, fsync, rename, the folder synced),
// so that the file is always either the old one or the new one, whole. For
// the other files Tunedeck keeps between runs. FALSE when it could not be
// written; the file then stays as it was.
BOOL PlatReplaceFile(PCSZ pszFile, const void* pData, ULONG cb);

// As PlatReplaceFile, for a document of the user's own (a song list the user
// saves): a new file gets the mode that the umask gives new files, and a file
// written over, or reached through a link, keeps its own.
BOOL PlatReplaceDocument(PCSZ pszFile, const void* pData, ULONG cb);
