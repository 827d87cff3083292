#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <sys/types.h>
#include <unistd.h>

#include <vector>

class FixtureHome;

// Makes permission checks apply while a suite runs as root: until the scope ends, the effective
// user and group of the whole process (every thread) are those of "nobody", without supplementary
// groups, and the fixture's root folder is opened to others so that user can reach the tree. Run
// as any other user it changes nothing. Build the fixture first: files cannot be made in it
// meanwhile. When the switch fails, active() is false and the test should skip.
class UnprivilegedScope {
public:
    explicit UnprivilegedScope(FixtureHome& home);
    ~UnprivilegedScope();
    UnprivilegedScope(const UnprivilegedScope&) = delete;
    UnprivilegedScope& operator=(const UnprivilegedScope&) = delete;

    [[nodiscard]] bool active() const noexcept { return active_; }

    // Hands the tree at `root` (links themselves, never what they name) to the user the scope
    // switches to, so that under the scope it may change what it holds; run as any other user it
    // changes nothing. Call before the scope begins.
    static void handOver(const FileURL& root);

private:
    const bool wasRoot_ = ::geteuid() == 0;
    const gid_t egid_ = ::getegid();
    bool active_ = false;
    std::vector<gid_t> groups_;
};
