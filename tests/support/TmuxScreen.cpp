#include "support/TmuxScreen.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "support/TempDirectory.h"

extern char** environ;

namespace droptune::testing {

namespace {

// The command announces its end by setting the pane title: tmux parses the
// pane's output in order, so once the title shows, every byte before it has
// reached the cells.
constexpr const char* kDoneTitle = "droptune-tmux-done ";
constexpr int kDirectColour = 256;
constexpr auto kPollInterval = std::chrono::milliseconds(10);

std::string shellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The environment for tmux and, through its server, for the pane: ours with
// a UTF-8 locale and no trace of an enclosing tmux.
std::vector<std::string> toolEnvironment() {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    std::string_view name = text.substr(0, text.find('='));
    if (name == "LC_ALL" || name == "LANG" || name == "TERM" || name == "TMUX" ||
        name == "TMUX_PANE") {
      continue;
    }
    result.emplace_back(text);
  }
  result.insert(result.end(), {"LC_ALL=C.UTF-8", "LANG=C.UTF-8", "TERM=xterm-256color"});
  return result;
}

struct ToolResult {
  int status = -1;
  std::string output;
};

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

std::string readAll(int fd) {
  std::string output;
  char buffer[4096];
  for (;;) {
    ssize_t count = read(fd, buffer, sizeof buffer);
    if (count > 0) {
      output.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      return output;
    }
  }
}

// Runs a program found on PATH and collects its standard output.
ToolResult runTool(std::vector<std::string> arguments) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
  std::vector<std::string> environment = toolEnvironment();
  pid_t child = -1;
  int failed = posix_spawnp(&child, arguments[0].c_str(), &actions, nullptr,
                            pointers(arguments).data(), pointers(environment).data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  ToolResult result;
  if (failed == 0) result.output = readAll(pipeEnds[0]);
  close(pipeEnds[0]);
  int status = 0;
  if (failed == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  }
  return result;
}

// Applies a plain colour parameter (30-37, 39, 40-47, 49, 90-97, 100-107);
// false when `p` is none of them.
bool applyPlainColour(int p, TerminalCell& pen) {
  if (p >= 30 && p <= 37)
    pen.foreground = p - 30;
  else if (p == 39)
    pen.foreground = -1;
  else if (p >= 40 && p <= 47)
    pen.background = p - 40;
  else if (p == 49)
    pen.background = -1;
  else if (p >= 90 && p <= 97)
    pen.foreground = p - 90 + 8;
  else if (p >= 100 && p <= 107)
    pen.background = p - 100 + 8;
  else
    return false;
  return true;
}

// Takes "38;5;n", "38;2;r;g;b" and the same for 48 at `i`; returns the index
// of the last parameter used.
std::size_t applyExtendedColour(const std::vector<int>& parameters, std::size_t i,
                                TerminalCell& pen) {
  int& colour = parameters[i] == 38 ? pen.foreground : pen.background;
  if (i + 2 < parameters.size() && parameters[i + 1] == 5) {
    colour = parameters[i + 2];
    return i + 2;
  }
  if (i + 4 < parameters.size() && parameters[i + 1] == 2) {
    colour = kDirectColour;
    return i + 4;
  }
  return i;
}

// Applies one SGR sequence's parameters, left to right, to the pen.
void applySgr(const std::vector<int>& parameters, TerminalCell& pen) {
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    int p = parameters[i];
    if (applyPlainColour(p, pen)) continue;
    if (p == 0) pen = TerminalCell();
    if (p == 1) pen.bold = true;
    if (p == 22) pen.bold = false;
    if (p == 5) pen.blink = true;
    if (p == 25) pen.blink = false;
    if (p == 38 || p == 48) i = applyExtendedColour(parameters, i, pen);
  }
}

std::vector<int> sgrParameters(std::string_view text) {
  std::vector<int> parameters(1, 0);
  for (char c : text) {
    if (c == ';' || c == ':') {
      parameters.push_back(0);
    } else if (c >= '0' && c <= '9') {
      parameters.back() = parameters.back() * 10 + (c - '0');
    }
  }
  return parameters;
}

// Skips an escape sequence starting at `at` (the ESC), applying it when it is
// an SGR; returns the index after it.
std::size_t takeEscape(const std::string& line, std::size_t at, TerminalCell& pen) {
  if (at + 1 < line.size() && line[at + 1] == '[') {
    std::size_t end = at + 2;
    while (end < line.size() && (line[end] < 0x40 || line[end] > 0x7E)) ++end;
    if (end < line.size() && line[end] == 'm') {
      applySgr(sgrParameters(std::string_view(line).substr(at + 2, end - at - 2)), pen);
    }
    return end + 1;
  }
  if (at + 1 < line.size() && line[at + 1] == ']') {
    std::size_t end = line.find('\a', at);
    std::size_t st = line.find("\x1b\\", at + 1);
    if (st != std::string::npos && (end == std::string::npos || st < end)) return st + 2;
    return end == std::string::npos ? line.size() : end + 1;
  }
  return at + 2;
}

std::size_t utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The cells of one captured row; the pen carries over from row to row, as
// tmux only sends the changes.
std::vector<TerminalCell> parseRow(const std::string& line, TerminalCell& pen) {
  std::vector<TerminalCell> cells;
  std::size_t at = 0;
  while (at < line.size()) {
    if (line[at] == '\x1b') {
      at = takeEscape(line, at, pen);
      continue;
    }
    std::size_t length = utf8Length(static_cast<unsigned char>(line[at]));
    TerminalCell cell = pen;
    cell.glyph = line.substr(at, length);
    cells.push_back(cell);
    at += length;
  }
  return cells;
}

}  // namespace

int TerminalCell::shownForeground() const {
  int colour = foreground < 0 ? 7 : foreground;
  return bold && colour < 8 ? colour + 8 : colour;
}

int TerminalCell::shownBackground() const { return background < 0 ? 0 : background; }

// One private tmux server for one capture; the server dies with it.
class TmuxSession {
 public:
  TmuxSession(int columns, int rows) : columns_(columns), rows_(rows) {
    directory_.write("tmux.conf",
                     "set -g status off\n"
                     "set -g default-terminal xterm-256color\n");
  }
  ~TmuxSession() {
    if (started_) tmux({"kill-server"});
  }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  void start(const std::string& shellCommand,
             const std::vector<std::pair<std::string, std::string>>& environment) {
    std::string script;
    for (const auto& [name, value] : environment) {
      script += "export " + name + "=" + shellQuote(value) + "\n";
    }
    script += "(\n" + shellCommand + "\n)\n";
    script += "printf '\\033]2;%s\\033\\\\' \"" + std::string(kDoneTitle) + "$?\"\n";
    script += "exec sleep 600\n";
    directory_.write("run.sh", script);
    ToolResult started =
        tmux({"new-session", "-d", "-s", "t", "-x", std::to_string(columns_), "-y",
              std::to_string(rows_), "exec /bin/sh " + shellQuote(directory_.file("run.sh"))});
    if (started.status != 0) throw std::runtime_error("tmux new-session failed");
    started_ = true;
  }

  // Polls the pane title until the command's end shows or the deadline passes.
  void waitForEnd(std::chrono::milliseconds deadline, TmuxScreen& screen) {
    auto until = std::chrono::steady_clock::now() + deadline;
    for (;;) {
      std::string title = query("#{pane_title}");
      if (title.rfind(kDoneTitle, 0) == 0) {
        screen.finished_ = true;
        screen.exitStatus_ = std::atoi(title.c_str() + std::strlen(kDoneTitle));
        return;
      }
      if (std::chrono::steady_clock::now() >= until) return;
      std::this_thread::sleep_for(kPollInterval);
    }
  }

  void capture(TmuxScreen& screen) {
    ToolResult pane = tmux({"capture-pane", "-p", "-e", "-N", "-t", "t"});
    if (pane.status != 0) throw std::runtime_error("tmux capture-pane failed");
    TerminalCell pen;
    std::size_t start = 0;
    for (int row = 0; row < rows_ && start < pane.output.size(); ++row) {
      std::size_t end = pane.output.find('\n', start);
      if (end == std::string::npos) end = pane.output.size();
      std::vector<TerminalCell> cells = parseRow(pane.output.substr(start, end - start), pen);
      for (int column = 0; column < columns_ && column < static_cast<int>(cells.size()); ++column) {
        screen.cells_[static_cast<std::size_t>(row * columns_ + column)] = cells[column];
      }
      start = end + 1;
    }
    captureCursor(screen);
  }

 private:
  void captureCursor(TmuxScreen& screen) {
    std::string cursor = query("#{cursor_x} #{cursor_y} #{cursor_flag}");
    int x = 0;
    int y = 0;
    int flag = 1;
    if (std::sscanf(cursor.c_str(), "%d %d %d", &x, &y, &flag) != 3) {
      throw std::runtime_error("tmux cursor query failed: " + cursor);
    }
    screen.cursorColumn_ = x + 1;
    screen.cursorRow_ = y + 1;
    screen.cursorVisible_ = flag != 0;
  }

  std::string query(const std::string& format) {
    std::string answer = tmux({"display-message", "-p", "-t", "t", format}).output;
    while (!answer.empty() && answer.back() == '\n') answer.pop_back();
    return answer;
  }

  ToolResult tmux(std::vector<std::string> arguments) {
    std::vector<std::string> full = {
        "tmux", "-u", "-S", directory_.file("s"), "-f", directory_.file("tmux.conf")};
    full.insert(full.end(), arguments.begin(), arguments.end());
    return runTool(full);
  }

  TempDirectory directory_;
  int columns_;
  int rows_;
  bool started_ = false;
};

TmuxScreen::TmuxScreen(int columns, int rows)
    : columns_(columns), rows_(rows), cells_(static_cast<std::size_t>(columns * rows)) {}

bool TmuxScreen::available() { return runTool({"tmux", "-V"}).status == 0; }

TmuxScreen TmuxScreen::run(const std::string& shellCommand, int columns, int rows,
                           std::chrono::milliseconds deadline,
                           const std::vector<std::pair<std::string, std::string>>& environment) {
  TmuxScreen screen(columns, rows);
  TmuxSession session(columns, rows);
  session.start(shellCommand, environment);
  session.waitForEnd(deadline, screen);
  session.capture(screen);
  return screen;
}

TmuxScreen TmuxScreen::show(const std::string& bytes, int columns, int rows) {
  TempDirectory directory;
  directory.write("bytes", bytes);
  return run("cat " + shellQuote(directory.file("bytes")), columns, rows);
}

const TerminalCell& TmuxScreen::cell(int row, int column) const {
  if (row < 1 || row > rows_ || column < 1 || column > columns_) {
    throw std::out_of_range("cell outside the pane");
  }
  return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
}

std::string TmuxScreen::rowText(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) text += cell(row, column).glyph;
  return text;
}

}  // namespace droptune::testing
