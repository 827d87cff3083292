#pragma once

// The inbox serves the monitor as well and lives with the engine's infrastructure.
#include "NimbraCore/Infrastructure/Progress/MainThreadInbox.h"
