#include "conversion/RunSequence.h"

#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "base/ErrorNumber.h"
#include "base/PlainText.h"
#include "console/ProgressRow.h"
#include "console/StartupBanner.h"
#include "console/TextScreen.h"
#include "conversion/DropFileArgument.h"
#include "conversion/DropFileTable.h"
#include "conversion/FailureCause.h"
#include "conversion/LineAdjustments.h"
#include "conversion/RuleFile.h"
#include "conversion/RunObserver.h"
#include "conversion/TailAnswer.h"
#include "platform/ByteSink.h"
#include "platform/FileSystem.h"
#include "textfile/FileLock.h"
#include "textfile/PathLookup.h"
#include "textfile/TextLineReader.h"
#include "textfile/TextLineWriter.h"

namespace droptune {
namespace {

// A report line on standard error, through the one filter for a terminal
// or a log.
std::string plainLine(std::string_view text) { return plainText(text) + "\n"; }

// A file another program writes while it is read, without the lock, is read
// again, a few times at most.
constexpr int kReadTries = 3;

}  // namespace

RunSequence::RunSequence(FileSystem& files, Interrupts& interrupts, ByteSink& console,
                         ByteSink& errors, TextScreen& screen, Line ruleFile)
    : files_(files),
      interrupts_(interrupts),
      console_(console),
      errors_(errors),
      screen_(screen),
      ruleFile_(std::move(ruleFile)) {}

int RunSequence::run(const std::string& commandTail) { return run(CommandTail{commandTail}); }

int RunSequence::runCommand(const CommandTail& commandTail) {
  // Asked for its usage or version, droptune leaves the screen alone.
  if (const auto answer = tailAnswer(commandTail)) {
    console_.write(*answer);
    if (observer_ != nullptr) observer_->tailAnswered();
    return 0;
  }
  return run(commandTail);
}

int RunSequence::run(const CommandTail& commandTail) {
  unlocked_ = false;
  try {
    return runSteps(commandTail);
  } catch (const RunError& failure) {
    return reportRunError(failure);
  } catch (const std::bad_alloc&) {
    return reportRunError(RunError(error::kOutOfStringSpace, ErrorPlace::kRunOutOfMemory));
  } catch (const std::length_error&) {
    return reportRunError(RunError(error::kOutOfStringSpace, ErrorPlace::kRunOutOfMemory));
  }
}

int RunSequence::runSteps(const CommandTail& commandTail) {
  screen_.takeOver();
  ProgressRow progress(screen_);
  progress.clearScreen();
  screen_.flush();  // standard output may be the same terminal
  StartupBanner::show(console_);
  progress.begin();

  if (!commandTail.representable) {
    throw RunError(error::kBadFileName, ErrorPlace::kRunTailNotCp437);
  }
  const DropFileArgument argument = DropFileArgument::of(commandTail.text);
  // One lookup for the check and the run: a name the check found as spelled
  // is not looked up again.
  PathLookup lookup(files_);
  if (!lookup.findPlainFile(argument.path)) {
    if (observer_ != nullptr) observer_->dropFileMissing(argument);
    return reportMissing(argument.missingPieces(), progress);
  }
  convert(argument.path, lookup, progress);
  progress.done();
  endScreen();
  return 0;
}

// Every reader and writer lives for one step, so besides the drop file the
// lock holds at most one file is open.
void RunSequence::convert(const Line& path, PathLookup& lookup, Progress& progress) {
  // Found once and held from the first read to the last write: runs at
  // once must not mix, and only the file read may be written.
  FileLock lock(files_, screen_.clock());
  Line found;
  concerning(path, [&] {
    TextLineReader::refuseName(path);
    found = lookup.resolve(path);
    lock.acquire(found, ErrorPlace::kReaderOpenDropFile);
  });
  unlocked_ = !lock.locked();
  if (observer_ != nullptr) observer_->dropFileHeld(lock.held());
  if (unlocked_ && observer_ != nullptr) observer_->dropFileUnlocked(found);
  DropFileTable table(kept_);
  DropFileTable::LoadReport loaded;
  concerning(path, [&] {
    TextLineReader reader(files_);
    reader.open(lock.held());
    for (int tries = 1;; ++tries) {
      try {
        if (tries > 1) table = DropFileTable(kept_);
        try {
          loaded = table.load(reader, progress);
        } catch (const RunError&) {
          reader.requireUnchanged();  // a mix of two versions fails for that
          throw;
        }
        reader.requireUnchanged();
        break;
      } catch (const RunError& failure) {
        if (failure.place() != ErrorPlace::kReaderChanged || tries == kReadTries) {
          if (observer_ != nullptr) observer_->dropFileNotLoaded(found, reader.format());
          throw;
        }
      }
      reader.rewind();
    }
    reader.close();
  });
  if (observer_ != nullptr) {
    observer_->dropFileLoaded(found, loaded, table);
    observer_->rulesStarting(ruleFile_);
  }
  concerning(ruleFile_, [&] {
    table.remember();  // the table as read, for a rule file read again
    for (int tries = 1;; ++tries) {
      try {
        RuleFile(files_, ruleFile_).applyTo(table, progress, observer_);
        table.forget();
        return;
      } catch (const RunError& failure) {
        if (failure.place() != ErrorPlace::kReaderChanged || tries == kReadTries) throw;
      }
      table.rollBack();
    }
  });
  adjust(found, lock.held(), table);
  if (dryRun_) {
    concerning(path, [&] { TextLineWriter::checkWritable(files_, interrupts_, lock.held()); });
    if (observer_ != nullptr) observer_->writeChecked(table, loaded);
    return;
  }
  concerning(path, [&] {
    // The drop file keeps its old content until the new one is complete.
    TextLineWriter writer(files_, interrupts_, lock.held());
    // Doors on Unix read LF line ends; a CR would stay on every field.
    writer.setFormat(options_.formatFor(loaded.format));
    table.save(writer, progress);
    writer.close();
  });
  if (observer_ != nullptr) observer_->dropFileWritten(table, loaded);
}

// The companions' options, after the rules; a --set reads the lines the
// BBS wrote, which the table no longer holds where it realigned them. They
// are read from the file locked: the name may stand for another one by now.
void RunSequence::adjust(const Line& found, const HeldFile& held, DropFileTable& table) {
  if (options_.caps.empty() && options_.settings.empty()) return;
  FieldSources sources;
  sources.directory = directoryOf(found);
  sources.environment = context_.environment;
  if (!options_.settings.empty()) {
    concerning(found, [&] {
      TextLineReader reader(files_);
      reader.open(held);
      while (!reader.atEnd() && sources.written.size() < DropFileTable::kLastLine) {
        sources.written.push_back(reader.readLine());
      }
      reader.close();
    });
  }
  for (const Adjustment& step : LineAdjustments(options_, sources).applyTo(table)) {
    if (observer_ != nullptr) observer_->lineAdjusted(step);
  }
}

// With its separator, and made absolute: a door started elsewhere must
// find it.
std::string RunSequence::directoryOf(const Line& found) const {
  std::size_t end = found.size();
  while (end > 0 && !files_.endsDirectory(found[end - 1])) --end;
  const std::string directory = found.substr(0, end);
  const bool absolute = !directory.empty() && (files_.endsDirectory(directory[0]) ||
                                               directory.find(':') != std::string::npos);
  if (absolute || context_.currentDirectory.empty()) return directory;
  std::string current = context_.currentDirectory;
  if (!files_.endsDirectory(current.back())) current += context_.separator;
  return directory.rfind("./", 0) == 0 ? current + directory.substr(2) : current + directory;
}

int RunSequence::reportMissing(const std::vector<Line>& pieces, ProgressRow& progress) {
  progress.message(pieces);
  endScreen();
  if (!screen_.attached()) {
    std::string text;
    for (const Line& piece : pieces) text += piece;
    errors_.write(plainLine(files_.reportText(text)));
  }
  return error::kFileNotFound;
}

int RunSequence::reportRunError(const RunError& failure) {
  if (observer_ != nullptr) observer_->runStopped(failure);
  const std::string items[] = {"Error", " " + std::to_string(failure.number()), " at pgm-ctr:",
                               " " + std::to_string(static_cast<int>(failure.place()))};
  screen_.setColors(7, 0);
  screen_.newLine();
  for (const std::string& item : items) screen_.putText(item, true);
  endScreen();
  if (!screen_.attached()) errors_.write(plainLine(items[0] + items[1] + items[2] + items[3]));
  // The number and place mean little to a sysop or in a log, so the cause
  // follows, on a terminal below the released screen.
  std::string cause = "droptune: " + failureCause(failure);
  // Nothing kept another program out meanwhile: the sysop should know.
  if (unlocked_) cause += " (the drop file was not locked: its file system keeps no locks)";
  errors_.write(plainLine(files_.reportText(cause)));
  return failure.number();
}

// The shell's prompt, or the cause line, must not start inside the report.
void RunSequence::endScreen() {
  screen_.endLine();
  screen_.release();
}

}  // namespace droptune
