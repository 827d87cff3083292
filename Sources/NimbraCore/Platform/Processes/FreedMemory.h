#pragma once

// Hands back to the system the pages that freed memory leaves in every allocator arena. The
// allocator keeps what a thread frees for that thread's later allocations; once a stage run on many
// threads has let go of a working set that the next stage, on another thread, cannot reuse, its
// pages would otherwise stay with the process until it ends. Costs a pass over the arenas' free
// lists, a few milliseconds for tens of megabytes; any thread.
void returnFreedMemory() noexcept;
