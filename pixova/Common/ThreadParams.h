#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "pixova/Common/DataItem.h"

namespace Pixova {

class IProgressHost;

// The parameters of a thread function and the function itself. The thread that runs the
// function records itself as the owner, so the work can report progress and poll for abort.
class ThreadParams {
 public:
  using Function = std::function<std::int32_t(ThreadParams&)>;

  explicit ThreadParams(Function function) : function_(std::move(function)) {}

  // Appends an item and returns its index; a null item raises ArgumentNullPointerException.
  std::size_t AddParamRef(std::unique_ptr<DataItem> item);
  // The item at `index`; an index outside the list raises ArgumentException.
  DataItem& GetParamRef(std::size_t index);
  std::size_t Count() const { return items_.size(); }

  const Function& GetFunction() const { return function_; }
  IProgressHost* Owner() const { return owner_; }
  void SetOwner(IProgressHost* owner) { owner_ = owner; }

 private:
  Function function_;
  std::vector<std::unique_ptr<DataItem>> items_;
  IProgressHost* owner_ = nullptr;
};

}  // namespace Pixova
