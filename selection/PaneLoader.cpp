#include "selection/PaneLoader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <unordered_set>

#include "pixova/Common/Thread.h"
#include "pixova/ErrorHandling/Raise.h"
#include "platform/shell/ShellIcon.h"
#include "thumbnails/Thumbnailer.h"

namespace selection {

namespace {

constexpr std::size_t kMostPreviewWorkers = 4;
// How long a loader that goes waits for its stopped workers to end.
constexpr std::chrono::seconds kLongestWorkerEnd{5};

// Exit codes of the stage workers.
constexpr std::int32_t kLoaded = 0;
constexpr std::int32_t kWorkFailed = 8;
constexpr std::int32_t kAbortedBeforeWork = -6;

// How long a worker loads types or sizes before it hands what it has to the window thread:
// an item a view asks for meanwhile waits no longer than this for its turn.
constexpr std::chrono::milliseconds kBatchTime{20};
// Types and sizes are loaded a few items at a time at first (kFirstBatch), so that the first
// ones show soon, then in ever larger batches, so that the hand-overs, each a tick of the
// window thread's timer apart, do not hold a folder of thousands up. A worker still loads
// one item after the other.
constexpr std::size_t kLargestBatch = 1024;

// What a worker found for one item; the item takes it on the window thread.
struct StageResult {
  bool loaded = false;
  std::filesystem::path iconFile;
  std::shared_ptr<Preview> preview;
};

using ItemRef = std::shared_ptr<PaneItem>;

}  // namespace

// The items one worker loads, in their order, and what it found. The worker stops early when
// asked to or when its time is up; `done` says how far it came.
struct PaneLoader::Batch {
  explicit Batch(std::vector<ItemRef> loaded) : items(std::move(loaded)), results(items.size()) {}
  std::vector<ItemRef> items;
  std::vector<StageResult> results;
  std::size_t done = 0;
};

namespace {

std::int32_t Work(const std::function<void()>& body) {
  return Pixova::CatchAll(body) ? kLoaded : kWorkFailed;
}

// Loads the batch's items one after the other; `loadOne` tells whether an item loaded.
template <class LoadOne>
void LoadEach(PaneLoader::Batch& batch, Pixova::IProgressHost* owner, LoadOne&& loadOne) {
  const auto end = std::chrono::steady_clock::now() + kBatchTime;
  for (const ItemRef& item : batch.items) {
    if (owner && owner->CheckAbort()) return;
    StageResult& result = batch.results[batch.done];
    bool loaded = false;
    // One item that cannot be read fails alone; its failure is recorded for the thread.
    Pixova::CatchAll([&] { loaded = loadOne(*item, result); });
    result.loaded = loaded;
    ++batch.done;
    if (std::chrono::steady_clock::now() >= end) return;
  }
}

std::int32_t LoadTypesAndIcons(PaneLoader::Batch& batch, Pixova::IProgressHost* owner) {
  LoadEach(batch, owner, [](PaneItem& item, StageResult& result) {
    // One look at the file gives both the type name and the icon.
    result.iconFile =
        shell::ShellIcon::FindTypeIconFile(item.Record().GetMimeTypeName(), shell::kLargeIconSize);
    return true;
  });
  return kLoaded;
}

std::int32_t LoadFileFacts(PaneLoader::Batch& batch, Pixova::IProgressHost* owner) {
  if (owner && owner->CheckAbort()) return kAbortedBeforeWork;
  // The record keeps what it read; a file that cannot be read fails its stage.
  LoadEach(batch, owner, [](PaneItem& item, StageResult&) { return item.Record().HasFileFacts(); });
  return kLoaded;
}

// The preview box in the screen's own pixels. A screen below ratio 1 gets the box's full
// size; a part of a pixel is left out, so that the picture never overhangs its area.
std::int32_t DeviceBox(std::int32_t size, double ratio) {
  constexpr double kRoundingSlack = 1e-6;
  return static_cast<std::int32_t>(std::floor(size * std::max(1.0, ratio) + kRoundingSlack));
}

// Previews are one item to a batch, never a folder (the queue skips those).
std::int32_t LoadPreview(PaneLoader::Batch& batch, const PaneLoader::PreviewSettings& settings,
                         Pixova::IProgressHost* owner) {
  const PaneItem& item = *batch.items.front();
  StageResult& result = batch.results.front();
  const std::int32_t code = Work([&] {
    thumbnails::ThumbnailRequest request;
    request.fitMode = thumbnails::FitModeFit;
    const std::int32_t box = DeviceBox(settings.size, settings.devicePixelRatio);
    request.box = {box, box};
    request.background = settings.background;
    request.host = owner;
    auto preview = std::make_shared<Preview>();
    static_cast<thumbnails::ThumbnailPixels&>(*preview) =
        thumbnails::Thumbnailer::GetThumbnailFromPidl(item.GetPidl(), request);
    preview->devicePixelRatio =
        PreviewPixelRatio(preview->size, settings.size, settings.devicePixelRatio);
    result.preview = std::move(preview);
  });
  result.loaded = code == kLoaded;
  batch.done = 1;
  return code;
}

}  // namespace

struct PaneLoader::Job {
  DetailStage stage;
  std::shared_ptr<Batch> batch;
  // Items cancelled while the worker had them: their results are not taken.
  std::vector<bool> cancelled;
  std::size_t live = 0;
  std::unique_ptr<Pixova::Thread> thread;

  bool Holds(const PaneItem& item) const {
    for (std::size_t i = 0; i < batch->items.size(); ++i) {
      if (batch->items[i].get() == &item && !cancelled[i]) return true;
    }
    return false;
  }
};

void PaneLoader::Queue::Remove(const PaneItem& item) {
  const auto found = where.find(&item);
  if (found == where.end()) return;
  items.erase(found->second);
  where.erase(found);
}

void PaneLoader::Queue::PushBack(std::shared_ptr<PaneItem> item) {
  Remove(*item);
  const PaneItem* key = item.get();
  where[key] = items.insert(items.end(), std::move(item));
}

void PaneLoader::Queue::PushFront(std::shared_ptr<PaneItem> item) {
  Remove(*item);
  const PaneItem* key = item.get();
  where[key] = items.insert(items.begin(), std::move(item));
}

std::size_t PaneLoader::DefaultPreviewWorkers() {
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMostPreviewWorkers);
}

PaneLoader::PaneLoader(dispatch::Dispatcher* dispatcher, SettingsSource settings,
                       std::size_t previewWorkers)
    : dispatcher_(dispatcher),
      settings_(std::move(settings)),
      preview_workers_(std::clamp<std::size_t>(previewWorkers, 1, kMostPreviewWorkers)) {}

PaneLoader::~PaneLoader() {
  StopAll();
  // A worker works in the process's shared state (the type database among it); one left at
  // work could still be running when the process ends and meet that state destroyed. Stopped
  // workers end soon; one that hangs (a file that never answers) is left after the limit.
  // Stopped workers are detached, and the library counts every detached worker until it has
  // let go of its work, so this also waits for those another pane left behind.
  Pixova::Thread::WaitForDetachedWorkers(kLongestWorkerEnd);
}

PaneLoader::Queue& PaneLoader::QueueOf(DetailStage stage) {
  return queues_[stage == kTypeAndIcon ? 0 : stage == kFileFacts ? 1 : 2];
}

const PaneLoader::Queue& PaneLoader::QueueOf(DetailStage stage) const {
  return const_cast<PaneLoader*>(this)->QueueOf(stage);
}

std::size_t PaneLoader::Limit(DetailStage stage) const {
  return stage == kPreview ? preview_workers_ : 1;
}

std::size_t PaneLoader::Running(DetailStage stage) const {
  return static_cast<std::size_t>(std::count_if(
      running_.begin(), running_.end(), [&](const auto& job) { return job->stage == stage; }));
}

const PaneItem* PaneLoader::Next(DetailStage stage) const {
  const Queue& queue = QueueOf(stage);
  return queue.items.empty() ? nullptr : queue.items.front().get();
}

std::size_t PaneLoader::Queued(DetailStage stage) const {
  return QueueOf(stage).items.size();
}

void PaneLoader::Add(std::span<const std::shared_ptr<PaneItem>> items) {
  // New items: the first of them show soon.
  for (std::size_t& size : batch_sizes_) size = kFirstBatch;
  for (Queue& queue : queues_) queue.where.reserve(queue.where.size() + items.size());
  for (const auto& item : items) {
    for (const DetailStage stage : {kTypeAndIcon, kFileFacts, kPreview}) {
      Queue& queue = QueueOf(stage);
      if (item->GetDetailState(stage) == DetailState::Waiting) {
        queue.PushBack(item);
      } else {
        queue.Remove(*item);
      }
    }
  }
  Start(kAllStages);
}

void PaneLoader::Prioritize(std::span<const std::shared_ptr<PaneItem>> items, DetailStage stage) {
  bool moved = false;
  // Backwards, so that the first item ends up first.
  for (auto item = items.rbegin(); item != items.rend(); ++item) {
    if ((*item)->GetDetailState(stage) != DetailState::Waiting) continue;
    QueueOf(stage).PushFront(*item);
    moved = true;
  }
  if (moved) Start(stage);
}

void PaneLoader::Cancel(PaneItem& item, std::uint32_t mask) {
  for (const DetailStage stage : {kTypeAndIcon, kFileFacts, kPreview}) {
    if (!(mask & stage)) continue;
    QueueOf(stage).Remove(item);
    if (item.GetDetailState(stage) != DetailState::Running) continue;
    const auto job = std::find_if(running_.begin(), running_.end(), [&](const auto& entry) {
      return entry->stage == stage && entry->Holds(item);
    });
    if (job == running_.end()) continue;
    item.SetDetailState(stage, DetailState::Failed);
    for (std::size_t i = 0; i < (*job)->batch->items.size(); ++i) {
      if ((*job)->batch->items[i].get() == &item) (*job)->cancelled[i] = true;
    }
    if (--(*job)->live > 0) continue;
    // A worker still decoding is left to notice the abort on its own; it shares what it
    // writes into, so nothing it touches goes away under it.
    (*job)->thread->Stop(kWorkFailed, std::chrono::milliseconds(0));
    running_.erase(job);
  }
}

void PaneLoader::Reload(std::span<const std::shared_ptr<PaneItem>> items, DetailStage stage) {
  for (const auto& item : items) {
    Cancel(*item, stage);
    item->SetDetailState(stage, DetailState::Waiting);
  }
  Add(items);
}

void PaneLoader::StopAll() {
  for (const auto& job : running_) {
    for (std::size_t i = 0; i < job->batch->items.size(); ++i) {
      if (!job->cancelled[i]) job->batch->items[i]->SetDetailState(job->stage, DetailState::Failed);
    }
    job->thread->Stop(kWorkFailed, std::chrono::milliseconds(0));
  }
  running_.clear();
  for (Queue& queue : queues_) {
    queue.items.clear();
    queue.where.clear();
  }
}

void PaneLoader::KeepOnly(std::span<const std::shared_ptr<PaneItem>> items) {
  // The items this loader holds, usually far fewer than a freshly filled pane: those the
  // pane still holds are struck off, the rest are gone.
  std::unordered_set<const PaneItem*> gone;
  for (const auto& job : running_) {
    for (const auto& item : job->batch->items) gone.insert(item.get());
  }
  for (const Queue& queue : queues_) {
    for (const auto& item : queue.items) gone.insert(item.get());
  }
  if (gone.empty()) return;
  for (const auto& item : items) gone.erase(item.get());
  std::vector<std::shared_ptr<PaneItem>> cancelled;
  const auto take = [&](const std::shared_ptr<PaneItem>& item) {
    if (gone.erase(item.get())) cancelled.push_back(item);
  };
  for (const auto& job : running_) {
    for (const auto& item : job->batch->items) take(item);
  }
  for (const Queue& queue : queues_) {
    for (const auto& item : queue.items) take(item);
  }
  for (const auto& item : cancelled) Cancel(*item);
}

void PaneLoader::Start(std::uint32_t mask) {
  for (const DetailStage stage : {kTypeAndIcon, kFileFacts, kPreview}) {
    if (!(mask & stage)) continue;
    Queue& queue = QueueOf(stage);
    while (!queue.items.empty() && Running(stage) < Limit(stage)) {
      // Previews are one item to a worker; the other stages take a batch off the front.
      const std::size_t most = stage == kPreview ? 1 : BatchSize(stage);
      std::vector<ItemRef> batch;
      while (!queue.items.empty() && batch.size() < most) {
        ItemRef item = queue.items.front();
        queue.Remove(*item);
        if (stage == kPreview && item->IsFolder()) {
          // Folders get no preview; the next item starts at once.
          item->SetDetailState(stage, DetailState::Failed);
          continue;
        }
        batch.push_back(std::move(item));
      }
      if (!batch.empty()) StartJob(std::move(batch), stage);
    }
  }
}

std::size_t& PaneLoader::BatchSize(DetailStage stage) {
  return batch_sizes_[stage == kTypeAndIcon ? 0 : 1];
}

void PaneLoader::StartJob(std::vector<std::shared_ptr<PaneItem>> items, DetailStage stage) {
  auto job = std::make_unique<Job>();
  job->stage = stage;
  job->live = items.size();
  job->cancelled.assign(items.size(), false);
  for (const auto& item : items) item->SetDetailState(stage, DetailState::Running);
  job->batch = std::make_shared<Batch>(std::move(items));
  job->thread = std::make_unique<Pixova::Thread>(dispatcher_);
  // The worker shares its batch: a job stopped and dropped here leaves the batch to it.
  Pixova::ThreadParams::Function work;
  if (stage == kTypeAndIcon) {
    work = [batch = job->batch](Pixova::ThreadParams& params) {
      return LoadTypesAndIcons(*batch, params.Owner());
    };
  } else if (stage == kFileFacts) {
    work = [batch = job->batch](Pixova::ThreadParams& params) {
      return LoadFileFacts(*batch, params.Owner());
    };
  } else {
    work = [batch = job->batch, settings = settings_()](Pixova::ThreadParams& params) {
      return LoadPreview(*batch, settings, params.Owner());
    };
  }
  auto params = std::make_shared<Pixova::ThreadParams>(std::move(work));
  job->thread->SetThreadFunctionRef(std::move(params));
  job->thread->SetOnFinished([this, raw = job.get()](Pixova::Thread&) { Finished(raw); });
  job->thread->SetAsynchronous(true);
  Job& started = *job;
  running_.push_back(std::move(job));
  started.thread->Start();
}

void PaneLoader::Finished(Job* finished) {
  const auto found = std::find_if(running_.begin(), running_.end(),
                                  [&](const auto& job) { return job.get() == finished; });
  if (found == running_.end()) return;
  // The thread object is running this callback; it may go while in it.
  std::unique_ptr<Job> job = std::move(*found);
  running_.erase(found);
  const DetailStage stage = job->stage;
  Batch& batch = *job->batch;
  const bool ran = job->thread->GetExitCode() == kLoaded;
  std::vector<std::pair<ItemRef, bool>> ended;
  std::vector<ItemRef> unreached;
  for (std::size_t i = 0; i < batch.items.size(); ++i) {
    if (job->cancelled[i]) continue;
    const ItemRef& item = batch.items[i];
    if (ran && i >= batch.done) {
      // The worker's time was up before it came to these: they are next in line.
      item->SetDetailState(stage, DetailState::Waiting);
      unreached.push_back(item);
      continue;
    }
    StageResult& result = batch.results[i];
    const bool loaded = ran && result.loaded;
    if (loaded && stage == kTypeAndIcon) item->SetIconFile(std::move(result.iconFile));
    if (loaded && stage == kPreview) {
      std::shared_ptr<Preview> preview = std::move(result.preview);
      // The visitor may have turned the item before its preview arrived.
      if (item->GetAngle() != 0) *preview = RotatedPreview(*preview, item->GetAngle());
      item->SetPreview(std::move(preview));
    }
    item->SetDetailState(stage, loaded ? DetailState::Done : DetailState::Failed);
    ended.emplace_back(item, loaded);
  }
  if (stage != kPreview) {
    // A batch done within its time lets the next one be larger.
    std::size_t& size = BatchSize(stage);
    size =
        unreached.empty() ? std::min(size * 2, kLargestBatch) : std::max(batch.done, kFirstBatch);
  }
  for (auto item = unreached.rbegin(); item != unreached.rend(); ++item) {
    QueueOf(stage).PushFront(*item);
  }
  job.reset();
  for (const auto& [item, loaded] : ended) {
    if (loaded) item->TellViewersDetailsArrived();
    Notify(*item, stage);
  }
  Start(stage);
}

void PaneLoader::Notify(PaneItem& item, DetailStage stage) {
  if (observer_) observer_(item, stage);
}

}  // namespace selection
