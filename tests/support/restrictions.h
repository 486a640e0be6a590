// SPDX-License-Identifier: MIT
// What stops a command's writes, for the tests of its failures: a disk that
// fails to sync, and permission bits that root would pass.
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

} // namespace testing

#endif
