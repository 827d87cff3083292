#include "NimbraApp/HostActions.h"
