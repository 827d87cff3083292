#pragma once

// The catalog is shared with the menu-bar helper and lives beside the monitor.
#include "NimbraStatusKit/Drawing/SymbolCatalog.h"
