// SPDX-License-Identifier: MIT
// What stops a command's writes (see restrictions.h).
#include "restrictions.h"

#include <cerrno>
#include <cstddef>

#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testing {

int failingSync(int)
{
    errno = EIO;
    return -1;
}

bool dropPrivileges()
{
    if (geteuid() != 0)
        return true;
    const gid_t nogroup = 65534;
    const uid_t nobody = 65534;
    return setgroups(0, nullptr) == 0 && setgid(nogroup) == 0 && setuid(nobody) == 0
        && geteuid() == nobody;
}

bool failFileCuts()
{
    // The filter judges calls by number, which only means ftruncate in this
    // program's own system-call table.
#if defined(__x86_64__)
    const __u32 arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    const __u32 arch = AUDIT_ARCH_AARCH64;
#elif defined(__arm__)
    const __u32 arch = AUDIT_ARCH_ARM;
#else
    return false;
#endif
    // A 32-bit program with 64-bit file offsets calls ftruncate64.
#ifdef __NR_ftruncate64
    const __u32 cut64 = __NR_ftruncate64;
#else
    const __u32 cut64 = __NR_ftruncate;
#endif
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_ftruncate, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, cut64, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EIO & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog filter = { sizeof program / sizeof program[0], program };
    // A process that gains no privileges may set a filter without root.
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

} // namespace testing
