// SPDX-License-Identifier: MIT
// What stops a command's writes, for the tests of its failures: a disk that
// fails to sync or to cut a file, and permission bits that root would pass.
#ifndef MORVANE_TESTS_SUPPORT_RESTRICTIONS_H
#define MORVANE_TESTS_SUPPORT_RESTRICTIONS_H

namespace testing {

// A stand-in for fdatasync (through syncFileData) on a disk that cannot
// sync: fails with EIO.
int failingSync(int fd);

// Gives up root, whose writes no permission bits stop, for the rest of the
// process (a child's); a test run by an ordinary user is limited by them
// already. Whether the process now runs unprivileged.
bool dropPrivileges();

// Makes every call that cuts a file to a length (ftruncate) fail with EIO in
// the calling thread from now on, as the kernel answers it there (a seccomp
// filter): for a child. False where filters cannot be set, as under
// qemu-user, which keeps the system calls to itself.
bool failFileCuts();

} // namespace testing

#endif
