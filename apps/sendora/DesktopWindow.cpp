/*
 * Builds the desktop main window around the control's window and keeps the control's Action
 * property holding an address to send to. At construction it takes the remembered address when
 * none was given, registers itself as the control's host and subscribes a sink to the control's
 * events; the destructor undoes these before deleting the control's window. When BeforeUpload
 * fires with files to send and no address, the user is asked, and a refusal cancels the upload
 * with a message. Debug pages open as separate windows, tracked by QPointer so that closed ones
 * drop out of DebugWindows.
 */
#include "apps/sendora/DesktopWindow.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QMenuBar>
#include <QMessageBox>

#include "apps/page/DebugWindow.h"
#include "apps/sendora/DesktopAddress.h"
#include "control/ControlEvents.h"
#include "control/PropertyTable.h"
#include "ui/panes/FilePanes.h"

namespace sendora_cli {
namespace {

using Sendora::PropertyId;

// What Action holds until an address is given: the page's own address, and there is none.
constexpr std::u16string_view kNoAddress = u".";

const QString kMissingAddressText = QStringLiteral(
    "There is no address to send the files to. Choose one with Upload > Address to send to, "
    "then send again.");

}  // namespace

DesktopWindow::DesktopWindow(Sendora::Sendora3& control)
    : control_(control),
      window_(new ui::ControlWindow(control, ui::FilePanes(ui::PaneFactory::Standard()))) {
  setWindowTitle(QStringLiteral("Sendora"));
  setCentralWidget(window_);
  QMenu* upload = menuBar()->addMenu(QStringLiteral("&Upload"));
  address_action_ = upload->addAction(QStringLiteral("&Address to send to..."), this,
                                      [this] { ChooseAddress(); });
  upload->addSeparator();
  upload->addAction(QStringLiteral("&Quit"), QKeySequence::Quit, this, &QWidget::close);

  // An address given on the command line stands; otherwise the one remembered, if any.
  if (!HasAddress()) {
    if (const std::optional<QString> remembered = DesktopAddress::Remembered()) {
      SetAction(*remembered);
    }
  }
  control_.SetHost(this);
  // Only BeforeUpload is answered, and only when the caller supplies a result slot; every other
  // event is acknowledged with S_OK and otherwise ignored.
  sink_ = com::MakeObject<com::DispatchSink>(
      [this](com::DISPID id, std::span<com::Variant>, com::Variant* result) {
        if (id == static_cast<com::DISPID>(Sendora::EventId::BeforeUpload) && result) {
          *result = com::Variant(BeforeUpload());
        }
        return com::S_OK;
      });
  // cookie_ keeps the subscription so that the destructor can end it.
  control_.Events().Point().Advise(static_cast<com::IDispatch*>(sink_.Get()), &cookie_);
}

DesktopWindow::~DesktopWindow() {
  // Unsubscribing and clearing the host first stops events and host calls from reaching a window
  // that is being destroyed.
  control_.Events().Point().Unadvise(cookie_);
  control_.SetHost(nullptr);
  // QPointer is null for debug windows already destroyed, and deleting a null pointer does
  // nothing, so only the open ones are deleted.
  for (const auto& window : debug_windows_) delete window.data();
  // The control's window goes first: it detaches itself from the control.
  delete window_;
}

void DesktopWindow::ResizeControl(int width, int height) {
  // The menu bar's preferred height is added so the central area gets the requested height.
  resize(width, height + menuBar()->sizeHint().height());
}

bool DesktopWindow::HasAddress() const {
  // Any text other than "." counts as an address here, an empty one included.
  return control_.Properties().Text(PropertyId::Action) != kNoAddress;
}

void DesktopWindow::SetAction(const QString& address) {
  control_.Properties().PutText(PropertyId::Action, com::Bstr(address.toStdU16String()));
}

bool DesktopWindow::ChooseAddress() {
  QString text = HasAddress()
                     ? QString::fromStdU16String(control_.Properties().Text(PropertyId::Action))
                     : QStringLiteral("https://");
  // Each pass shows a fresh dialog holding the last text, so after the warning an unusable entry
  // comes back for editing; cancelling at any point returns false without touching Action.
  for (;;) {
    QInputDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Address to send to"));
    dialog.setLabelText(QStringLiteral("The address of the server the files are sent to:"));
    dialog.setTextValue(text);
    dialog.resize(420, dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted) return false;
    text = dialog.textValue().trimmed();
    if (DesktopAddress::IsUsable(text)) break;
    QMessageBox::warning(this, QStringLiteral("Address to send to"),
                         QStringLiteral("\"%1\" is no address to send to: it starts with http:// "
                                        "or https:// and names a server.")
                             .arg(text));
  }
  SetAction(text);
  // The address is used for this run even when remembering it fails; Remember reports that failure
  // itself.
  DesktopAddress::Remember(text);
  return true;
}

std::int32_t DesktopWindow::BeforeUpload() {
  constexpr std::int32_t kGoOn = -1;
  constexpr std::int32_t kCancel = 0;
  // Nothing to send is the control's own refusal; an address would not change it.
  if (HasAddress() || control_.UploadList().UploadFileCount() == 0) return kGoOn;
  if (ChooseAddress()) return kGoOn;
  ShowMessageBox(kMissingAddressText.toStdU16String(),
                 control_.Properties().Text(PropertyId::MessageBoxTitleText));
  return kCancel;
}

void DesktopWindow::ShowMessageBox(std::u16string_view text, std::u16string_view caption) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdU16String(std::u16string(caption)),
                  QString::fromStdU16String(std::u16string(text)), QMessageBox::Ok, this);
  box.exec();
}

void DesktopWindow::ShowDebugPage(std::u16string_view body) {
  auto* window = new page::DebugWindow(QString::fromStdU16String(std::u16string(body)));
  // Tracked through a QPointer, which becomes null when the window is destroyed elsewhere, so
  // DebugWindows and the destructor skip it then.
  debug_windows_.emplace_back(window);
  window->show();
}

std::vector<QWidget*> DesktopWindow::DebugWindows() const {
  std::vector<QWidget*> open;
  for (const auto& window : debug_windows_) {
    if (window) open.push_back(window.data());
  }
  return open;
}

}  // namespace sendora_cli
