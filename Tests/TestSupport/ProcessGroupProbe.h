#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "TestSupport/TestPatience.h"

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

// What a test sees of a child's process group through /proc, and a fake tool that reports its
// group. Any thread.
namespace ProcessGroupProbe {

// The live members of the group (zombies waiting for a parent do not count).
[[nodiscard]] std::vector<pid_t> liveMembers(pid_t group);

// Whether every member has gone within the limit. A stopped group is signalled and reaped in the
// background after the runner has answered, so the test waits for the condition, not a time; the
// limit only ends a hang.
[[nodiscard]] bool groupEnds(pid_t group, std::chrono::milliseconds limit = std::chrono::milliseconds(TestPatience::processMilliseconds));

// The number in the file, 0 when it is missing or empty.
[[nodiscard]] pid_t readPid(const FileURL& file);

// A shell script that writes its own pid (its group's id, since the runner makes every child a
// group leader) to `pidFile` in one rename, then waits, with a second member of its group, until
// it is killed. Its arguments are ignored, so it can stand in for any tool.
[[nodiscard]] std::string waitingToolScript(const FileURL& pidFile);

} // namespace ProcessGroupProbe
