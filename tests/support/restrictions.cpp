// SPDX-License-Identifier: MIT
// What stops a command's writes (see restrictions.h).
#include "restrictions.h"

#include <cerrno>
#include <csignal>

#include <grp.h>
#include <sys/resource.h>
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

bool limitFileSize(long bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit { rlim_t(bytes), rlim_t(bytes) };
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

} // namespace testing
