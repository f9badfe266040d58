#pragma once
// Reads what a real terminal emulator shows: a command (or a byte string) is
// run in a pane of a private tmux server, and the pane is captured cell by
// cell with its colours, together with the cursor and the exit status.
//
// Every character counts as one column. Cells no output ever reached (past
// the last written cell of a row, also after a clear in some colour) read as
// blank with default colours, since tmux reports nothing for them.
#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace droptune::testing {

// One cell of the pane. Colours: 0..7 for SGR 30-37 / 40-47, 8..15 for SGR
// 90-97 / 100-107, -1 for the default; a 256-colour index above 15 is kept as
// given and a direct RGB colour reads as 256.
struct TerminalCell {
  std::string glyph = " ";  // UTF-8 text of the cell, " " when blank
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool blink = false;

  // The foreground as it shows: default counts as 7, then bold brightens
  // 0..7 to 8..15.
  int shownForeground() const;
  // The background as it shows: default counts as 0.
  int shownBackground() const;
};

class TmuxScreen {
 public:
  // Whether tmux can be run here; tests skip when it cannot.
  static bool available();

  // Runs `shellCommand` with /bin/sh in a fresh private tmux server (its own
  // socket in a temporary directory, killed afterwards) in a pane of
  // `columns` x `rows`, UTF-8 locale, TERM=xterm-256color and the extra
  // `environment`. Waits until the command has ended and the terminal has
  // taken all its output, or until `deadline` (then finished() is false), and
  // captures the pane as the command left it. Throws std::runtime_error when
  // tmux itself fails.
  static TmuxScreen run(const std::string& shellCommand, int columns = 80, int rows = 25,
                        std::chrono::milliseconds deadline = std::chrono::seconds(20),
                        const std::vector<std::pair<std::string, std::string>>& environment = {});

  // Shows `bytes` unchanged on a fresh pane and captures it like run().
  static TmuxScreen show(const std::string& bytes, int columns = 80, int rows = 25);

  // Row and column from 1; throws std::out_of_range outside the pane.
  const TerminalCell& cell(int row, int column) const;
  // The glyphs of row `row` (from 1) joined, trailing blanks included.
  std::string rowText(int row) const;
  // Cursor position, from 1.
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  bool cursorVisible() const { return cursorVisible_; }
  // Whether the command ended before the deadline; only then is the exit
  // status known (-1 otherwise).
  bool finished() const { return finished_; }
  int exitStatus() const { return exitStatus_; }

 private:
  TmuxScreen(int columns, int rows);

  int columns_;
  int rows_;
  std::vector<TerminalCell> cells_;  // row by row
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  bool cursorVisible_ = true;
  bool finished_ = false;
  int exitStatus_ = -1;

  friend class TmuxSession;
};

}  // namespace droptune::testing
