/*
 * Builds the upload progress dialog from the control's property record and places its children by
 * hand. The left column holds the first line, the bar, two more lines and the close box; the right
 * column holds the framed picture above the button. The constructor fixes the height once from the
 * font and picture size, and resizeEvent recomputes each child's rectangle from the current width.
 * Update feeds the bar, the lines and the item. The button and Escape both run the owner's
 * callback, and close requests are ignored.
 */
#include "ui/UploadProgressDialog.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QIcon>
#include <algorithm>

#include "control/PropertyRecord.h"
#include "ui/ColorConversion.h"
#include "ui/InterfaceFont.h"
#include "ui/PaintedIcon.h"
#include "ui/ThumbnailWindow.h"

namespace ui {
namespace {

using Sendora::PropertyId;

// The dialog's template, in dialog units.
constexpr int kLineHeightUnits = 10;
constexpr int kButtonWidthUnits = 49;
constexpr int kButtonHeightUnits = 14;
constexpr int kMinimumWidth = 150;
constexpr int kBarRange = 10000;

QString Text(const Sendora::PropertyRecord& properties, PropertyId id) {
  return QString::fromStdU16String(properties.Text(id));
}

}  // namespace

UploadProgressDialog::UploadProgressDialog(QWidget* parent,
                                           const Sendora::PropertyRecord& properties,
                                           std::function<void()> onButton)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      on_button_(std::move(onButton)),
      bar_(new QProgressBar(this)),
      close_box_(new QCheckBox(this)),
      picture_area_(new QFrame(this)),
      picture_(new ThumbnailWindow(picture_area_)),
      button_(new QPushButton(this)),
      picture_size_(properties.Integer(PropertyId::PreviewThumbnailSize)) {
  setModal(false);
  // Its sizes are counted in dialog units of this font.
  setFont(InterfaceFont());
  setWindowTitle(Text(properties, PropertyId::ProgressDialogTitleText));
  bar_->setAccessibleName(windowTitle());
  setWindowIcon(IconOf(ArrowIcon::Upload));
  // The three labels are children of the dialog, which deletes them; resizeEvent gives them their
  // places.
  for (auto*& line : lines_) line = new ElidedLabel(this);

  const QString closeText =
      Text(properties, PropertyId::ProgressDialogCloseWhenUploadCompletesText);
  close_box_->setText(closeText);
  close_box_->setChecked(true);
  // An empty text hides the box, and ClosesWhenComplete then counts it as checked.
  close_box_->setVisible(!closeText.isEmpty());

  button_->setText(Text(properties, PropertyId::ProgressDialogCancelButtonText));
  button_->setDefault(true);
  connect(button_, &QPushButton::clicked, this, [this] {
    if (on_button_) on_button_();
  });

  bar_->setRange(0, kBarRange);
  bar_->setValue(0);
  bar_->setTextVisible(false);
  // These match the bar's initial state, so a first Update with maximum 10000 and position 0
  // leaves the bar alone.
  last_maximum_ = kBarRange;
  last_position_ = 0;

  // A bordered box around the picture of the item being worked on.
  picture_area_->setFrameShape(QFrame::Box);
  picture_area_->setLineWidth(1);
  picture_->SetBackground(ToQColor(properties.Color(PropertyId::PaneBackgroundColor)));

  // Width: the property (at least 150), or enough for the picture. The height holds the
  // picture and the button, or the five rows of the left column, whichever is taller.
  const int T = picture_size_;
  const int requested =
      std::max(properties.Integer(PropertyId::ProgressDialogWidth), kMinimumWidth);
  // With the property at 100 and T 96, the minimum 150 is kept because 150 is at least 110; with T
  // 200 the width becomes 214, since the picture column needs T plus 14.
  const int width = requested >= T + 14 ? requested : T + 14;
  line_height_ = DialogY(kLineHeightUnits);
  // With a font 16 pixels high and T 96, the button is 14*16/8 = 28, so the right column needs
  // 96+28+19 = 143; the line height is 20 and the left column needs 130, so the height is 143.
  client_height_ = std::max(T + DialogY(kButtonHeightUnits) + 19, 5 * line_height_ + 30);
  setMinimumWidth(T + 14);
  setFixedHeight(client_height_);
  resize(width, client_height_);
}

int UploadProgressDialog::DialogX(int units) const {
  // With an average character width of 7, 49 units give 49*7/4 = 85 pixels; integer division
  // rounds down.
  return units * QFontMetrics(font()).averageCharWidth() / 4;
}

int UploadProgressDialog::DialogY(int units) const {
  return units * QFontMetrics(font()).height() / 8;
}

void UploadProgressDialog::resizeEvent(QResizeEvent*) {
  const int T = picture_size_;
  const int h = line_height_;
  const int bw = DialogX(kButtonWidthUnits);
  const int bh = DialogY(kButtonHeightUnits);
  const int CW = width();
  // Left column width: the client width less the wider of the framed picture (T+4) and the button,
  // less 15 pixels of margins. With CW 300, T 96 and a button 85 wide, L = 300-100-15 = 185; it
  // never goes below 0.
  const int L = std::max(0, CW - std::max(T + 4, bw) - 15);
  lines_[0]->setGeometry(5, 5, L, h);
  bar_->setGeometry(5, h + 10, L, h);
  lines_[1]->setGeometry(5, 2 * h + 15, L, h);
  lines_[2]->setGeometry(5, 3 * h + 20, L, h);
  close_box_->setGeometry(5, 4 * h + 25, L, h);
  // The frame ends 3 pixels from the right edge, and the picture fills the frame's contents inside
  // its 1-pixel border.
  picture_area_->setGeometry(CW - T - 7, 3, T + 4, T + 4);
  picture_->setGeometry(picture_area_->contentsRect());
  button_->setGeometry(CW - bw - 5, client_height_ - bh - 5, bw, bh);
}

void UploadProgressDialog::Update(int maximum, int position, const QString& line1,
                                  const QString& line2, const QString& line3,
                                  std::shared_ptr<selection::PaneItem> item) {
  // Only a changed value reaches the bar, so repeated identical updates do not touch it.
  if (maximum != last_maximum_) {
    last_maximum_ = maximum;
    bar_->setRange(0, maximum);
  }
  if (position != last_position_) {
    last_position_ = position;
    bar_->setValue(position);
  }
  lines_[0]->SetText(line1);
  lines_[1]->SetText(line2);
  lines_[2]->SetText(line3);
  picture_->SetItem(std::move(item));
}

const QString& UploadProgressDialog::Line(int line) const {
  return lines_[std::clamp(line, 1, 3) - 1]->Text();
}

ElidedLabel& UploadProgressDialog::Label(int line) {
  return *lines_[std::clamp(line, 1, 3) - 1];
}

bool UploadProgressDialog::ClosesWhenComplete() const {
  return close_box_->isHidden() || close_box_->isChecked();
}

void UploadProgressDialog::TurnIntoCloseButton(const QString& text) {
  button_->setText(text);
  // Only the text and the flag change: the button still runs the owner's callback, which can read
  // IsCompleted to tell Close from Cancel.
  completed_ = true;
}

void UploadProgressDialog::reject() {
  // Escape does what the button does; the owner decides when the dialog goes.
  if (on_button_) on_button_();
}

void UploadProgressDialog::closeEvent(QCloseEvent* event) {
  // The dialog has no close box of its own; only its owner closes it.
  event->ignore();
}

}  // namespace ui
