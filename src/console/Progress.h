#pragma once
// What the conversion shows of its work: one mark per step on the progress
// row, and the pause after it.
namespace droptune {

class Progress {
 public:
  static constexpr char kBlock = static_cast<char>(0xB1);
  static constexpr int kColumnLimit = 80;

  virtual ~Progress() = default;

  // One character at the cursor: the progress block, "C" or "c".
  virtual void mark(char character) = 0;
  // The run's 0.02-second pause.
  virtual void pause() = 0;
  // The cursor column, 1..80.
  virtual int column() const = 0;
};

}  // namespace droptune
