#pragma once
// A display that is attached and drops every batch, so a benchmark of the
// screen model pays for the model alone.
#include <vector>

#include "platform/Display.h"

namespace droptune::bench {

class NullDisplay : public Display {
 public:
  // Always attached.
  bool attached() const override;
  // 25 rows by 80 columns, cursor at 1,1.
  DisplayStart takeOver() override;
  // Counts the batch and keeps nothing of it.
  void apply(const std::vector<DisplayChange>& changes) override;
  void release(int row, int column) override;

  // Batches applied since construction.
  long batches() const { return batches_; }

 private:
  long batches_ = 0;
};

}  // namespace droptune::bench
