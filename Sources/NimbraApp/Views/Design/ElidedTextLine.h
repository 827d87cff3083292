#pragma once

// The line is shared with the menu-bar helper's popovers and lives beside the monitor.
#include "NimbraStatusKit/Drawing/ElidedTextLine.h"
