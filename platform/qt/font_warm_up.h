// Loads the fonts on threads of their own while the toolkit starts and the
// windows are built, so that the first text drawn does not wait for them.
#pragma once

namespace plat::qt {

// Before the application object: reads the system's font configuration.
void StartFontConfigWarmUp();
// Once the application object exists: fills the toolkit's font database.
void StartFontDatabaseWarmUp();

}  // namespace plat::qt
