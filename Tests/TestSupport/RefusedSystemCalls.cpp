#include "TestSupport/RefusedSystemCalls.h"

#include "TestSupport/ChildProcess.h"

#include <cstddef>
#include <cstdint>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace RefusedSystemCalls {

namespace {

#if defined(__x86_64__)
constexpr std::uint32_t filteredArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t filteredArchitecture = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t filteredArchitecture = 0;
#endif

sock_filter statement(std::uint16_t code, std::uint32_t k)
{
    return sock_filter{code, 0, 0, k};
}

sock_filter jumpUnlessEqual(std::uint32_t value, std::uint8_t skip)
{
    return sock_filter{std::uint16_t(BPF_JMP | BPF_JEQ | BPF_K), 0, skip, value};
}

// Allows every call but the refused ones; the ioctl request is the low half of the second
// argument on the little-endian machines filtered here.
std::vector<sock_filter> program(const Refusal& refusal)
{
    const std::uint32_t refuse = SECCOMP_RET_ERRNO | (std::uint32_t(refusal.error) & SECCOMP_RET_DATA);
    std::vector<sock_filter> code{
        statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        sock_filter{std::uint16_t(BPF_JMP | BPF_JEQ | BPF_K), 1, 0, filteredArchitecture},
        statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    for (const long call : refusal.calls) {
        code.push_back(jumpUnlessEqual(std::uint32_t(call), 1));
        code.push_back(statement(BPF_RET | BPF_K, refuse));
    }
    if (!refusal.ioctlRequests.empty()) {
        code.push_back(jumpUnlessEqual(SYS_ioctl, std::uint8_t(1 + 2 * refusal.ioctlRequests.size())));
        code.push_back(statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])));
        for (const unsigned long request : refusal.ioctlRequests) {
            code.push_back(jumpUnlessEqual(std::uint32_t(request), 1));
            code.push_back(statement(BPF_RET | BPF_K, refuse));
        }
    }
    code.push_back(statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    return code;
}

} // namespace

bool install(const Refusal& refusal)
{
    if (filteredArchitecture == 0 || refusal.ioctlRequests.size() > 100)
        return false;
    std::vector<sock_filter> code = program(refusal);
    const sock_fprog filter{static_cast<unsigned short>(code.size()), code.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
}

std::optional<std::string> run(const Refusal& refusal, const std::function<std::string()>& body)
{
    return ChildProcess::run([&refusal] { return install(refusal); }, body);
}

} // namespace RefusedSystemCalls
