#include "NimbraCore/Platform/Processes/FreedMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void returnFreedMemory() noexcept
{
#if defined(__GLIBC__)
    (void)::malloc_trim(0);
#endif
}
