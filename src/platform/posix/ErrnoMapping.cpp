#include "platform/posix/ErrnoMapping.h"

#include <cerrno>

#include "base/ErrorNumber.h"

namespace droptune::posix {

int errorNumberFor(int errnoValue, bool fileItselfMissing) {
  // clang-format off
  switch (errnoValue) {
    case 0: return 0;
    case ENOENT: return fileItselfMissing ? error::kFileNotFound : error::kPathNotFound;
    case ENOTDIR:
    case ELOOP: return error::kPathNotFound;
    case EMFILE:
    case ENFILE: return error::kTooManyFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST: return error::kAccessDenied;
    case EBADF:
    case EINVAL: return error::kBadHandle;
    case ENOMEM: return error::kOutOfMemory;
    case ENXIO:
    case ENODEV: return error::kDeviceUnavailable;
    case EXDEV: return error::kAcrossDevices;
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case EAGAIN: return error::kWriteProtected;
    case EIO: return error::kMediaError;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return error::kDiskFull;
    default: return error::kAccessDenied;
  }
  // clang-format on
}

}  // namespace droptune::posix
