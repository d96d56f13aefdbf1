#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "apps/page/PageControl.h"
#include "upload/HostPage.h"

namespace page {

class PageHost;

// One document shown by the host, with the controls of its <object> tags and the objects its
// script holds. Serves the bridge's requests for that document and is the page the controls
// see (cookie, address, forms, navigation). Events raised while the page waits for a call
// are held and delivered, in order, once the call has been answered.
class PageDocument final : public upload::HostPage {
 public:
  PageDocument(PageHost& host, QString token);
  ~PageDocument();
  PageDocument(const PageDocument&) = delete;
  PageDocument& operator=(const PageDocument&) = delete;

  const QString& Token() const { return token_; }

  // One request of the page's bridge script; the answer it is to receive.
  QJsonObject Answer(const QJsonObject& request);
  // Delivers the events held back during the last request.
  void DeliverHeldEvents();

  std::vector<com::ComPtr<com::IUnknown>> PageObjects() const;
  const std::vector<std::unique_ptr<PageControl>>& Controls() const { return controls_; }
  const PageControl* FindControl(const QString& name) const;
  void ShowMessageBox(std::u16string_view text, std::u16string_view caption);
  // Where the controls' windows go: the view, over the page.
  QWidget* ContainerWindow() const;

  // upload::HostPage
  std::u16string GetCookie(std::u16string_view target) override;
  bool MayReadAnswer(const std::vector<std::u16string>& answerPath, std::u16string_view headers,
                     bool withCookies) override;
  std::u16string GetAddress() override;
  std::vector<upload::TextField> GetFormFields(std::u16string_view formName) override;
  void Navigate(std::u16string_view address) override;
  void ShowDebugPage(std::u16string_view body) override;

 private:
  // What the page answered for a call before making it (it cannot answer during the call).
  struct CallAnswers {
    std::int32_t beforeUpload = -1;
    std::vector<upload::TextField> form;
  };

  QJsonObject Create(const QJsonObject& request);
  QJsonObject Invoke(const QJsonObject& request, std::uint16_t flags,
                     std::vector<com::Variant> args);
  QJsonObject Place(const QJsonObject& request);
  // Whether the call `request` asks for raises BeforeUpload, whose answer the page must give
  // before the call.
  bool RaisesBeforeUpload(const QJsonObject& request, std::span<const com::Variant> args) const;
  QJsonValue Wrap(com::ComPtr<com::IUnknown> object);
  com::HRESULT OnEvent(const PageControl& control, const QString& event,
                       std::span<com::Variant> args, com::Variant* result);
  QString FireScript(const PageControl& control, const QString& event,
                     const QJsonArray& args) const;

  PageHost& host_;
  const QString token_;
  int next_handle_ = 1;
  std::vector<std::unique_ptr<PageControl>> controls_;
  // Every object script holds a handle to, controls included.
  std::map<int, com::ComPtr<com::IDispatch>> objects_;
  // Set while a request is being answered.
  bool answering_ = false;
  std::optional<CallAnswers> call_answers_;
  std::vector<QString> held_events_;
};

}  // namespace page
