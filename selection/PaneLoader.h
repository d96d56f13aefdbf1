#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "selection/PaneItem.h"

namespace dispatch {
class Dispatcher;
}

namespace selection {

// Loads the details of a pane's items in the background: type names and icons, sizes and
// times, previews. Each kind has its own queue, in the order the items were added; what a
// view is about to draw jumps to the front. Type names and sizes load one item at a time on
// one worker each, which takes a batch of items off its queue and hands them over together;
// previews load on up to `previewWorkers` items at once, one item to a worker. Everything
// here runs on the window thread; the workers write only into their own results, which are
// handed to the items when the finished callback runs. A loader that goes waits for its
// workers to end.
class PaneLoader final {
 public:
  struct PreviewSettings {
    std::int32_t size = 0;         // the preview box is size x size layout pixels
    std::uint32_t background = 0;  // 0x00BBGGRR, the pane's background
    double devicePixelRatio = 1;   // the screen's pixels per layout pixel
  };
  using SettingsSource = std::function<PreviewSettings()>;
  // An item's stage has ended, loaded or not.
  using Observer = std::function<void(PaneItem&, DetailStage)>;
  // At most 4 previews at a time, fewer on a machine with fewer cores.
  static std::size_t DefaultPreviewWorkers();

  PaneLoader(dispatch::Dispatcher* dispatcher, SettingsSource settings,
             std::size_t previewWorkers = DefaultPreviewWorkers());
  ~PaneLoader();
  PaneLoader(const PaneLoader&) = delete;
  PaneLoader& operator=(const PaneLoader&) = delete;

  void SetObserver(Observer observer) { observer_ = std::move(observer); }

  // Queues the items' waiting stages at the end (an item already queued moves there) and
  // starts what may run.
  void Add(std::span<const std::shared_ptr<PaneItem>> items);
  // A view is about to draw these items, in this order: their waiting `stage` goes to the
  // front of its queue, the first item first. Returns nothing: the view draws what is
  // loaded and is told when more arrives.
  void Prioritize(std::span<const std::shared_ptr<PaneItem>> items, DetailStage stage);
  // Stops the item's running stages of `mask` (they end as failed) and takes it out of
  // the queues.
  void Cancel(PaneItem& item, std::uint32_t mask = kAllStages);
  // Loads `stage` of the items again (its settings changed): running ones stop, and all
  // queue up afresh in this order. What they delivered before stays until replaced.
  void Reload(std::span<const std::shared_ptr<PaneItem>> items, DetailStage stage);
  // Stops every running stage and empties the queues: the pane is being refilled or cleared.
  void StopAll();
  // Forgets every item that is not among `items`: the pane no longer holds it.
  void KeepOnly(std::span<const std::shared_ptr<PaneItem>> items);

  std::size_t Running(DetailStage stage) const;
  // The item whose `stage` starts next; null when none waits.
  const PaneItem* Next(DetailStage stage) const;
  std::size_t Queued(DetailStage stage) const;
  std::size_t PreviewWorkers() const { return preview_workers_; }

  struct Batch;

 private:
  static constexpr std::size_t kFirstBatch = 8;
  struct Job;
  struct Queue {
    std::list<std::shared_ptr<PaneItem>> items;
    std::unordered_map<const PaneItem*, std::list<std::shared_ptr<PaneItem>>::iterator> where;
    void Remove(const PaneItem& item);
    void PushBack(std::shared_ptr<PaneItem> item);
    void PushFront(std::shared_ptr<PaneItem> item);
  };

  Queue& QueueOf(DetailStage stage);
  const Queue& QueueOf(DetailStage stage) const;
  std::size_t Limit(DetailStage stage) const;
  void Start(std::uint32_t mask);
  // How many items the stage's next worker takes (types and icons, sizes and times).
  std::size_t& BatchSize(DetailStage stage);
  void StartJob(std::vector<std::shared_ptr<PaneItem>> items, DetailStage stage);
  void Finished(Job* job);
  void Notify(PaneItem& item, DetailStage stage);

  dispatch::Dispatcher* dispatcher_;
  SettingsSource settings_;
  std::size_t preview_workers_;
  Observer observer_;
  Queue queues_[3];
  std::vector<std::unique_ptr<Job>> running_;
  std::size_t batch_sizes_[2] = {kFirstBatch, kFirstBatch};
};

}  // namespace selection
