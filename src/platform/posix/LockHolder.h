#pragma once
// Who holds the lock of a file, as Linux tells it in /proc/locks: a line per
// lock with its kind, the holder's process id and the file's device and
// inode. Locks that go with an open file (OFD) show no process (-1); a
// process waiting for a lock shows with "->" and holds nothing. Other hosts
// have no such file, and the lookup finds nothing.
#include <cstdint>
#include <functional>
#include <string>

namespace droptune::posix {

// The first holder in `procLocks` of a lock on the file `major`:`minor`
// `inode` other than `ownPid`, as "process PID (NAME)" with the name from
// `nameOf` ("process PID" without one); "" when none is named.
std::string lockHolderIn(const std::string& procLocks, unsigned major, unsigned minor,
                         std::uint64_t inode, long ownPid,
                         const std::function<std::string(long)>& nameOf);

// The holder of the lock of the open file `fd`, from this host's
// /proc/locks and /proc/PID/comm; "" when they do not tell.
std::string lockHolderOf(int fd);

}  // namespace droptune::posix
