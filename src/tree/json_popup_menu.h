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
//
// The tree control owns the menu: it answers OnQueryTarget with the node the menu was opened for
// and its provider, and focuses the node on OnFocusNode. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "base/document_buffer.h"
#include "core/node_store.h"
#include "core/types.h"
#include "widgets/popup_menu.h"

namespace core {
class TVProvider;
}

namespace tree {

class JSONPopupMenu {
 public:
  // What the menu acts on, as the tree control has it now.
  struct PopupTarget {
    // The node the menu was last opened for; nullptr when none or freed.
    core::Node* Node = nullptr;
    // The document's provider; nullptr without a document.
    core::TVProvider* Provider = nullptr;
  };

  // Adds the items to `menu` (the control's, which outlives this object) and takes the menu's
  // OnPopup.
  explicit JSONPopupMenu(widgets::PopupMenu& menu);
  ~JSONPopupMenu();
  // Holds the submenus and the items' callbacks, which point back at it.
  JSONPopupMenu(const JSONPopupMenu&) = delete;
  JSONPopupMenu& operator=(const JSONPopupMenu&) = delete;

  // --- Callbacks out, set by the tree control ---------------------------------------------------
  // Asked when the menu opens and when an item is chosen.
  std::function<PopupTarget()> OnQueryTarget;
  // The menu opens for `node`: the tree focuses and selects it.
  std::function<void(core::Node* node)> OnFocusNode;

  // --- The items, for tests ---------------------------------------------------------------------
  widgets::MenuItem* CopyNameItem() { return CopyNameItem_; }
  widgets::MenuItem* CopyValueItem() { return CopyValueItem_; }
  widgets::MenuItem* CopyMinifiedItem() { return CopyMinifiedItem_; }
  widgets::MenuItem* CopyFormattedItem() { return CopyFormattedItem_; }
  widgets::MenuItem* CopyPathItem() { return CopyPathItem_; }
  widgets::MenuItem* ExportValueAsItem() { return ExportValueAsItem_; }
  widgets::MenuItem* ExportFormattedXmlItem() { return ExportFormattedXmlItem_; }

 private:
  // The get-pop-up-menu step for the target's node: focus, selection, visible and enabled items.
  void Prepare();
  PopupTarget Query() const { return OnQueryTarget ? OnQueryTarget() : PopupTarget{}; }
  // The target when its node still belongs to the document the menu was opened on; else empty.
  PopupTarget Target();
  void CopyName();
  void CopyPath();
  void CopyValue(core::TVTextFormat text_format);
  void ExportValue(core::TVFormat format, core::TVTextFormat text_format);

  widgets::PopupMenu& menu_;
  std::unique_ptr<widgets::PopupMenu> copy_as_menu_;
  std::unique_ptr<widgets::PopupMenu> export_as_menu_;
  // Items, owned by their menus (the main menu or a submenu).
  widgets::MenuItem* CopyNameItem_ = nullptr;
  widgets::MenuItem* CopyValueItem_ = nullptr;
  widgets::MenuItem* CopyValueAsItem_ = nullptr;
  widgets::MenuItem* CopySimpleItem_ = nullptr;
  widgets::MenuItem* CopyMinifiedItem_ = nullptr;
  widgets::MenuItem* CopyFormattedItem_ = nullptr;
  widgets::MenuItem* CopySeparator_ = nullptr;
  widgets::MenuItem* CopyPathItem_ = nullptr;
  widgets::MenuItem* ExportSeparator_ = nullptr;
  widgets::MenuItem* ExportValueAsItem_ = nullptr;
  widgets::MenuItem* ExportJsonItem_ = nullptr;
  widgets::MenuItem* ExportMinifiedJsonItem_ = nullptr;
  widgets::MenuItem* ExportFormattedJsonItem_ = nullptr;
  widgets::MenuItem* ExportXmlSeparator_ = nullptr;
  widgets::MenuItem* ExportMinifiedXmlItem_ = nullptr;
  widgets::MenuItem* ExportFormattedXmlItem_ = nullptr;
  widgets::MenuItem* ExportCsvSeparator_ = nullptr;
  widgets::MenuItem* ExportCsvItem_ = nullptr;
  // The document the menu was opened on. Not an owner: a closed or reloaded document is freed
  // at once (the menu is often never opened again); an item chosen afterwards finds it expired.
  std::weak_ptr<const base::DocumentBuffer> opened_on_;
};

}  // namespace tree
