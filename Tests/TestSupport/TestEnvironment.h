#pragma once

#include <QtGlobal>

// Every suite starts from the base-directory defaults, so the places of a fixture home are the
// ones below it whatever the session running the tests sets; a test that needs a moved folder
// sets the variable itself for its own scope.
inline void clearBaseDirectoryVariables()
{
    for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        qunsetenv(name);
}
