// A program ended from outside (SIGTERM at a desktop logout or a service stop,
// SIGHUP when its terminal goes) ends as after the user's No: a save under way
// finishes or rolls back first, then nothing more is asked or written.
#pragma once

#include <functional>

// Catches SIGTERM and SIGHUP from now on; fnEnd runs on the event loop's thread
// once no save is open there. Returns false when the signals could not be caught.
bool InstallEndSignals(std::function<void()> fnEnd);
// Back to the default action (for tests).
void RemoveEndSignals();
