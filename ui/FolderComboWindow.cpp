#include "ui/FolderComboWindow.h"

#include <QComboBox>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include "ui/ColorConversion.h"
#include "ui/InterfaceFont.h"
#include "ui/TileIcons.h"

namespace ui {
namespace {

// Each level of the drop-down list stands this much further right.
constexpr int kIndentPixels = 10;
constexpr int kSmallIconSize = 16;
constexpr int kIndentRole = Qt::UserRole + 1;

// Draws an entry of the open list indented by its level.
class IndentDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem indented = option;
    indented.rect.setLeft(option.rect.left() + index.data(kIndentRole).toInt() * kIndentPixels);
    QStyledItemDelegate::paint(painter, indented, index);
  }
};

}  // namespace

// The list reports its opening before it opens, so that the control can fill it, and its
// closing after the choice made in it has been reported.
class FolderComboWindow::DropDownList final : public QComboBox {
 public:
  DropDownList(Sendora::Sendora3Combo& control, QWidget* parent)
      : QComboBox(parent), control_(control) {
    setItemDelegate(new IndentDelegate(this));
    setIconSize(QSize(kSmallIconSize, kSmallIconSize));
    connect(this, &QComboBox::activated, this, [this](int index) { control_.OnChoose(index); });
  }

  void showPopup() override {
    control_.OnDropDown();
    QComboBox::showPopup();
  }

  void hidePopup() override {
    QComboBox::hidePopup();
    // A choice made in the list is reported (activated) once the list has closed.
    QTimer::singleShot(0, this, [this] { control_.OnCloseUp(currentIndex()); });
  }

 private:
  Sendora::Sendora3Combo& control_;
};

FolderComboWindow::FolderComboWindow(Sendora::Sendora3Combo& control, QWidget* parent)
    : QWidget(parent), control_(control), icons_(kSmallIconSize) {
  setObjectName(QStringLiteral("Sendora3Combo"));
  setFont(InterfaceFont());
  // A Qt combo box is as tall as its closed field: it fills the inner rectangle from the start.
  list_ = new DropDownList(control_, this);
  ApplyLayout();
  control_.AttachWindow(this);
  list_->show();
}

FolderComboWindow::~FolderComboWindow() {
  control_.AttachWindow(nullptr);
}

QComboBox* FolderComboWindow::List() const {
  return list_;
}

QIcon FolderComboWindow::IconOf(const shell::Pidl& item) {
  const int index = icons_.IndexOf(item, false);
  if (index < 0) return {};
  if (const auto found = pictures_.find(index); found != pictures_.end()) return *found;
  const QIcon picture = TileIcons::IconOf(icons_.FileOf(index), kSmallIconSize);
  pictures_.insert(index, picture);
  return picture;
}

void FolderComboWindow::SetEntries(const std::vector<Sendora::FolderComboEntry>& entries,
                                   int selected) {
  const QSignalBlocker quiet(list_);
  list_->clear();
  for (const Sendora::FolderComboEntry& entry : entries) {
    list_->addItem(IconOf(entry.location.GetPidl()),
                   QString::fromStdU16String(entry.location.GetDisplayName()));
    list_->setItemData(list_->count() - 1, entry.indent, kIndentRole);
  }
  list_->setCurrentIndex(selected);
}

void FolderComboWindow::ApplyLayout() {
  const int padding = control_.Padding();
  list_->setGeometry(padding, padding, width() - 2 * padding, height() - 2 * padding);
}

void FolderComboWindow::resizeEvent(QResizeEvent*) {
  ApplyLayout();
}

void FolderComboWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(control_.BackgroundColor()));
}

}  // namespace ui
