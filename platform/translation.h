// The user's language for every text the program shows: the catalogue
// "tunedeck" that the locale chooses (LC_ALL, LC_MESSAGES, LANG, and
// LANGUAGE as gettext reads it), through the C library's gettext, so that
// the statically linked command loads nothing for it either. An English,
// C or POSIX locale, or one without a catalogue, shows every text as it is
// written in the sources.
#pragma once

#include "platform/types.h"

// Once, at the start of main, before any text is shown: pszLocaleDir is
// the folder of the catalogues relative to the running program's own
// folder ("../share/locale").
void PlatStartTranslation(PCSZ pszLocaleDir);

// The text in the user's language, or the text itself where the catalogue
// has none or translation has not been started; "" stays "". Any thread.
PCSZ PlatText(PCSZ pszText) __attribute__((format_arg(1)));

// A text shown to the user, translated where it is used; TR_NOOP marks one
// kept in a table, which its user passes through PlatText.
#define TR(text) PlatText(text)
#define TR_NOOP(text) text
