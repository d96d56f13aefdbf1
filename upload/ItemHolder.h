#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "upload/FileRecord.h"

namespace upload {

// One file of a list: its record, what the visitor made of it (angle, description, check
// mark) and its upload weight. Preparing what an upload of it sends is ItemPreparer's.
class ItemHolder : public std::enable_shared_from_this<ItemHolder> {
 public:
  explicit ItemHolder(std::filesystem::path path, bool isFolder = false);
  virtual ~ItemHolder() = default;
  ItemHolder(const ItemHolder&) = delete;
  ItemHolder& operator=(const ItemHolder&) = delete;

  FileRecord& Record() { return record_; }
  const FileRecord& Record() const { return record_; }
  // An item is known by its file.
  const std::filesystem::path& GetPath() const { return record_.GetPath(); }
  const shell::Pidl& GetPidl() const { return record_.GetPidl(); }
  const std::u16string& GetFileName() const { return record_.GetFileName(); }
  bool IsFolder() const { return record_.IsFolder(); }

  std::int32_t GetAngle() const { return angle_; }
  void SetAngle(std::int32_t angle) { angle_ = angle; }
  const std::u16string& GetDescription() const { return description_; }
  void SetDescription(std::u16string description) { description_ = std::move(description); }
  const std::u16string& GetGuid() const { return guid_; }
  bool IsChecked() const { return checked_; }
  void SetChecked(bool checked) { checked_ = checked; }
  double GetWeight() const { return weight_; }
  void SetWeight(double weight) { weight_ = weight; }

 private:
  FileRecord record_;
  // The check box of a check-box pane, which starts clear and changes only by the visitor's
  // acts; an item of any other pane is chosen by being there, whatever this says.
  bool checked_ = false;
  std::int32_t angle_ = 0;
  std::u16string description_;
  std::u16string guid_;
  double weight_ = 0;
};

}  // namespace upload
