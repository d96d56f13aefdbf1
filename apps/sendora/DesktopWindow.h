#pragma once

#include <QMainWindow>
#include <QPointer>
#include <string>
#include <vector>

#include "control/IControlHost.h"
#include "control/Sendora3.h"
#include "platform/com/DispatchSink.h"
#include "ui/ControlWindow.h"
#include "upload/HostPage.h"

class QAction;

namespace sendora_cli {

// `sendora window` as a program on the desktop: the control's window under a menu, and what a
// page would give the control. There is no page to say where files go, so the address to send
// to is the user's: remembered from an earlier run, asked for on the first Send without one,
// changeable from the menu. A failed upload's answer opens in a debug window when
// ShowDebugWindow is on.
//
// Made after any other sink of the control's events is connected: its answer to BeforeUpload
// (cancel, when no address is given) must be the last one.
class DesktopWindow final : public QMainWindow,
                            public Sendora::IControlHost,
                            public upload::HostPage {
 public:
  // `control` has its parameters loaded; the window must go before it.
  explicit DesktopWindow(Sendora::Sendora3& control);
  ~DesktopWindow() override;

  ui::ControlWindow& ControlWindow() { return *window_; }
  // Sizes the window so that the control gets `width` x `height`.
  void ResizeControl(int width, int height);
  // Upload > Address to send to...
  QAction& AddressAction() { return *address_action_; }
  // Asks the user for the address to send to, the current one filled in, until a usable one
  // is given or the user cancels; a given one becomes Action and is remembered.
  bool ChooseAddress();
  // The debug windows opened and still open.
  std::vector<QWidget*> DebugWindows() const;

  // Sendora::IControlHost
  void ShowMessageBox(std::u16string_view text, std::u16string_view caption) override;
  upload::HostPage* GetHostPage() override { return this; }
  void OnItemUploaded(upload::ItemHolder&) override {}

  // upload::HostPage: no cookie, no page address, no forms; the debug page in a window.
  std::u16string GetCookie(std::u16string_view) override { return {}; }
  // No page: the user at the desktop sees every answer.
  bool MayReadAnswer(const std::vector<std::u16string>&, std::u16string_view, bool) override {
    return true;
  }
  std::u16string GetAddress() override { return {}; }
  std::vector<upload::TextField> GetFormFields(std::u16string_view) override { return {}; }
  void Navigate(std::u16string_view) override {}
  void ShowDebugPage(std::u16string_view body) override;

 private:
  // Whether Action holds an address to send to (its initial "." means the page's own).
  bool HasAddress() const;
  void SetAction(const QString& address);
  // BeforeUpload: 0 (cancel) when no address is given when asked.
  std::int32_t BeforeUpload();

  Sendora::Sendora3& control_;
  ui::ControlWindow* window_;
  QAction* address_action_;
  com::ComPtr<com::DispatchSink> sink_;
  std::uint32_t cookie_ = 0;
  std::vector<QPointer<QWidget>> debug_windows_;
};

}  // namespace sendora_cli
