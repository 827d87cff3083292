/*
 * Swaps root's effective identity for that of "nobody" and later restores it. The user is switched
 * last, since without root the groups could no longer be changed; the destructor therefore goes in
 * reverse.
 */
#include "TestSupport/UnprivilegedScope.h"

#include "TestSupport/FixtureHome.h"

#include <ftw.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t fallbackNobody = 65534;

uid_t nobodyUser()
{
    const passwd* entry = ::getpwnam("nobody");
    return entry ? entry->pw_uid : fallbackNobody;
}

gid_t nobodyGroup()
{
    const passwd* entry = ::getpwnam("nobody");
    return entry ? entry->pw_gid : fallbackNobody;
}

} // namespace

UnprivilegedScope::UnprivilegedScope(FixtureHome& home)
{
    if (!wasRoot_) {
        active_ = true;
        return;
    }
    ::chmod(home.url().c_str(), 0755);
    // A size of zero only asks for the count, so the list can be sized before it is filled.
    const int count = ::getgroups(0, nullptr);
    groups_.resize(size_t(count > 0 ? count : 0));
    if (count > 0)
        ::getgroups(count, groups_.data());
    // glibc applies these to every thread of the process, so pool threads lose root too.
    if (::setgroups(0, nullptr) != 0 || ::setegid(nobodyGroup()) != 0 || ::seteuid(nobodyUser()) != 0)
        return;
    active_ = true;
}

void UnprivilegedScope::handOver(const FileURL& root)
{
    if (::geteuid() != 0)
        return;
    ::nftw(root.c_str(), [](const char* path, const struct stat*, int, FTW*) {
        // A failed lchown returns -1, which ends the walk there.
        return ::lchown(path, nobodyUser(), nobodyGroup());
    }, 16, FTW_PHYS);
}

UnprivilegedScope::~UnprivilegedScope()
{
    if (!wasRoot_)
        return;
    // Still root if the constructor stopped before seteuid succeeded.
    if (::geteuid() != 0)
        (void)::seteuid(0);
    (void)::setegid(egid_);
    (void)::setgroups(groups_.size(), groups_.data());
}
