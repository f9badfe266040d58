#pragma once
// The error numbers a run can raise. They are the program's exit status after
// a report, so their values are fixed.

namespace droptune::error {

// clang-format off
inline constexpr int kBadArgument = 5;       // screen position, colour or pause out of range
inline constexpr int kOverflow = 6;          // rule line number beyond 16 bits
inline constexpr int kOutOfMemory = 7;
inline constexpr int kBadIndex = 9;          // drop-file slot outside 0..52
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kLineTooLong = 15;
inline constexpr int kOutOfPaper = 27;
inline constexpr int kBadHandle = 51;
inline constexpr int kNotOpen = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;      // reading from the console device
inline constexpr int kDeviceIo = 57;
inline constexpr int kFileExists = 58;       // a door's --name stands for another file
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;     // also: drop file without an anchor line
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kWriteProtected = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kMediaError = 72;
inline constexpr int kAcrossDevices = 74;
inline constexpr int kAccessDenied = 75;
inline constexpr int kPathNotFound = 76;
// clang-format on

}  // namespace droptune::error
