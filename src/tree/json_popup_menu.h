// The JSON tree's pop-up menu: copy a node's name, value (as written, minified or formatted) or
// path, or export its value as JSON or XML. The items are created once, in the order below, when
// the tree control is created; each time the menu opens for a node it focuses and selects the
// node and shows only the items that fit it:
//
//   Copy Name                     only for a node with a member name
//   Copy Value                    always; disabled above 128 MiB
//   Copy Value As >               objects and arrays; disabled above 128 MiB
//       (Simple, hidden) Minified Value, Formatted Value
//   ---
//   Copy Path                     always
//   ---                           with Export Value As
//   Export Value As >             objects and arrays
//       JSON, Minified JSON, Formatted JSON, ---, Minified XML, Formatted XML, (---, CSV hidden)
//
// Copies and exports go to the provider, which limits, confirms, asks for the file and reports
// its own failures; names and paths go to the clipboard directly. Captions are fixed English
// texts. An item acts on the node the menu was opened for, and does nothing when that node or
// its document is gone by the time it is chosen (a reload while the menu was open).
// Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "base/document_buffer.h"
#include "core/node_store.h"
#include "core/types.h"
#include "widgets/popup_menu.h"

namespace tree {

class TVJSONViewer;

class TVJSONPopupMenu {
 public:
  // Adds the items to `menu` (the control's, which outlives this object) and takes the menu's
  // OnPopup. `popup_node` gives the node the menu was last opened for (nullptr when none or
  // freed).
  TVJSONPopupMenu(TVJSONViewer& viewer, widgets::PopupMenu& menu,
                  std::function<core::Node*()> popup_node);
  ~TVJSONPopupMenu();
  // Holds the submenus and the items' callbacks, which point back at it.
  TVJSONPopupMenu(const TVJSONPopupMenu&) = delete;
  TVJSONPopupMenu& operator=(const TVJSONPopupMenu&) = delete;

  // The get-pop-up-menu step for the popup node: focus, selection, visible and enabled items.
  void Prepare();

  // Items, owned by their menus (main menu or submenu); for the control and for tests.
  widgets::MenuItem* CopyNameItem = nullptr;
  widgets::MenuItem* CopyValueItem = nullptr;
  widgets::MenuItem* CopyValueAsItem = nullptr;
  widgets::MenuItem* CopySimpleItem = nullptr;
  widgets::MenuItem* CopyMinifiedItem = nullptr;
  widgets::MenuItem* CopyFormattedItem = nullptr;
  widgets::MenuItem* CopySeparator = nullptr;
  widgets::MenuItem* CopyPathItem = nullptr;
  widgets::MenuItem* ExportSeparator = nullptr;
  widgets::MenuItem* ExportValueAsItem = nullptr;
  widgets::MenuItem* ExportJsonItem = nullptr;
  widgets::MenuItem* ExportMinifiedJsonItem = nullptr;
  widgets::MenuItem* ExportFormattedJsonItem = nullptr;
  widgets::MenuItem* ExportXmlSeparator = nullptr;
  widgets::MenuItem* ExportMinifiedXmlItem = nullptr;
  widgets::MenuItem* ExportFormattedXmlItem = nullptr;
  widgets::MenuItem* ExportCsvSeparator = nullptr;
  widgets::MenuItem* ExportCsvItem = nullptr;

 private:
  // The popup node when it still belongs to the document the menu was opened on; else nullptr.
  core::Node* Target();
  void CopyName();
  void CopyPath();
  void CopyValue(core::TVTextFormat text_format);
  void ExportValue(core::TVFormat format, core::TVTextFormat text_format);

  TVJSONViewer& viewer_;
  widgets::PopupMenu& menu_;
  std::function<core::Node*()> popup_node_;
  std::unique_ptr<widgets::PopupMenu> copy_as_menu_;
  std::unique_ptr<widgets::PopupMenu> export_as_menu_;
  // The document the menu was opened on. Not an owner: a closed or reloaded document is freed
  // at once (the menu is often never opened again); an item chosen afterwards finds it expired.
  std::weak_ptr<const base::DocumentBuffer> opened_on_;
};

}  // namespace tree
