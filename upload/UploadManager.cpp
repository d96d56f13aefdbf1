#include "upload/UploadManager.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <system_error>
#include <thread>

#include "pixova/ErrorHandling/ApplicationExceptions.h"
#include "pixova/ErrorHandling/ExceptionManager.h"
#include "pixova/ErrorHandling/Raise.h"
#include "pixova/Utils/Round.h"
#include "platform/com/Guid.h"
#include "platform/com/Unicode.h"
#include "platform/net/RetryAfter.h"
#include "platform/net/Url.h"
#include "upload/LoginQuestion.h"
#include "upload/ResumableUpload.h"
#include "upload/TimeEstimate.h"
#include "upload/UploadControlLink.h"
#include "upload/UploadResult.h"
#include "upload/UploadWeights.h"
#include "upload/Uploader.h"

namespace upload {

namespace {

constexpr std::int32_t kSleepSliceMs = 10;
// The scale of an item whose file goes to the tus endpoint: a little for its preparation, the
// rest for its bytes, and what is left to its package.
constexpr double kResumablePrepareShare = 0.05;
constexpr double kResumableShare = 0.95;

// Reports a tus upload's bytes as the item's upload progress within its part of the scale.
class ResumableItemProgress final : public ResumableProgress {
 public:
  using Post = std::function<void(std::int32_t, std::uint64_t, std::uint64_t)>;
  ResumableItemProgress(std::int32_t low, std::int32_t high, Post post)
      : low_(low), high_(high), post_(std::move(post)) {}
  void OnSent(std::uint64_t done, std::uint64_t total) override {
    const double share = total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1;
    post_(low_ + Pixova::Round((high_ - low_) * share), done, total);
  }

 private:
  std::int32_t low_;
  std::int32_t high_;
  Post post_;
};

// A refusal that the same request would meet again. 408 (the server gave up waiting) and 429
// (too many requests) ask to come back later.
bool RefusedForGood(std::int32_t status) {
  return status >= 400 && status < 500 && status != 408 && status != 429;
}

std::int32_t ScalePosition(double weight) {
  return Pixova::Round(weight * UploadManager::kScale);
}

// The progress host of a preparation ahead: it reports nothing (the package's preparation is
// reported when its turn comes, so that the events keep their order) and stops when told.
class LookaheadHost final : public Pixova::ProgressHost {
 public:
  explicit LookaheadHost(std::function<bool()> stopped) : stopped_(std::move(stopped)) {}
  bool CheckAbort() override { return ProgressHost::CheckAbort() || stopped_(); }

 private:
  std::function<bool()> stopped_;
};

}  // namespace

UploadManager::UploadManager(std::shared_ptr<UploadControlLink> control)
    : control_(std::move(control)) {}

// A preparation ahead uses the session: it ends before the session goes.
UploadManager::~UploadManager() {
  DropLookahead();
}

void UploadManager::Initialize(SessionInput input) {
  input_ = std::move(input);
}

std::int32_t UploadManager::FilesPerPackage() const {
  const std::int32_t per = input_.settings.filesPerPackage;
  return per < 1 ? kAllFilesInOnePackage : per;
}

// The thread's abort counts too: a Stop that came before the session began is not lost
// when the session clears its own flags.
bool UploadManager::CheckAbort() {
  return stop_ || ProgressHost::CheckAbort() ||
         (abort_source_ != nullptr && abort_source_->CheckAbort());
}

void UploadManager::AbortUpload() noexcept {
  stop_ = true;
  SetAbort(true);
  std::lock_guard lock(uploader_mutex_);
  if (resumable_) resumable_->Abort();
  if (uploader_ && uploader_->GetCallback() != nullptr) {
    Pixova::CatchAll([this] { uploader_->Abort(); });
  }
}

void UploadManager::PostProgress(std::int32_t value, std::uint64_t current, std::uint64_t total,
                                 std::int32_t status, ItemHolder* item) {
  UploadNotice notice;
  notice.kind = UploadNotice::Kind::Progress;
  notice.value = value;
  notice.maximum = kScale;
  notice.current = current;
  notice.total = total;
  notice.status = status;
  notice.item = item;
  control_->Post(std::move(notice));
}

void UploadManager::PostFailed(std::u16string_view headers, std::u16string_view body,
                               com::HRESULT code) {
  if (error_reported_) return;
  error_reported_ = true;
  UploadNotice notice;
  notice.kind = UploadNotice::Kind::Failed;
  notice.headers = headers;
  notice.body = body;
  notice.answerPath = answer_path_;
  notice.code = code;
  control_->Post(std::move(notice));
}

com::HRESULT UploadManager::DoSend() {
  error_reported_ = false;
  stop_ = false;
  SetAbort(false);
  state_ = kIdle;
  tries_ = 1;
  logins_.clear();
  answer_path_.clear();
  control_->Post(UploadNotice{});

  package_guid_ = com::Utf8ToUtf16(com::Guid::Create().ToString());
  package_index_ = 0;
  first_item_ = 0;
  if (input_.items.empty()) {
    PostFailed({}, {}, kErrorNothingSent);
    return com::E_FAIL;
  }
  try {
    std::vector<std::uint64_t> sizes;
    sizes.reserve(input_.items.size());
    for (const auto& item : input_.items) sizes.push_back(item->Record().GetFileSize());
    weights_ = ComputeItemWeights(sizes, input_.settings.prepare.uploadSourceFile);
    for (std::size_t i = 0; i < input_.items.size(); ++i) input_.items[i]->SetWeight(weights_[i]);
    done_weight_ = 0;
    package_count_ =
        static_cast<std::size_t>(CountPackages(input_.items.size(), FilesPerPackage()));

    SetProgressUserMode(true);
    SetProgressMinValue(0);
    SetProgressMaxValue(0);

    if (!input_.settings.resumableUploadUrl.empty()) {
      const net::Url endpoint =
          net::Url::Resolve(com::Utf16ToUtf8(input_.settings.resumableUploadUrl),
                            com::Utf16ToUtf8(input_.pageAddress));
      if (!endpoint.Valid() || !endpoint.IsHttp()) {
        Pixova::Raise(Pixova::UploadException(kErrorBadAddress,
                                              u"The resumable upload address is not valid."));
      }
      ResumableSettings resumable;
      resumable.endpoint = endpoint.Text();
      resumable.inactivityTimeout = std::chrono::milliseconds(input_.settings.timeOutMs);
      resumable.referer = com::Utf16ToUtf8(input_.pageAddress);
      // The page's cookie goes to the site it was given for only.
      const std::u16string& target =
          input_.targets.empty() ? std::u16string() : input_.targets.front();
      if (endpoint.SameOrigin(net::Url::Resolve(com::Utf16ToUtf8(target)))) {
        resumable.cookie = com::Utf16ToUtf8(input_.cookie);
      }
      auto client = std::make_unique<ResumableUpload>(std::move(resumable));
      std::lock_guard lock(uploader_mutex_);
      resumable_ = std::move(client);
      if (CheckAbort()) resumable_->Abort();
    }

    while (package_index_ < package_count_) {
      try {
        SendNextUploadBlock();
        done_weight_ += package_weight_;
      } catch (const Pixova::Exception&) {
        if (tries_ >= input_.settings.autoRecoverMaxTries || CheckAbort() || !retryable_) {
          throw;
        }
        if (!WaitBeforeRetry()) throw;
      }
    }
    EndSession();
    return com::S_OK;
  } catch (const Pixova::Exception&) {
    PostFailed({}, {}, CheckAbort() ? com::E_ABORT : kErrorNothingSent);
  } catch (...) {
    // Foreign failures (a failed allocation) end the session the same way, so that the
    // window thread never waits for an end that is not reported.
    Pixova::ExceptionManager::PushStdException(Pixova::CurrentThreadId());
    PostFailed({}, {}, CheckAbort() ? com::E_ABORT : kErrorNothingSent);
  }
  EndSession();
  return com::E_FAIL;
}

void UploadManager::EndSession() {
  DropLookahead();
  state_ = kIdle;
  current_item_ = nullptr;
  logins_.clear();
  // A body that was never sent (the attempt failed while it was being built) is deleted now,
  // not when the next session replaces the transport.
  std::unique_ptr<Uploader> last;
  std::unique_ptr<ResumableUpload> resumable;
  {
    std::lock_guard lock(uploader_mutex_);
    last = std::move(uploader_);
    resumable = std::move(resumable_);
  }
}

bool UploadManager::SleepUnlessAborted(std::int32_t milliseconds) {
  for (std::int32_t slept = 0; slept < milliseconds; slept += kSleepSliceMs) {
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::min(kSleepSliceMs, milliseconds - slept)));
    if (CheckAbort()) return false;
  }
  return !CheckAbort();
}

bool UploadManager::WaitBeforeRetry() {
  ++tries_;
  const std::int32_t value = GetProgressCurValue();
  state_ = kWaiting;
  // A server that said when to come back is not asked sooner, within reason.
  const auto asked = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::min<std::chrono::seconds>(std::exchange(retry_after_, {}), kLongestRetryAfter));
  const std::int32_t timeout =
      std::max({input_.settings.autoRecoverTimeOutMs, 0, static_cast<std::int32_t>(asked.count())});
  const std::int32_t whole_seconds = timeout / 1000;
  std::int32_t second = 0;
  for (; second < whole_seconds; ++second) {
    PostProgress(value, static_cast<std::uint64_t>(second) * 1000, timeout, kWaiting,
                 current_item_);
    if (!SleepUnlessAborted(1000)) return false;
  }
  PostProgress(value, static_cast<std::uint64_t>(second) * 1000, timeout, kWaiting, current_item_);
  return SleepUnlessAborted(timeout - second * 1000);
}

void UploadManager::SendNextUploadBlock() {
  state_ = kPreparing;
  retryable_ = true;
  retry_after_ = {};
  resumable_addresses_.clear();
  const std::int32_t per_package = FilesPerPackage();
  const std::size_t count = PackageFileCount(input_.items.size(), first_item_, per_package);
  if (count == 0) Pixova::Raise(Pixova::Exception(com::E_FAIL, u"No files to send"));
  package_weight_ = 0;
  for (std::size_t i = first_item_; i < first_item_ + count; ++i) package_weight_ += weights_[i];
  const double base = done_weight_;

  Uploader* uploader = nullptr;
  {
    auto fresh = Uploader::CreateUploader();
    std::lock_guard lock(uploader_mutex_);
    uploader_ = std::move(fresh);
    uploader = uploader_.get();
  }
  uploader->SetCallback(this);
  UploaderSettings settings;
  settings.timeOutMs = input_.settings.timeOutMs;
  settings.waitingText = input_.settings.progress.waitingForResponse;
  settings.codePage = input_.settings.codePage;
  settings.cookie = input_.cookie;
  settings.pageAddress = input_.pageAddress;
  // One key per package, the same on each of its attempts.
  settings.idempotencyKey =
      u"\"" + package_guid_ + u"-" + com::Utf8ToUtf16(std::to_string(package_index_)) + u"\"";
  const std::u16string& target = input_.targets.empty() ? std::u16string() : input_.targets.front();
  const std::string site = net::Url::Resolve(com::Utf16ToUtf8(target)).Origin();
  if (const net::Credentials* login = LoginFor(false, site)) settings.credentials = *login;
  if (const net::Credentials* login = LoginFor(true, {})) settings.proxyCredentials = *login;
  uploader->Configure(settings);
  // An abort that arrived while the transport was being replaced still ends this attempt.
  if (CheckAbort()) uploader->Abort();

  for (const auto& [name, value] : input_.fields) uploader->AddStringValue(name, value, nullptr);
  uploader->AddIntegerValue(u"FileCount", static_cast<std::int64_t>(count), nullptr);
  uploader->AddIntegerValue(u"PackageIndex", static_cast<std::int64_t>(package_index_), nullptr);
  uploader->AddIntegerValue(u"PackageCount", static_cast<std::int64_t>(package_count_), nullptr);
  uploader->AddStringValue(u"PackageGuid", package_guid_, nullptr);

  const std::uint32_t t0 = TickCount();
  std::optional<std::vector<PreparedItem>> ready = TakePreparedAhead(first_item_);
  if (ready && ready->size() != count) ready.reset();
  double prepared = 0;
  for (std::size_t k = 1; k <= count; ++k) {
    current_item_index_ = first_item_ + k - 1;
    ItemHolder& item = *input_.items[current_item_index_];
    const double start = prepared + base;
    SetUserProgressMinValue(ScalePosition(start));
    std::optional<std::pair<double, double>> resumable;
    if (GoesResumable(item)) {
      prepared += item.GetWeight() * kResumableShare;
      resumable.emplace(start + item.GetWeight() * kResumablePrepareShare, prepared + base);
      SetUserProgressMaxValue(ScalePosition(resumable->first));
    } else {
      prepared +=
          item.GetWeight() * PreparationShare(item.Record().GetFileSize(), preparation_ratio_);
      SetUserProgressMaxValue(ScalePosition(prepared + base));
    }
    current_item_ = &item;
    AddItemForUpload(*uploader, item, k, input_.settings.prepare, resumable,
                     ready ? &(*ready)[k - 1] : nullptr);
  }
  const std::uint32_t t1 = TickCount();
  current_item_ = nullptr;
  SetUserProgressMinValue(GetUserProgressMaxValue());
  SetUserProgressMaxValue(ScalePosition(base + package_weight_));
  state_ = kUploading;
  // The next package is prepared while this one is on the wire.
  PrepareAhead(first_item_ + count);

  uploader->Upload(input_.targets.empty() ? std::u16string_view() : input_.targets.front());

  const std::uint32_t elapsed = std::max<std::uint32_t>(TickCount() - t0, 1);
  // The share of the time spent preparing, per file, averaged with the earlier estimate.
  const double ratio = static_cast<double>(t1 - t0) / (static_cast<double>(elapsed) * count);
  preparation_ratio_ = (ratio + preparation_ratio_) / 2;
}

bool UploadManager::GoesResumable(ItemHolder& item) {
  return resumable_ && input_.settings.prepare.uploadSourceFile &&
         input_.settings.resumableUploadMinFileSize >= 0 &&
         item.Record().GetFileSize() >=
             static_cast<std::uint64_t>(input_.settings.resumableUploadMinFileSize);
}

void UploadManager::PrepareAhead(std::size_t firstItem) {
  if (lookahead_ && lookahead_->firstItem == firstItem) return;
  DropLookahead();
  const std::size_t count = PackageFileCount(input_.items.size(), firstItem, FilesPerPackage());
  if (count == 0 || CheckAbort()) return;
  // The thread shares the items it prepares: they outlive a control that goes meanwhile.
  std::vector<std::shared_ptr<ItemHolder>> items(
      input_.items.begin() + static_cast<std::ptrdiff_t>(firstItem),
      input_.items.begin() + static_cast<std::ptrdiff_t>(firstItem + count));
  lookahead_stop_ = false;
  lookahead_.emplace();
  lookahead_->firstItem = firstItem;
  try {
    lookahead_->items = std::async(
        std::launch::async,
        [this, items = std::move(items),
         settings = input_.settings.prepare]() -> std::optional<std::vector<PreparedItem>> {
          LookaheadHost host([this] { return lookahead_stop_ || CheckAbort(); });
          std::vector<PreparedItem> prepared(items.size());
          try {
            for (std::size_t i = 0; i < items.size(); ++i) {
              PrepareItem(*items[i], prepared[i], host, settings);
            }
            return prepared;
          } catch (...) {
            // The session prepares these items again itself and meets the failure there.
            Pixova::ExceptionManager::ClearException(Pixova::CurrentThreadId());
            return std::nullopt;
          }
        });
  } catch (const std::system_error&) {
    // No thread to be had: the package is prepared in its turn, as without one.
    lookahead_.reset();
  }
}

std::optional<std::vector<PreparedItem>> UploadManager::TakePreparedAhead(std::size_t firstItem) {
  if (!lookahead_ || lookahead_->firstItem != firstItem) return std::nullopt;
  std::optional<std::vector<PreparedItem>> items = lookahead_->items.get();
  lookahead_.reset();
  return items;
}

void UploadManager::DropLookahead() {
  if (!lookahead_) return;
  lookahead_stop_ = true;
  lookahead_->items.wait();
  lookahead_.reset();
}

void UploadManager::AddItemForUpload(Uploader& uploader, ItemHolder& item, std::size_t index,
                                     const PrepareSettings& settings,
                                     std::optional<std::pair<double, double>> resumable,
                                     PreparedItem* ready) {
  PreparedItem prepared;
  if (ready) {
    // Prepared while the package before was sent: its preparation is reported now, at once.
    prepared = std::move(*ready);
    SetProgressMinValue(0);
    SetProgressMaxValue(1);
    Increment(1);
  } else {
    PrepareItem(item, prepared, *this, settings);
  }
  const std::u16string suffix = u"_" + com::Utf8ToUtf16(std::to_string(index));
  for (const auto& [name, value] : prepared.fields) {
    uploader.AddStringValue(name + suffix, value, &item);
  }
  const std::u16string file_name = item.Record().GetUploadFileName();
  if (resumable) {
    // The file's bytes go to the tus endpoint now; the package names where they went.
    const std::int32_t low = ScalePosition(resumable->first);
    const std::int32_t high = ScalePosition(resumable->second);
    SetUserProgressMinValue(low);
    SetUserProgressMaxValue(high);
    ResumableItemProgress progress(
        low, high, [&](std::int32_t value, std::uint64_t done, std::uint64_t total) {
          PostProgress(value, done, total, kUploading, &item);
        });
    std::string address;
    try {
      address =
          resumable_->Send({item.GetPath(), com::Utf16ToUtf8(file_name),
                            com::Utf16ToUtf8(MimeTypeOfFileFormat(item.Record().GetFileFormat()))},
                           progress);
    } catch (const Pixova::Exception&) {
      // A conflict is asked again; another refusal would be given again.
      const std::int32_t status = resumable_->LastStatus();
      if (status != 409 && RefusedForGood(status)) retryable_ = false;
      throw;
    }
    resumable_addresses_.push_back(address);
    uploader.AddStringValue(u"SourceFileUrl" + suffix, com::Utf8ToUtf16(address), &item);
  } else if (prepared.source) {
    uploader.AddStream(u"SourceFile" + suffix, file_name,
                       MimeTypeOfFileFormat(item.Record().GetFileFormat()), prepared.source.Get(),
                       &item);
  }
  for (std::size_t n = 0; n < prepared.thumbnails.size(); ++n) {
    if (!prepared.thumbnails[n]) continue;
    const std::u16string number(1, static_cast<char16_t>(u'1' + n));
    uploader.AddStream(u"Thumbnail" + number + suffix, file_name + u"_Thumbnail" + number + u".jpg",
                       u"image/jpeg", prepared.thumbnails[n].Get(), &item);
  }
}

void UploadManager::Increment(std::int32_t delta) {
  if (delta <= 0) return;
  ProgressHost::Increment(delta);
  if (suppress_report_) return;
  PostProgress(GetProgressCurValue(), current_item_index_ + 1, input_.items.size(), kPreparing,
               current_item_);
}

void UploadManager::OnProgress(std::uint64_t sent, std::uint64_t total, std::u16string_view,
                               ItemHolder* item) {
  const std::int32_t minimum = GetUserProgressMinValue();
  const std::int32_t maximum = GetUserProgressMaxValue();
  std::int32_t value = minimum;
  if (total > 0) {
    value = minimum + Pixova::Round(static_cast<double>(maximum - minimum) *
                                    static_cast<double>(sent) / static_cast<double>(total));
  }
  PostProgress(value, sent, total, kUploading, item);
}

void UploadManager::OnPackageSent(std::int32_t, std::u16string_view headers,
                                  std::u16string_view body) {
  const std::size_t count = PackageFileCount(input_.items.size(), first_item_, FilesPerPackage());
  for (std::size_t i = first_item_; i < first_item_ + count; ++i) {
    UploadNotice notice;
    notice.kind = UploadNotice::Kind::ItemUploaded;
    notice.item = input_.items[i].get();
    control_->Post(std::move(notice));
  }
  first_item_ += count;
  ++package_index_;
  tries_ = 1;
  // The server has the package that names these uploads: they need not resume any more.
  for (const std::string& address : resumable_addresses_) ResumableUpload::ForgetAddress(address);
  resumable_addresses_.clear();
  suppress_report_ = true;
  ProgressHost::Increment(ScalePosition(package_weight_ + done_weight_));
  suppress_report_ = false;
  if (package_index_ >= package_count_) {
    UploadNotice notice;
    notice.kind = UploadNotice::Kind::Completed;
    notice.headers = headers;
    notice.body = body;
    notice.answerPath = answer_path_;
    control_->Post(std::move(notice));
  }
}

void UploadManager::OnError(std::int32_t statusCode, std::u16string_view headers,
                            std::u16string_view body, com::HRESULT code) {
  retryable_ = !RefusedForGood(statusCode);
  if (statusCode == 429 || statusCode == 503) {
    retry_after_ = net::RetryAfter(com::Utf16ToUtf8(headers)).value_or(std::chrono::seconds(0));
  }
  if (tries_ >= input_.settings.autoRecoverMaxTries || code == com::E_ABORT || !retryable_) {
    PostFailed(headers, body, code);
  }
}

void UploadManager::OnAnswerFrom(const std::vector<std::string>& addresses) {
  answer_path_.clear();
  for (const std::string& address : addresses) answer_path_.push_back(com::Utf8ToUtf16(address));
}

const net::Credentials* UploadManager::LoginFor(bool proxy, std::string_view site) const {
  for (const Login& login : logins_) {
    if (login.proxy == proxy && (proxy || login.site == site)) return &login.credentials;
  }
  return nullptr;
}

std::optional<net::Credentials> UploadManager::GetCredentials(const net::AuthChallenge& challenge) {
  // A proxy is one for the whole session; a server's login belongs to its site and realm.
  const std::string site =
      challenge.proxy ? std::string() : net::Url::Resolve(challenge.url).Origin();
  const auto known = std::find_if(logins_.begin(), logins_.end(), [&](const Login& login) {
    return login.proxy == challenge.proxy && login.site == site && login.realm == challenge.realm;
  });
  if (known != logins_.end()) {
    // Given before and not refused in this request yet: sent without asking again.
    if (challenge.refused == 0) return known->credentials;
    logins_.erase(known);
  }
  LoginPrompt prompt;
  prompt.proxy = challenge.proxy;
  prompt.site = com::Utf8ToUtf16(site);
  prompt.realm = com::Utf8ToUtf16(challenge.realm);
  prompt.refused = challenge.refused > 0;
  auto question = std::make_shared<LoginQuestion>(std::move(prompt));
  UploadNotice notice;
  notice.kind = UploadNotice::Kind::LoginNeeded;
  notice.login = question;
  control_->Post(std::move(notice));
  std::optional<net::Credentials> answer = question->Wait([this] { return CheckAbort(); });
  if (answer) {
    // Kept with the scheme it goes with, so that the next package sends it from the start.
    answer->scheme = challenge.scheme;
    logins_.push_back({challenge.proxy, site, challenge.realm, *answer});
  }
  return answer;
}

}  // namespace upload
