#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control/MethodTable.h"
#include "control/PropertyTable.h"
#include "control/Sendora3.h"
#include "platform/com/DispatchSink.h"
#include "platform/dispatch/QtDispatcher.h"
#include "tests/support/ControlProbe.h"
#include "tests/support/TemporaryHome.h"
#include "ui/ControlWindow.h"

namespace uitest {

using ui::Child;

// A control on the Qt dispatcher with its window, recording every event the page would get
// and every message box the visitor would see (each answered with OK).
class WindowFixture : public ::testing::Test {
 public:
  WindowFixture() {
    control_ = com::MakeObject<Sendora::Sendora3>(nullptr, &dispatcher_);
    sink_ = com::MakeObject<com::DispatchSink>(
        [this](com::DISPID id, std::span<com::Variant> args, com::Variant*) {
          testsupport::ReceivedEvent event{id, {}};
          for (const auto& arg : args) event.args.push_back(testsupport::ArgumentText(arg));
          events_.push_back(std::move(event));
          if (onEvent_) onEvent_(events_.back());
          return com::S_OK;
        });
    control_->Events().Point().Advise(static_cast<com::IDispatch*>(sink_.Get()), &cookie_);
  }

  ~WindowFixture() override {
    window_.reset();
    control_->Uploads().Shutdown();
    control_->Events().Point().Unadvise(cookie_);
  }

  // Writes a property as script would.
  void Put(std::u16string_view name, com::Variant value) {
    const Sendora::PropertyInfo* info = Sendora::FindProperty(name);
    ASSERT_NE(info, nullptr);
    com::Variant args[] = {std::move(value)};
    ASSERT_EQ(control_->Invoke(static_cast<com::DISPID>(info->id), com::DISPATCH_PROPERTYPUT, args,
                               nullptr, nullptr),
              com::S_OK);
  }
  std::int32_t Integer(Sendora::PropertyId id) { return control_->Properties().Integer(id); }

  // Calls a method as script would and gives its result.
  com::Variant Call(Sendora::MethodId method, std::vector<com::Variant> args = {}) {
    com::Variant result;
    EXPECT_TRUE(com::Succeeded(control_->Invoke(static_cast<com::DISPID>(method),
                                                com::DISPATCH_METHOD, args, &result, nullptr)));
    return result;
  }
  bool GoTo(const std::u16string& text) {
    return Call(Sendora::MethodId::GoToFolder, {com::Variant(text)}).Bool();
  }

  // Runs `answer` once on the next dialog of type T that becomes the modal one: the dialogs
  // run their own event loop, so the test answers from a timer inside it. A dialog the
  // answer did not close within the limit fails the test and is cancelled, so that the
  // test goes on instead of waiting for ever in the dialog's loop.
  template <class T>
  void WhenShown(std::function<void(T&)> answer, int limitMs = 20000) {
    auto* timer = new QTimer(window_.get());
    QObject::connect(timer, &QTimer::timeout, [timer, answer, limitMs] {
      auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      timer->stop();
      timer->deleteLater();
      answer(*dialog);
      QTimer::singleShot(limitMs, dialog, [dialog] {
        if (!dialog->isVisible()) return;
        ADD_FAILURE() << "the dialog stayed open after the test had answered it";
        dialog->reject();
      });
    });
    timer->start(20);
  }

  // Creates the window at the given size and lets the deferred initialisation run.
  ui::ControlWindow& Open(int width, int height,
                          ui::PaneFactory panes = ui::PaneFactory::Placeholders()) {
    window_ = std::make_unique<ui::ControlWindow>(*control_, std::move(panes));
    window_->resize(width, height);
    window_->show();
    Pump([this] { return Count(Sendora::EventId::InitComplete) > 0; });
    return *window_;
  }

  QRect RectOf(Child child) {
    QWidget* widget = window_->ChildWidget(child);
    return widget && widget->isVisible() ? widget->geometry() : QRect();
  }
  QPushButton* Button(Child child) {
    return static_cast<QPushButton*>(window_->ChildWidget(child));
  }

  int Count(Sendora::EventId id) const {
    int count = 0;
    for (const auto& event : events_) count += event.id == static_cast<com::DISPID>(id);
    return count;
  }
  std::vector<testsupport::ReceivedEvent> EventsOf(Sendora::EventId id) const {
    std::vector<testsupport::ReceivedEvent> found;
    for (const auto& event : events_) {
      if (event.id == static_cast<com::DISPID>(id)) found.push_back(event);
    }
    return found;
  }

  // Runs the event loop until `done` or the limit; returns whether `done` became true.
  static bool Pump(const std::function<bool()>& done, int limitMs = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
      if (clock.elapsed() > limitMs) return false;
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      QTest::qWait(5);
    }
    return true;
  }

  // Every message box that opens is recorded with its owner and closed with OK.
  struct SeenBox {
    std::string text;
    std::string caption;
    QWidget* owner = nullptr;
  };
  void AnswerMessageBoxes() {
    box_watch_ = std::make_unique<QTimer>();
    QObject::connect(box_watch_.get(), &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      boxes_.push_back(
          {box->text().toStdString(), box->windowTitle().toStdString(), box->parentWidget()});
      box->button(QMessageBox::Ok)->click();
    });
    box_watch_->start(10);
  }

  // First, so the control finds its folders and registry in it.
  testsupport::TemporaryHome home_;
  dispatch::QtDispatcher dispatcher_;
  dispatch::ScopedCurrent current_{dispatcher_};
  com::ComPtr<Sendora::Sendora3> control_;
  com::ComPtr<com::DispatchSink> sink_;
  std::uint32_t cookie_ = 0;
  std::vector<testsupport::ReceivedEvent> events_;
  // Called inside each event, as a page handler is.
  std::function<void(const testsupport::ReceivedEvent&)> onEvent_;
  std::unique_ptr<ui::ControlWindow> window_;
  std::unique_ptr<QTimer> box_watch_;
  std::vector<SeenBox> boxes_;
};

}  // namespace uitest
