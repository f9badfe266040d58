#pragma once
// The start-up banner as a terminal must show it, for comparing a captured
// pane with it cell by cell.
#include <string>

#include "support/TmuxScreen.h"

namespace droptune::testing {

class BannerPicture {
 public:
  // The stream the console must receive, as the golden file under tests/
  // keeps it.
  static std::string stream();

  static constexpr int kFirstRow = 2;
  static constexpr int kLastRow = 18;

  // Columns 1 to 79 of `row` (kFirstRow..kLastRow) in the picture's symbols:
  //   ~ blue field      = panel          [ left edge      ] right edge
  //   | side shadow     ^ bottom shadow  @ address text   anything else: text
  static std::string expectedRow(int row);

  // The same row as `screen` shows it: the expected symbol where the cell
  // matches (glyph, colours as shown, no blink), "?" where it does not, so a
  // failing comparison points at the columns.
  static std::string seenRow(const TmuxScreen& screen, int row);
};

}  // namespace droptune::testing
