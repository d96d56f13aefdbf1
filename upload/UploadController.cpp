/*
 * Runs the control's side of an upload on the window thread. Send and SendItem pick the files,
 * raise BeforeUpload through PrepareToSend, and hand the items, form fields, cookie and settings
 * to UploadSessionHost through StartSession. The worker's notices come back through NoticeTarget
 * to HandleNotice, which raises the Progress events, drives the progress dialog and status strip,
 * and keeps the busy state. settings_, targets_ and sent_cookies_ are taken when a session starts,
 * and every later notice is handled with them. Stop and Shutdown end a running session through the
 * host's Abort.
 */
#include "upload/UploadController.h"

#include "pixova/ErrorHandling/Raise.h"
#include "platform/dispatch/Dispatcher.h"
#include "upload/HostPage.h"
#include "upload/LoginQuestion.h"
#include "upload/UploadAddress.h"
#include "upload/UploadControl.h"
#include "upload/UploadErrorText.h"
#include "upload/UploadEvents.h"
#include "upload/UploadProgressView.h"
#include "upload/UploadResult.h"
#include "upload/UploadSessionHost.h"
#include "upload/UploadTempFolder.h"

namespace upload {

namespace {

// Asks the window thread to navigate after a completed upload.
constexpr std::uint32_t kNavigateMessage = 0x400 + 114;
// Both limits are inclusive: a name of 260 characters is accepted, and one of 261 gives
// E_INVALIDARG.
constexpr std::size_t kMaxFieldNameLength = 260;
constexpr std::size_t kMaxFieldValueLength = 150000;
// What the debug window shows in place of an answer the page may not read: the visitor is
// told, and the page learns nothing from it.
constexpr std::u16string_view kHiddenAnswerPage =
    u"<!doctype html><title>Answer hidden</title><p>The server's answer is hidden from the page: "
    u"it comes from another origin, which does not let this page read it "
    u"(Access-Control-Allow-Origin).</p>";

constexpr com::HRESULT kInvalidUrl = com::MakeHResult(0x800C0002);
constexpr com::HRESULT kObjectNotFound = com::MakeHResult(0x800C0006);
constexpr com::HRESULT kResourceNotFound = com::MakeHResult(0x800C0005);

// The value that goes with Progress "ERROR" in OnFailed; any code not listed here,
// kResourceNotFound among them, gives 0.
std::int32_t ErrorValue(com::HRESULT code) {
  if (code == kInvalidUrl) return 3;
  if (code == kObjectNotFound) return 2;
  if (code == kErrorHttpStatus) return 11;
  return 0;
}

// The host name of an absolute address, for "[Name]" in the server-not-found text.
std::u16string HostNameOf(std::u16string_view address) {
  // Without "://" the whole address is taken as the host name. Otherwise, for a part after the
  // scheme such as user@host:81/p?q, cutting at the first of "/?#" leaves user@host:81, the text
  // after the last '@' leaves host:81, and cutting at the colon leaves host.
  const std::size_t scheme = address.find(u"://");
  if (scheme == std::u16string_view::npos) return std::u16string(address);
  std::u16string_view rest = address.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of(u"/?#"));
  if (const std::size_t at = rest.rfind(u'@'); at != std::u16string_view::npos) {
    rest = rest.substr(at + 1);
  }
  // A bracketed literal such as [::1]:81 is kept whole, port included, since its colons are part
  // of the address.
  if (!rest.empty() && rest.front() != u'[') rest = rest.substr(0, rest.find(u':'));
  return std::u16string(rest);
}

}  // namespace

class UploadController::NoticeTarget final : public dispatch::MessageTarget {
 public:
  explicit NoticeTarget(UploadController& owner) : owner_(owner) {}
  void OnMessage(const dispatch::Message& message) override {
    // The cast holds because UploadControlLink::Post always attaches an UploadNotice to this id;
    // the navigate message carries no payload.
    if (message.id == kUploadNoticeMessage && message.payload) {
      owner_.HandleNotice(*static_cast<const UploadNotice*>(message.payload.get()));
    } else if (message.id == kNavigateMessage) {
      owner_.Navigate();
    }
  }

 private:
  UploadController& owner_;
};

// host_ is built from target_, so target_ must stay declared before host_ in the class; reordering
// the two would hand the host an empty pointer.
UploadController::UploadController(UploadControl& control)
    : control_(control),
      target_(std::make_shared<NoticeTarget>(*this)),
      host_(std::make_unique<UploadSessionHost>(control, target_)) {
  // Bodies left behind by an earlier run that ended abruptly.
  ClearUploadTempFolder();
}

UploadController::~UploadController() {
  // Notices still queued for this controller are dropped with the target.
  target_.reset();
  // The temp folder is cleared only after the session host is gone.
  host_.reset();
  ClearUploadTempFolder();
}

bool UploadController::IsRunning() const {
  return host_->IsRunning();
}

com::HRESULT UploadController::AddField(const com::Bstr& name, const com::Bstr& value) {
  // A null value passes, and Text() stores it as empty; only the name must be non-null.
  if (name.IsNull() || name.Length() > kMaxFieldNameLength ||
      value.Length() > kMaxFieldValueLength) {
    return com::E_INVALIDARG;
  }
  fields_.emplace_back(name.Text(), value.Text());
  return com::S_OK;
}

std::optional<UploadSettings> UploadController::PrepareToSend() {
  // A handler that returns 0 from BeforeUpload refuses the upload, which is reported as "ERROR"
  // with value 12.
  if (control_.GetUploadEvents().FireBeforeUpload() == 0) {
    control_.GetUploadEvents().FireProgress(u"ERROR", 0, 0, 12, u"");
    return std::nullopt;
  }
  UploadSettings settings = control_.ReadUploadSettings();
  HostPage* page = control_.GetHostPage();
  const std::u16string page_address = page ? page->GetAddress() : std::u16string();
  // A relative action is resolved against the page's address, or against an empty one when no page
  // holds the control.
  targets_ = {GetCanonizedUrl(settings.action, page_address)};
  return settings;
}

bool UploadController::Send(std::span<ItemHolder* const> activeList) {
  if (control_.GetBusyState() != BusyIdle) return false;
  // Unlike SendItem, BeforeUpload is raised before the list is checked, so it fires even when the
  // list holds no files; WouldAskBeforeUpload gives true for Send on idle alone to match.
  std::optional<UploadSettings> settings = PrepareToSend();
  if (!settings) return false;
  estimate_.Reset();
  std::vector<ItemHolder*> items;
  for (ItemHolder* entry : activeList) {
    if (entry && !entry->IsFolder()) items.push_back(entry);
  }
  if (items.empty()) {
    control_.GetUploadEvents().FireProgress(u"ERROR", 0, 0, 1, u"No files to send");
    return false;
  }
  return StartSession(std::move(items), std::move(*settings));
}

ItemHolder* UploadController::ChooseItem(std::int32_t index,
                                         std::span<ItemHolder* const> activeList) {
  // The size check only rejects early: after nulls and folders are skipped there may be fewer
  // files than entries.
  if (index < 1 || static_cast<std::size_t>(index) > activeList.size()) return nullptr;
  std::int32_t seen = 0;
  for (ItemHolder* entry : activeList) {
    // Only non-null, non-folder entries are counted: in [folder, fileA, null, fileB], index 2
    // gives fileB.
    if (entry && !entry->IsFolder() && ++seen == index) return entry;
  }
  return nullptr;
}

bool UploadController::WouldAskBeforeUpload(std::optional<std::int32_t> index,
                                            std::span<ItemHolder* const> activeList) const {
  if (control_.GetBusyState() != BusyIdle) return false;
  return !index || ChooseItem(*index, activeList) != nullptr;
}

bool UploadController::SendItem(std::int32_t index, std::span<ItemHolder* const> activeList) {
  if (control_.GetBusyState() != BusyIdle) return false;
  estimate_.Reset();
  // The index is checked before BeforeUpload, so a bad index is refused without asking the page.
  ItemHolder* chosen = ChooseItem(index, activeList);
  if (chosen == nullptr) {
    control_.GetUploadEvents().FireProgress(u"ERROR", 0, 0, 1, u"Index is out of bounds");
    return false;
  }
  std::optional<UploadSettings> settings = PrepareToSend();
  if (!settings) return false;
  return StartSession({chosen}, std::move(*settings));
}

bool UploadController::StartSession(std::vector<ItemHolder*> items, UploadSettings settings) {
  SessionInput input;
  // The worker shares the items: a worker left running must not outlive them.
  for (ItemHolder* item : items) {
    // Each item must already be owned by a shared_ptr; an item that is not makes the whole call
    // raise ArgumentException, and no session starts.
    std::shared_ptr<ItemHolder> shared = item->weak_from_this().lock();
    if (!shared) Pixova::Raise(Pixova::ArgumentException(u"activeList"));
    input.items.push_back(std::move(shared));
  }
  HostPage* page = control_.GetHostPage();
  if (page && !settings.additionalFormName.empty()) {
    // The form's fields come first and the AddField pairs after them, in the order they were
    // added.
    input.fields = page->GetFormFields(settings.additionalFormName);
  }
  // The AddField pairs move into the session: they are sent with this session only.
  input.fields.insert(input.fields.end(), fields_.begin(), fields_.end());
  if (page) {
    // The cookie is the one the page holds for the single target set by PrepareToSend.
    input.cookie = page->GetCookie(targets_.front());
    input.pageAddress = page->GetAddress();
  }
  // This feeds PageMayReadAnswer for every answer of this session.
  sent_cookies_ = !input.cookie.empty();
  input.targets = targets_;
  input.settings = settings;
  // When Start refuses, settings_ keeps the last session's settings and the AddField pairs stay
  // pending for the next attempt.
  if (!host_->Start(std::move(input))) return false;
  settings_ = std::move(settings);
  fields_.clear();
  return true;
}

void UploadController::Stop() {
  if (!host_->IsRunning()) return;
  // E_FAIL means the worker outlived stop_limit_, 20 s by default.
  if (host_->Abort(stop_limit_) == com::E_FAIL) {
    // The worker did not end in time; nothing it does from now on reaches the control. The
    // session ends here as a stopped one does: message, "CANCEL", dialog closed, idle.
    UploadNotice cancelled;
    cancelled.kind = UploadNotice::Kind::Failed;
    cancelled.code = com::E_ABORT;
    HandleNotice(cancelled);
  }
}

void UploadController::Shutdown() {
  // Unlike Stop, no notice is made up here, so neither a message nor a "CANCEL" event follows.
  if (host_->IsRunning()) host_->Abort(stop_limit_);
}

std::u16string UploadController::GetTimeEstimateText() {
  return estimate_.GetTimeEstimateText(last_value_, last_maximum_, TickCount(),
                                       settings_.progress.estimatedTime,
                                       settings_.progress.durationUnits);
}

void UploadController::ShowMessage(const std::u16string& text) {
  if (settings_.silentMode || text.empty()) return;
  control_.ShowMessage(text);
}

void UploadController::HandleNotice(const UploadNotice& notice) {
  // Exceptions from the control or from event handlers are kept inside Pixova::CatchAll instead of
  // reaching the dispatcher that delivered the notice.
  Pixova::CatchAll([&] {
    switch (notice.kind) {
      case UploadNotice::Kind::Started:
        OnStarted();
        break;
      case UploadNotice::Kind::Progress:
        OnProgress(notice);
        break;
      case UploadNotice::Kind::ItemUploaded:
        OnItemUploaded(notice);
        break;
      case UploadNotice::Kind::Completed:
        OnCompleted(notice);
        break;
      case UploadNotice::Kind::Failed:
        OnFailed(notice);
        break;
      case UploadNotice::Kind::LoginNeeded:
        OnLoginNeeded(notice);
        break;
    }
  });
}

void UploadController::OnStarted() {
  UploadProgressView* view = control_.GetProgressView();
  // The dialog opens only when SilentMode is off; the status strip below is shown either way.
  if (view && !settings_.silentMode) view->OpenProgressDialog();
  estimate_.Start(TickCount());
  last_value_ = 0;
  // With no last step, the first step of this session is always raised, even if it repeats the
  // last step of the one before.
  last_step_.reset();
  control_.SetBusyState(BusyUploading);
  // last_maximum_ is still the maximum of the last progress notice, or 10000 before any has
  // arrived.
  if (view) view->ShowStatusProgress(0, last_maximum_);
  control_.GetUploadEvents().FireProgress(u"START", 0, 0, 0, u"Start");
}

void UploadController::LeaveBusyState() {
  control_.SetBusyState(BusyIdle);
  if (UploadProgressView* view = control_.GetProgressView()) view->HideStatusProgress();
}

void UploadController::OnProgress(const UploadNotice& notice) {
  last_value_ = notice.value;
  last_maximum_ = notice.maximum;
  UploadProgressView* view = control_.GetProgressView();
  if (view) view->ShowStatusProgress(notice.value, notice.maximum);
  const std::int32_t percentage = ProgressPercentage(notice.value, notice.maximum);
  const std::u16string file_name = notice.item ? notice.item->GetFileName() : std::u16string();
  const auto current = static_cast<std::int64_t>(notice.current);
  const auto total = static_cast<std::int64_t>(notice.total);
  // The dialog's first two lines; the third is the time estimate.
  std::u16string line1;
  std::u16string line2;
  switch (notice.status) {
    case UploadNotice::kPreparing:
      line1 = file_name;
      line2 = settings_.progress.preparingData;
      FireProgressStep(u"PREPARE", percentage, current, total, line1);
      break;
    case UploadNotice::kUploading: {
      // A notice that names no item stands for the part after the files, so the dialog shows the
      // waiting-for-response text.
      line1 = notice.item ? file_name : settings_.progress.waitingForResponse;
      const SizeUnits& units = settings_.progress.sizeUnits;
      line2 = ReplacePlaceholder(ReplacePlaceholder(settings_.progress.sent, u"[Current]",
                                                    FormatSize(notice.current, units)),
                                 u"[Total]", FormatSize(notice.total, units));
      FireProgressStep(u"UPLOAD", percentage, current, total, file_name);
      break;
    }
    case UploadNotice::kWaiting:
      // A total of 30000 and a current of 12000 show a duration of 18; once current reaches total
      // it shows 0, since the check keeps the subtraction from going below zero.
      line1 =
          FormatDuration(notice.total > notice.current ? (notice.total - notice.current) / 1000 : 0,
                         settings_.progress.durationUnits);
      line2 = settings_.progress.waitingForRetry;
      FireProgressStep(u"WAITING", percentage, current, total, line2);
      break;
    default:
      // An unknown status neither raises an event nor touches the dialog.
      return;
  }
  // A handler may have stopped the upload or closed the window meanwhile.
  if ((view = control_.GetProgressView())) {
    view->UpdateProgressDialog(notice.maximum, notice.value, line1, line2, GetTimeEstimateText(),
                               notice.item);
  }
}

void UploadController::FireProgressStep(std::u16string_view status, std::int32_t percentage,
                                        std::int64_t current, std::int64_t total,
                                        std::u16string_view text) {
  ProgressStep step{std::u16string(status), percentage, current, total, std::u16string(text)};
  // An empty optional never compares equal to a step, so only a repeat of the last raised step is
  // skipped.
  if (step == last_step_) return;
  last_step_ = std::move(step);
  control_.GetUploadEvents().FireProgress(status, percentage, current, total, text);
}

void UploadController::OnItemUploaded(const UploadNotice& notice) {
  if (notice.item && settings_.uncheckUploadedFiles) {
    control_.OnItemUploaded(*notice.item);
  }
}

void UploadController::OnCompleted(const UploadNotice& notice) {
  // The busy state is left before "COMPLETE" is raised, so a handler of that event can start a new
  // session.
  LeaveBusyState();
  if (settings_.showUploadCompleteMessage) ShowMessage(settings_.uploadCompleteText);
  if (UploadProgressView* view = control_.GetProgressView()) view->CloseProgressDialog(true);
  control_.GetUploadEvents().FireProgress(u"COMPLETE", 0, 0, 0,
                                          PageMayReadAnswer(notice) ? notice.body : u"");
  if (!settings_.redirectUrl.empty()) {
    // Navigation is posted, not done here, so it runs only after the "COMPLETE" handlers have
    // returned; Navigate then reads settings_ as they are at that time.
    control_.GetWindowDispatcher().PostMessage(target_,
                                               dispatch::Message{kNavigateMessage, 0, nullptr});
  }
}

void UploadController::OnFailed(const UploadNotice& notice) {
  std::u16string text =
      GetUploadErrorText(notice.code, settings_.showDebugWindow, settings_.failures);
  // Only the server-not-found text takes "[Name]", filled with the host name of the first target.
  if (notice.code == kResourceNotFound) {
    text = ReplacePlaceholder(std::move(text), u"[Name]",
                              HostNameOf(targets_.empty() ? std::u16string() : targets_.front()));
  }
  ShowMessage(text);
  const bool readable = PageMayReadAnswer(notice);
  // With the debug window on, an answer the page may not read is swapped for kHiddenAnswerPage
  // rather than left out.
  if (settings_.showDebugWindow && !notice.body.empty()) {
    if (HostPage* page = control_.GetHostPage()) {
      page->ShowDebugPage(readable ? notice.body : std::u16string(kHiddenAnswerPage));
    }
  }
  // A cancel raises "CANCEL" without a body or an error value; every other code raises "ERROR"
  // with ErrorValue.
  if (notice.code == com::E_ABORT) {
    control_.GetUploadEvents().FireProgress(u"CANCEL", 0, 0, 0, u"");
  } else {
    control_.GetUploadEvents().FireProgress(u"ERROR", 0, 0, ErrorValue(notice.code),
                                            readable ? notice.body : u"");
  }
  if (UploadProgressView* view = control_.GetProgressView()) view->CloseProgressDialog(false);
  // Here the busy state is left last, so during the "CANCEL" and "ERROR" handlers the control is
  // still busy and Send or SendItem from them returns false.
  LeaveBusyState();
}

void UploadController::OnLoginNeeded(const UploadNotice& notice) {
  if (!notice.login) return;
  // Answered however the asking ends, so that the worker never waits on a question dropped
  // by a failure here.
  std::optional<net::Credentials> answer;
  Pixova::CatchAll([&] { answer = control_.AskLogin(notice.login->Prompt()); });
  notice.login->Answer(std::move(answer));
}

bool UploadController::PageMayReadAnswer(const UploadNotice& notice) {
  HostPage* page = control_.GetHostPage();
  // With no host page there is nobody to keep the answer from.
  if (!page) return true;
  return page->MayReadAnswer(notice.answerPath, notice.headers, sent_cookies_);
}

void UploadController::Navigate() {
  // An empty redirect address, or a control without a page, makes this do nothing.
  const std::u16string address = settings_.redirectUrl;
  if (HostPage* page = control_.GetHostPage(); page && !address.empty()) page->Navigate(address);
}

}  // namespace upload
