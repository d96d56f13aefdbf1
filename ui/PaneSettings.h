#pragma once

#include <QColor>
#include <QString>
#include <memory>
#include <vector>

#include "control/PropertyRecord.h"
#include "control/QualityMeterFormats.h"
#include "selection/LimitChecker.h"
#include "selection/ObserverList.h"
#include "selection/PaneLayout.h"

namespace ui {

// What the file panes draw and behave by, taken from the control's properties in one go:
// views, hit tests and the item model read this snapshot, never the properties themselves.
struct PaneSettings {
  // Every field from its property.
  static PaneSettings From(const Sendora::PropertyRecord& properties);
  // Whether a write of `id` changes the snapshot.
  static bool Reads(Sendora::PropertyId id);

  selection::PaneLayout paneLayout = selection::PaneLayout::ThreePanes;
  int previewSize = 96;
  int horizontalSpacing = 15;
  int verticalSpacing = 15;
  int maxDescriptionLength = 500;
  bool showFileNames = true;
  bool showDescriptions = false;
  bool descriptionsReadOnly = false;
  bool enableRotate = true;
  bool useSystemColors = false;
  bool allowMultipleSelection = true;
  bool enableFileViewer = false;
  bool showContextMenu = true;
  bool showPasteButton = false;
  std::vector<Sendora::QualityMeterFormat> meterFormats;
  // The upload limits a tile marks its file by.
  selection::LimitChecker::Limits limits;

  QColor paneBackground;
  QColor activeFrame;
  QColor inactiveFrame;
  QColor activeSelection;
  QColor inactiveSelection;
  QColor nameActiveSelected;
  QColor nameActiveUnselected;
  QColor nameInactiveSelected;
  QColor nameInactiveUnselected;
  QColor incorrectActiveSelected;
  QColor incorrectActiveUnselected;
  QColor incorrectInactiveSelected;
  QColor incorrectInactiveUnselected;
  QColor editDescription;
  QColor meterBackground;
  QColor meterBorder;
  QColor meterHigh;
  QColor meterAcceptable;
  QColor meterLow;

  QString fileIsTooLarge;
  QString fileIsTooSmall;
  QString dimensionsTooLarge;
  QString dimensionsTooSmall;
  QString editDescriptionText;
  QString kilobytes;
  QString loadingFiles;
  QString dropFilesHere;
  QString descriptionOk;
  QString descriptionCancel;
  QString columnName;
  QString columnSize;
  QString columnType;
  QString columnModified;
  QString menuThumbnails;
  QString menuDetails;
  QString menuList;
  QString menuIcons;
  QString menuSelectAll;
  QString menuDeselectAll;
  QString menuInvertSelection;
  QString menuAddToUploadList;
  QString menuAddAllToUploadList;
  QString menuRefresh;
  QString menuRemoveFromUploadList;
  QString menuRemoveAllFromUploadList;
  // The upload pane's menu offers Paste under the Paste button's text.
  QString menuPaste;
};

// The panes' settings as they stand: a new snapshot is made when a property it reads is
// written, and handed to every listener, which draws again.
class PaneStyle final : private Sendora::IPropertyObserver {
 public:
  class Listener {
   public:
    virtual void SettingsChanged(const std::shared_ptr<const PaneSettings>& settings) = 0;

   protected:
    ~Listener() = default;
  };

  explicit PaneStyle(Sendora::PropertyRecord& properties);
  ~PaneStyle();
  PaneStyle(const PaneStyle&) = delete;
  PaneStyle& operator=(const PaneStyle&) = delete;

  const std::shared_ptr<const PaneSettings>& Current() const { return current_; }
  // Listeners are not owned; each must leave before it goes.
  void AddListener(Listener& listener) { listeners_.Add(listener); }
  void RemoveListener(Listener& listener) { listeners_.Remove(listener); }

 private:
  void PropertyWritten(Sendora::PropertyId id) override;

  Sendora::PropertyRecord& properties_;
  std::shared_ptr<const PaneSettings> current_;
  selection::ObserverList<Listener> listeners_;
};

}  // namespace ui
