#include "NimbraApp/Shell/HostActions.h"
