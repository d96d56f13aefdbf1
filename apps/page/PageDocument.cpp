/*
 * Holds the controls and script-visible objects of one page and turns the bridge script's JSON
 * requests into calls on them. Every object script can reach gets an int handle in objects_ from
 * one counter. Control events become script run in the page. They are held while a request is
 * being answered, and BeforeUpload is answered at once, either from the page's answers or by
 * running script and waiting. Cookies, form fields, navigation and answer checks go through the
 * host.
 */
#include "apps/page/PageDocument.h"

#include <QJsonDocument>
#include <QMessageBox>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "apps/page/PageHost.h"
#include "apps/page/VariantJson.h"
#include "apps/page/WebOrigin.h"
#include "control/IControlSite.h"
#include "control/ShippedModule.h"
#include "platform/com/PropertyBag.h"
#include "platform/registry/ClassActivation.h"

namespace page {
namespace {

// Every answer carries ok; a success also carries value, which is null when none is given.
QJsonObject Success(const QJsonValue& value = QJsonValue()) {
  return {{"ok", true}, {"value", value}};
}

QJsonObject Failure(com::HRESULT code, const QString& text = {}) {
  // The code is cast to unsigned, so a negative HRESULT prints as its eight hex digits, and 5
  // would print as 0x00000005; that hex goes into the default text.
  const QString hex =
      QStringLiteral("0x%1").arg(static_cast<std::uint32_t>(code), 8, 16, QLatin1Char('0'));
  return {{"ok", false},
          {"code", static_cast<double>(code)},
          {"error",
           text.isEmpty() ? QStringLiteral("The control failed the call (%1)").arg(hex) : text}};
}

QString JsonText(const QJsonValue& value) {
  // A value wrapped in an array is valid JSON for any value; the brackets are cut off.
  const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  // For example, the string a becomes ["a"], and cutting the first and last byte leaves "a", a
  // literal ready to place in script.
  return QString::fromUtf8(text.mid(1, text.size() - 2));
}

QString KindName(com::MemberKind kind) {
  switch (kind) {
    case com::MemberKind::Method:
      return QStringLiteral("method");
    case com::MemberKind::ReadOnlyProperty:
      return QStringLiteral("readonly");
    // Every kind other than a method or a read-only property is named property; ScriptMembers
    // drops events before this is reached.
    default:
      return QStringLiteral("property");
  }
}

// Script sees the properties and methods; the events go to its handlers instead.
QJsonArray ScriptMembers(const std::vector<com::MemberDescription>& members) {
  QJsonArray list;
  for (const auto& member : members) {
    if (member.kind == com::MemberKind::Event) continue;
    list.append(QJsonObject{{"name", QString::fromStdU16String(member.name)},
                            {"kind", KindName(member.kind)}});
  }
  return list;
}

// The class's members from its class object, registering the shipped module's classes first
// when the class is not registered yet.
com::HRESULT ClassMembers(const std::u16string& classId,
                          std::vector<com::MemberDescription>& members) {
  void* object = nullptr;
  com::HRESULT hr = registry::GetClassObject(classId, com::IMemberList::Iid(), &object);
  // Only an unregistered class leads to registering the shipped module and one retry; any other
  // failure, or a failed registration, returns the first error.
  if (hr == com::REGDB_E_CLASSNOTREG &&
      com::Succeeded(Sendora::RegisterModule(Sendora::ShippedModule()))) {
    hr = registry::GetClassObject(classId, com::IMemberList::Iid(), &object);
  }
  if (com::Failed(hr)) return hr;
  // Adopt takes over the reference that the lookup returned.
  auto list = com::ComPtr<com::IMemberList>::Adopt(static_cast<com::IMemberList*>(object));
  return list->GetMembers(&members);
}

std::vector<upload::TextField> FieldsFromJson(const QJsonValue& value) {
  std::vector<upload::TextField> fields;
  for (const QJsonValue& pair : value.toArray()) {
    const QJsonArray entry = pair.toArray();
    // Entries that are not two-element arrays are skipped; parts that are not strings become empty
    // strings.
    if (entry.size() != 2) continue;
    fields.push_back({entry[0].toString().toStdU16String(), entry[1].toString().toStdU16String()});
  }
  return fields;
}

}  // namespace

PageDocument::PageDocument(PageHost& host, QString token) : host_(host), token_(std::move(token)) {}

PageDocument::~PageDocument() {
  // Controls go first: they may still call their site while they stop.
  controls_.clear();
  objects_.clear();
}

QJsonObject PageDocument::Answer(const QJsonObject& request) {
  // answering_ marks the time a request is handled: events are held, and BeforeUpload answers and
  // form fields are not fetched by running script.
  answering_ = true;
  const QString op = request.value("op").toString();
  QJsonObject answer;
  if (op == u"members") {
    std::vector<com::MemberDescription> members;
    const com::HRESULT hr =
        ClassMembers(request.value("classId").toString().toStdU16String(), members);
    answer = com::Failed(hr) ? Failure(hr) : Success(ScriptMembers(members));
  } else if (op == u"create") {
    answer = Create(request);
  } else if (op == u"get") {
    answer = Invoke(request, com::DISPATCH_PROPERTYGET, {});
  } else if (op == u"put") {
    answer = Invoke(request, com::DISPATCH_PROPERTYPUT, {VariantFromJson(request.value("value"))});
  } else if (op == u"call") {
    std::vector<com::Variant> args;
    for (const QJsonValue& arg : request.value("args").toArray()) {
      args.push_back(VariantFromJson(arg));
    }
    // The page's second call brings its BeforeUpload answer (-1 when it is not an int) and its
    // form fields, which serve the control's questions for this call only.
    if (request.contains("beforeUpload")) {
      call_answers_ = CallAnswers{request.value("beforeUpload").toInt(-1),
                                  FieldsFromJson(request.value("form"))};
    }
    // A call that would raise BeforeUpload before the page has answered does not run; script gets
    // needs and must call again with its answers.
    if (!call_answers_ && RaisesBeforeUpload(request, args)) {
      // The page answers first, then calls again with its answers.
      answer = {{"ok", false}, {"needs", "BeforeUpload"}};
    } else {
      // The call is made as a method or a property get, so script can reach either one with call.
      answer = Invoke(request, com::DISPATCH_METHOD | com::DISPATCH_PROPERTYGET, std::move(args));
    }
    // The answers never outlive the request they came with.
    call_answers_.reset();
  } else if (op == u"place") {
    answer = Place(request);
  } else {
    answer = Failure(com::E_INVALIDARG, QStringLiteral("Unknown request"));
  }
  answering_ = false;
  return answer;
}

QJsonObject PageDocument::Create(const QJsonObject& request) {
  const std::u16string classId = request.value("classId").toString().toStdU16String();
  void* object = nullptr;
  com::HRESULT hr = registry::CreateInstance(classId, com::IDispatch::Iid(), &object);
  if (com::Failed(hr)) return Failure(hr);
  auto dispatch = com::ComPtr<com::IDispatch>::Adopt(static_cast<com::IDispatch*>(object));

  com::PropertyBag parameters;
  for (const QJsonValue& pair : request.value("parameters").toArray()) {
    const QJsonArray entry = pair.toArray();
    if (entry.size() != 2) continue;
    parameters.Write(entry[0].toString().toStdU16String(),
                     com::Variant(entry[1].toString().toStdU16String()));
  }
  parameters.Write(
      u"_cx", com::Variant(static_cast<std::uint32_t>(std::max(0, request.value("cx").toInt()))));
  parameters.Write(
      u"_cy", com::Variant(static_cast<std::uint32_t>(std::max(0, request.value("cy").toInt()))));

  // Controls and wrapped objects draw handles from one counter, so each handle names one object in
  // objects_.
  const int handle = next_handle_++;
  auto control = std::make_unique<PageControl>(handle, request.value("name").toString(), dispatch,
                                               com::MakeObject<ControlSite>(*this));
  // The control is stored and registered before Start, since loading may already call back into
  // the document through its site.
  PageControl& started = *controls_.emplace_back(std::move(control));
  objects_[handle] = dispatch;
  hr = started.Start(parameters, [this](const PageControl& from, const QString& event,
                                        std::span<com::Variant> args, com::Variant* result) {
    return OnEvent(from, event, args, result);
  });
  if (com::Failed(hr)) {
    // The failed control is the last one added, so pop_back removes it and objects_ forgets its
    // handle.
    controls_.pop_back();
    objects_.erase(handle);
    return Failure(hr);
  }
  return Success(handle);
}

QJsonObject PageDocument::Invoke(const QJsonObject& request, std::uint16_t flags,
                                 std::vector<com::Variant> args) {
  const auto found = objects_.find(request.value("handle").toInt());
  if (found == objects_.end()) return Failure(com::E_INVALIDARG, QStringLiteral("No such object"));
  const com::ComPtr<com::IDispatch> object = found->second;
  const std::u16string name = request.value("name").toString().toStdU16String();
  const std::u16string_view names[] = {name};
  com::DISPID id = com::DISPID_UNKNOWN;
  if (const com::HRESULT hr = object->GetIDsOfNames(names, {&id, 1}); com::Failed(hr)) {
    return Failure(hr);
  }
  com::Variant result;
  com::ExceptionInfo exception;
  const com::HRESULT hr = object->Invoke(id, flags, args, &result, &exception);
  if (com::Failed(hr)) {
    // An exception's own code is the error script sees, as with any automation object.
    const com::HRESULT code =
        hr == com::DISP_E_EXCEPTION && com::Failed(exception.code) ? exception.code : hr;
    return Failure(code, QString::fromStdU16String(exception.description));
  }
  return Success(JsonFromVariant(
      result, [this](com::ComPtr<com::IUnknown> value) { return Wrap(std::move(value)); }));
}

bool PageDocument::RaisesBeforeUpload(const QJsonObject& request,
                                      std::span<const com::Variant> args) const {
  const auto found = objects_.find(request.value("handle").toInt());
  if (found == objects_.end()) return false;
  // Only objects that can preview a call are asked; the rest never need answers first.
  const auto preview = found->second.As<Sendora::ICallPreview>();
  if (!preview) return false;
  const std::u16string name = request.value("name").toString().toStdU16String();
  const std::u16string_view names[] = {name};
  com::DISPID id = com::DISPID_UNKNOWN;
  if (com::Failed(found->second->GetIDsOfNames(names, {&id, 1}))) return false;
  // The event's identifier, from the object's own description of its events.
  std::vector<com::MemberDescription> members;
  if (const auto list = found->second.As<com::IMemberList>()) list->GetMembers(&members);
  for (const auto& member : members) {
    if (member.kind != com::MemberKind::Event || member.name != u"BeforeUpload") continue;
    bool raises = false;
    // The first BeforeUpload event found decides: the preview tells whether calling this member
    // with these arguments would raise it.
    return com::Succeeded(preview->WillRaise(id, args, member.id, &raises)) && raises;
  }
  return false;
}

QJsonValue PageDocument::Wrap(com::ComPtr<com::IUnknown> object) {
  auto dispatch = object.As<com::IDispatch>();
  // An object without IDispatch reaches script as null.
  if (!dispatch) return QJsonValue(QJsonValue::Null);
  std::vector<com::MemberDescription> members;
  if (auto list = object.As<com::IMemberList>()) list->GetMembers(&members);
  // Each wrap takes a new handle, even for an object that was already wrapped.
  const int handle = next_handle_++;
  objects_[handle] = dispatch;
  return QJsonObject{{"object", handle}, {"members", ScriptMembers(members)}};
}

QJsonObject PageDocument::Place(const QJsonObject& request) {
  const int handle = request.value("handle").toInt();
  for (auto& control : controls_) {
    if (control->Handle() != handle) continue;
    control->SetPlace(
        QRectF(request.value("x").toDouble(), request.value("y").toDouble(),
               request.value("width").toDouble(), request.value("height").toDouble()),
        request.value("shown").toBool(), host_.Page().zoomFactor(),
        QSizeF(request.value("viewWidth").toDouble(-1), request.value("viewHeight").toDouble(-1)));
    return Success();
  }
  return Failure(com::E_INVALIDARG, QStringLiteral("No such control"));
}

QString PageDocument::FireScript(const PageControl& control, const QString& event,
                                 const QJsonArray& args) const {
  // The token, event and arguments are embedded as JSON literals; the script yields -1 when the
  // bridge script is not on the page.
  return QStringLiteral("window.__sendoraBridge ? window.__sendoraBridge.fire(%1, %2, %3, %4) : -1")
      .arg(JsonText(token_), QString::number(control.Handle()), JsonText(event), JsonText(args));
}

com::HRESULT PageDocument::OnEvent(const PageControl& control, const QString& event,
                                   std::span<com::Variant> args, com::Variant* result) {
  QJsonArray values;
  for (const com::Variant& arg : args) {
    // Objects among the event arguments are not wrapped and reach script as null.
    values.append(JsonFromVariant(arg, [](com::ComPtr<com::IUnknown>) { return QJsonValue(); }));
  }
  const QString script = FireScript(control, event, values);
  if (event == u"BeforeUpload") {
    // The control needs the answer now.
    std::int32_t answer = -1;
    if (call_answers_) {
      answer = call_answers_->beforeUpload;
    } else if (!answering_) {
      const QVariant reply = host_.RunAndWait(script);
      if (reply.isValid()) answer = reply.toInt();
    }
    if (result) *result = com::Variant(answer);
    return com::S_OK;
  }
  if (answering_) {
    // Events raised during a request are queued and run later by DeliverHeldEvents, in the order
    // they came.
    held_events_.push_back(script);
  } else {
    host_.Page().runJavaScript(script);
  }
  return com::S_OK;
}

void PageDocument::DeliverHeldEvents() {
  // The queue is taken whole and left empty, and its scripts run in the order they were held.
  for (const QString& script : std::exchange(held_events_, {})) host_.Page().runJavaScript(script);
}

std::vector<com::ComPtr<com::IUnknown>> PageDocument::PageObjects() const {
  std::vector<com::ComPtr<com::IUnknown>> objects;
  for (const auto& control : controls_) {
    // Each control's object is given as its IUnknown, in the order the controls were created.
    objects.push_back(control->Object().As<com::IUnknown>());
  }
  return objects;
}

const PageControl* PageDocument::FindControl(const QString& name) const {
  for (const auto& control : controls_) {
    // The first control with that name wins.
    if (control->Name() == name) return control.get();
  }
  return nullptr;
}

QWidget* PageDocument::ContainerWindow() const {
  return &host_.View();
}

void PageDocument::ShowMessageBox(std::u16string_view text, std::u16string_view caption) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdU16String(std::u16string(caption)),
                  QString::fromStdU16String(std::u16string(text)), QMessageBox::Ok, &host_.View());
  box.exec();
}

std::u16string PageDocument::GetCookie(std::u16string_view target) {
  const QUrl address(QString::fromStdU16String(std::u16string(target)));
  // The page's current URL decides whether the target is same-site; a cross-site target gets no
  // cookies.
  return host_.Cookies().CookieTextFor(address, host_.Page().url()).toStdU16String();
}

bool PageDocument::MayReadAnswer(const std::vector<std::u16string>& answerPath,
                                 std::u16string_view headers, bool withCookies) {
  QList<QUrl> path;
  for (const std::u16string& address : answerPath) {
    path.append(QUrl(QString::fromStdU16String(address)));
  }
  return page::MayReadAnswer(host_.Page().url(), path,
                             QString::fromStdU16String(std::u16string(headers)), withCookies);
}

std::u16string PageDocument::GetAddress() {
  return host_.Page().url().toString(QUrl::FullyEncoded).toStdU16String();
}

std::vector<upload::TextField> PageDocument::GetFormFields(std::u16string_view formName) {
  // Form fields the page sent with its call come first; during a request without them the list is
  // empty; otherwise script is run and awaited.
  if (call_answers_) return call_answers_->form;
  if (answering_) return {};
  const QVariant reply = host_.RunAndWait(
      QStringLiteral("window.__sendoraBridge ? window.__sendoraBridge.formFields(%1, %2) : []")
          .arg(JsonText(token_), JsonText(QString::fromStdU16String(std::u16string(formName)))));
  return FieldsFromJson(QJsonValue::fromVariant(reply));
}

void PageDocument::Navigate(std::u16string_view address) {
  // Navigation goes through the page's script, does not wait for a result and happens only when
  // the bridge script is present.
  host_.Page().runJavaScript(
      QStringLiteral("window.__sendoraBridge && window.__sendoraBridge.navigate(%1, %2)")
          .arg(JsonText(token_), JsonText(QString::fromStdU16String(std::u16string(address)))));
}

void PageDocument::ShowDebugPage(std::u16string_view body) {
  host_.ShowDebugPage(QString::fromStdU16String(std::u16string(body)));
}

}  // namespace page
