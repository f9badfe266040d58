#include "conversion/RunSequence.h"

#include <new>
#include <stdexcept>
#include <string>

#include "base/ErrorNumber.h"
#include "console/ProgressRow.h"
#include "console/StartupBanner.h"
#include "console/TextScreen.h"
#include "conversion/DropFileTable.h"
#include "conversion/RuleFile.h"
#include "platform/ByteSink.h"
#include "textfile/PathLookup.h"
#include "textfile/TextLineReader.h"
#include "textfile/TextLineWriter.h"

namespace droptune {
namespace {

constexpr char kDefaultDropFile[] = "DOOR.SYS";

// A report line on standard error shows control bytes as "?": a typed path
// must not be able to send escape sequences to whatever shows the log.
std::string plainLine(std::string text) {
  for (char& c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return text + "\n";
}

Line withoutLeadingBlanks(const std::string& tail) {
  const auto first = tail.find_first_not_of(' ');
  return first == std::string::npos ? Line() : tail.substr(first);
}

}  // namespace

RunSequence::RunSequence(FileSystem& files, Interrupts& interrupts, ByteSink& console,
                         ByteSink& errors, TextScreen& screen)
    : files_(files),
      interrupts_(interrupts),
      console_(console),
      errors_(errors),
      screen_(screen) {}

int RunSequence::run(const std::string& commandTail) {
  try {
    return runSteps(commandTail);
  } catch (const RunError& failure) {
    return reportRunError(failure.number(), failure.place());
  } catch (const std::bad_alloc&) {
    return reportRunError(error::kOutOfStringSpace, ErrorPlace::kRunOutOfMemory);
  } catch (const std::length_error&) {
    return reportRunError(error::kOutOfStringSpace, ErrorPlace::kRunOutOfMemory);
  }
}

int RunSequence::runSteps(const std::string& commandTail) {
  screen_.takeOver();
  ProgressRow progress(screen_);
  progress.clearScreen();
  StartupBanner::show(files_, console_);
  progress.begin();

  const Line argument = withoutLeadingBlanks(commandTail);
  const Line path = argument.empty() ? Line(kDefaultDropFile) : argument;
  if (!PathLookup(files_).findPlainFile(path)) {
    if (argument.empty()) {
      return reportMissing({"Can't find DOOR.SYS in this Directory... Terminating.."}, progress);
    }
    return reportMissing({"Can't find DOOR.SYS in ", argument, "... Terminating.."}, progress);
  }
  convert(path, progress);
  progress.done();
  screen_.release();
  return 0;
}

// Every reader and writer lives for one step, so at most one file is open.
void RunSequence::convert(const Line& path, Progress& progress) {
  DropFileTable table;
  Line found;
  {
    TextLineReader reader(files_);
    reader.open(path, ErrorPlace::kReaderOpenDropFile);
    found = reader.path();
    table.load(reader, progress);
    reader.close();
  }
  RuleFile(files_).applyTo(table, progress);
  // The drop file keeps its old content until the new one is complete.
  // Mended: it is written where it was found. Looked up a second time, a
  // failing directory listing left the name as typed, and a file of that
  // spelling was created beside the drop file, which stayed as it was.
  TextLineWriter writer(files_, console_);
  writer.replace(found, interrupts_);
  table.save(writer, progress);
  writer.close();
}

int RunSequence::reportMissing(const std::vector<Line>& pieces, ProgressRow& progress) {
  progress.message(pieces);
  screen_.release();
  if (!screen_.attached()) {
    std::string text;
    for (const Line& piece : pieces) text += piece;
    errors_.write(plainLine(text));
  }
  return kMissingDropFileStatus;
}

int RunSequence::reportRunError(int number, ErrorPlace place) {
  const std::string items[] = {"Error", " " + std::to_string(number), " at pgm-ctr:",
                               " " + std::to_string(static_cast<int>(place))};
  screen_.setColors(7, 0);
  screen_.newLine();
  for (const std::string& item : items) screen_.putText(item, true);
  screen_.release();
  if (!screen_.attached()) {
    errors_.write(plainLine(items[0] + items[1] + items[2] + items[3]));
  }
  return number;
}

}  // namespace droptune
