/*
 * Builds the JSON tree's pop-up menu once and adjusts it to the tree's node each time it opens.
 * The constructor adds items and submenus and takes the main menu's OnPopup, so Prepare runs
 * before each display and records the document as a weak reference. Every item action goes through
 * Target, which acts only while that document is alive and still the provider's current one.
 */
#include "tree/json_popup_menu.h"

#include "core/node_paths.h"
#include "core/node_texts.h"
#include "core/provider.h"
#include "widgets/clipboard.h"

namespace tree {
namespace {

// Hangs `submenu` under `item`.
void AttachSubmenu(widgets::MenuItem* item, widgets::PopupMenu& submenu) {
  // Only the submenu's widget is linked under the item; the PopupMenu object stays owned by the
  // unique_ptr members of this class.
  gtk_menu_item_set_submenu(item->Widget(), GTK_WIDGET(submenu.Widget()));
}

}  // namespace

JSONPopupMenu::JSONPopupMenu(widgets::PopupMenu& menu)
    : menu_(menu),
      copy_as_menu_(std::make_unique<widgets::PopupMenu>()),
      export_as_menu_(std::make_unique<widgets::PopupMenu>()) {
  using F = core::TVFormat;
  using T = core::TVTextFormat;
  CopyNameItem_ = menu.AddItem("Copy Name", [this] { CopyName(); });
  CopyValueItem_ = menu.AddItem("Copy Value", [this] { CopyValue(T::vtfSimple); });
  CopyValueAsItem_ = menu.AddItem("Copy Value As");
  AttachSubmenu(CopyValueAsItem_, *copy_as_menu_);
  CopySimpleItem_ = copy_as_menu_->AddItem("Simple", [this] { CopyValue(T::vtfSimple); });
  // Simple runs the same action as Copy Value, CopyValue(vtfSimple), and is created hidden.
  CopySimpleItem_->SetVisible(false);
  CopyMinifiedItem_ =
      copy_as_menu_->AddItem("Minified Value", [this] { CopyValue(T::vtfMinified); });
  CopyFormattedItem_ =
      copy_as_menu_->AddItem("Formatted Value", [this] { CopyValue(T::vtfFormatted); });
  CopySeparator_ = menu.AddSeparator();
  CopyPathItem_ = menu.AddItem("Copy Path", [this] { CopyPath(); });
  ExportSeparator_ = menu.AddSeparator();
  ExportValueAsItem_ = menu.AddItem("Export Value As");
  AttachSubmenu(ExportValueAsItem_, *export_as_menu_);
  ExportJsonItem_ =
      export_as_menu_->AddItem("JSON", [this] { ExportValue(F::vfJSON, T::vtfSimple); });
  ExportMinifiedJsonItem_ =
      export_as_menu_->AddItem("Minified JSON", [this] { ExportValue(F::vfJSON, T::vtfMinified); });
  ExportFormattedJsonItem_ = export_as_menu_->AddItem(
      "Formatted JSON", [this] { ExportValue(F::vfJSON, T::vtfFormatted); });
  ExportXmlSeparator_ = export_as_menu_->AddSeparator();
  ExportMinifiedXmlItem_ =
      export_as_menu_->AddItem("Minified XML", [this] { ExportValue(F::vfXML, T::vtfMinified); });
  ExportFormattedXmlItem_ =
      export_as_menu_->AddItem("Formatted XML", [this] { ExportValue(F::vfXML, T::vtfFormatted); });
  ExportCsvSeparator_ = export_as_menu_->AddSeparator();
  // The CSV item and its separator are built hidden, and Prepare never changes their visibility.
  ExportCsvSeparator_->SetVisible(false);
  ExportCsvItem_ = export_as_menu_->AddItem("CSV", [this] { ExportValue(F::vfCSV, T::vtfSimple); });
  ExportCsvItem_->SetVisible(false);
  // Prepare runs on each opening, so visibility and enabled states follow the node the menu opens
  // for.
  menu.OnPopup = [this] { Prepare(); };
}

JSONPopupMenu::~JSONPopupMenu() {
  // The main menu outlives this object by a moment: leave it nothing that points here.
  menu_.OnPopup = nullptr;
  for (widgets::MenuItem* item : {CopyNameItem_, CopyValueItem_, CopyPathItem_})
    item->OnClick = nullptr;
}

void JSONPopupMenu::Prepare() {
  const PopupTarget target = Query();
  core::Node* node = target.Node;
  core::TVProvider* provider = target.Provider;
  base::DocumentBufferPtr document = provider ? provider->Data() : nullptr;
  opened_on_ = document;
  // opened_on_ is set before this return, so a menu opened without a document leaves it empty and
  // Target then refuses every action, while the items keep their last states.
  if (!node || !document) return;
  if (OnFocusNode) OnFocusNode(node);
  const core::CellValueKind kind = core::ValueKindOf(node->Data().Value(*document));
  const bool container =
      kind == core::CellValueKind::kObject || kind == core::CellValueKind::kArray;
  // Only the two copy-value items depend on size: above kCopyRefuseMiB they are disabled, not
  // hidden, while name, path and export stay enabled.
  const bool copyable = !provider->IsLarger(node, core::TVProvider::kCopyRefuseMiB);
  CopyNameItem_->SetVisible(node->Data().HasName);
  CopyValueAsItem_->SetVisible(container);
  CopyValueItem_->SetEnabled(copyable);
  CopyValueAsItem_->SetEnabled(copyable);
  ExportValueAsItem_->SetVisible(container);
  ExportSeparator_->SetVisible(container);
  CopyPathItem_->SetEnabled(true);
  CopyNameItem_->SetEnabled(true);
  ExportValueAsItem_->SetEnabled(true);
}

JSONPopupMenu::PopupTarget JSONPopupMenu::Target() {
  const PopupTarget target = Query();
  // A live document still holds its address, so an equal pointer is the same document.
  base::DocumentBufferPtr document = opened_on_.lock();
  // Fails when the document expired, as after a close or reload, or the provider now holds a
  // different document, so a node from the old tree is never read against the new buffer.
  if (!target.Node || !target.Provider || !document || target.Provider->Data() != document)
    return {};
  return target;
}

void JSONPopupMenu::CopyName() {
  const PopupTarget target = Target();
  // Provider is non-null whenever Node is, since Target returns an empty target unless node,
  // provider and live document all exist.
  if (target.Node)
    widgets::SetClipboardText(std::string(target.Node->Data().Name(*target.Provider->Data())));
}

void JSONPopupMenu::CopyPath() {
  const PopupTarget target = Target();
  if (target.Node) widgets::SetClipboardText(core::GetPath(target.Node, *target.Provider->Data()));
}

// Values are always copied as JSON; only the text form differs between items.
void JSONPopupMenu::CopyValue(core::TVTextFormat text_format) {
  const PopupTarget target = Target();
  if (target.Node)
    target.Provider->CopyToClipboard(target.Node, core::TVFormat::vfJSON, text_format);
}

void JSONPopupMenu::ExportValue(core::TVFormat format, core::TVTextFormat text_format) {
  const PopupTarget target = Target();
  if (target.Node) target.Provider->ExportToFile(target.Node, format, text_format);
}

}  // namespace tree
