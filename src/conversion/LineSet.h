#pragma once
// A set of drop-file line numbers, 1 to 52, such as the lines a companion
// command is told to keep as the BBS wrote them ("--keep 23,33,34,36").
#include <bitset>
#include <string>
#include <string_view>

namespace droptune {

class LineSet {
 public:
  static constexpr int kFirstLine = 1;
  static constexpr int kLastLine = 52;

  // Reads a comma list of line numbers and ranges ("23,33-36"); "" when it
  // was read, else what is wrong with it, in words (the set is then empty).
  std::string parse(std::string_view text);

  void add(int line);
  void add(const LineSet& other) { lines_ |= other.lines_; }
  // False for a number outside 1..52.
  bool contains(int line) const;
  bool empty() const { return lines_.none(); }
  // The lines in order, as a comma list with ranges of three or more
  // ("23,33-36"); "" for none.
  std::string text() const;

 private:
  std::bitset<kLastLine + 1> lines_;
};

}  // namespace droptune
