#pragma once
// Every place that can raise an error has a fixed number of its own; the
// report shows it as "at pgm-ctr: N". Numbers never change once given out:
// add new places at the end of their group.

namespace droptune {

enum class ErrorPlace : int {
  // Text line reader
  kReaderOpenName = 10,
  kReaderOpenConsole = 11,
  kReaderOpen = 12,
  kReaderFirstBlock = 13,
  kReaderNextBlock = 14,
  kReaderPastEnd = 15,
  kReaderLineTooLong = 16,
  kReaderNotOpen = 17,
  kReaderOutOfMemory = 18,
  kReaderOpenDropFile = 19,
  kReaderAtEndBlock = 20,
  kReaderAtEndNotOpen = 21,
  kReaderLineEndBlock = 22,
  kReaderChanged = 23,
  kReaderStatus = 24,

  // Text line writer and the safe replacement of a file
  kWriterNotOpen = 36,
  kReplaceCheckWritable = 40,
  kReplaceStat = 41,
  kReplaceCreateTemp = 42,
  kReplaceFlush = 43,
  kReplaceSetMode = 44,
  kReplaceClose = 45,
  kReplaceRename = 46,
  kReplaceKeepOriginal = 47,
  kReplaceInPlaceCut = 48,
  kReplaceResolveLink = 49,
  kReplaceReadOnly = 50,
  kReplaceInPlaceOpen = 51,
  kReplaceKeepOriginalRead = 52,
  kReplaceCreateVanished = 54,
  kWriterReplaceName = 56,
  kReplaceWrite = 57,
  kReplaceShortWrite = 58,

  // Drop-file table
  kTableLine = 60,
  kTableSetLine = 61,
  kTableNoAnchor = 62,

  // Rule file
  kRuleSlotIndex = 70,

  // Text screen
  kScreenMoveTo = 80,
  kScreenForeground = 81,
  kScreenBackground = 82,
  kScreenBorder = 83,
  kScreenPause = 84,

  // Run sequence
  kRunOutOfMemory = 90,
  kRunTailNotCp437 = 91,

  // The safe replacement of a file, continued
  kReplaceName = 100,
  kReplaceFlushDirectory = 101,
  kReplaceCopyAccess = 102,
  kReplaceSizeLimit = 103,
  kReplaceReserve = 104,
  kReplaceNameChanged = 105,

  // The lock of the drop file
  kLockWait = 110,  // held elsewhere for the whole wait
  kLockStatus = 111,
  kLockTry = 112,

  // The name a door opens the drop file by
  kDoorName = 120,
  kDoorNameCopy = 121,
};

}  // namespace droptune
