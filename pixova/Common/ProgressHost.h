#pragma once

#include <cstdint>
#include <mutex>

namespace Pixova {

// What long work reports to: a progress counter over a raw range, optionally mapped onto
// a user range, and an abort flag that the work polls.
class IProgressHost {
 public:
  virtual ~IProgressHost() = default;

  virtual bool CheckAbort() = 0;
  virtual std::int32_t GetProgressMinValue() = 0;
  virtual void SetProgressMinValue(std::int32_t value) = 0;
  virtual std::int32_t GetProgressMaxValue() = 0;
  virtual void SetProgressMaxValue(std::int32_t value) = 0;
  virtual void Initialize() = 0;
  virtual void Increment(std::int32_t delta) = 0;
  virtual std::int32_t GetProgressCurValue() = 0;
  virtual std::int32_t GetUserProgressMinValue() = 0;
  virtual void SetUserProgressMinValue(std::int32_t value) = 0;
  virtual std::int32_t GetUserProgressMaxValue() = 0;
  virtual void SetUserProgressMaxValue(std::int32_t value) = 0;
  virtual bool GetProgressUserMode() = 0;
  virtual void SetProgressUserMode(bool on) = 0;

  // Asks the work to stop (or withdraws the request).
  virtual void SetAbort(bool abort) = 0;
};

class ProgressHost : public IProgressHost {
 public:
  bool CheckAbort() override;
  std::int32_t GetProgressMinValue() override;
  void SetProgressMinValue(std::int32_t value) override;
  std::int32_t GetProgressMaxValue() override;
  void SetProgressMaxValue(std::int32_t value) override;
  void Initialize() override;
  void Increment(std::int32_t delta) override;
  std::int32_t GetProgressCurValue() override;
  std::int32_t GetUserProgressMinValue() override;
  void SetUserProgressMinValue(std::int32_t value) override;
  std::int32_t GetUserProgressMaxValue() override;
  void SetUserProgressMaxValue(std::int32_t value) override;
  bool GetProgressUserMode() override;
  void SetProgressUserMode(bool on) override;
  void SetAbort(bool abort) override;

  // Returns whether the reported value changed since the last call, and clears the flag.
  bool TakeProgressChanged();

 private:
  void InitializeLocked();

  std::mutex mutex_;
  std::int32_t minimum_ = 0;
  std::int32_t maximum_ = 0;
  std::int32_t current_ = 0;
  double scale_ = 1.0;
  bool abort_ = false;
  std::int32_t user_minimum_ = 0;
  std::int32_t user_maximum_ = 100;
  bool user_mode_ = false;
  bool progress_changed_ = false;
};

}  // namespace Pixova
