#pragma once

// How long a test waits on another process, a message bus or the window system before it calls
// the wait a hang. A passing wait returns as soon as its event comes, so the figure costs a passing
// test nothing: it is set for the slowest machine the tests must pass on, a sanitized build on
// eight cores at load average 80, where a program of Qt's needs a minute or more to reach its event
// loop (the tray helper needed more than 30 seconds to own its bus name at load 47 to 77). It stays
// below the 300 seconds after which ctest ends a case, so that a real hang is reported by the test.
namespace TestPatience {

inline constexpr int processMilliseconds = 240'000;

} // namespace TestPatience
