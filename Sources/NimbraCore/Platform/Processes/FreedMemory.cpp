#include "NimbraCore/Platform/Processes/FreedMemory.h"

// The C library is known only once one of its headers is read: the test below must follow this one.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void returnFreedMemory() noexcept
{
#if defined(__GLIBC__)
    (void)::malloc_trim(0);
#endif
}
