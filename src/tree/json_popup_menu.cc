#include "tree/json_popup_menu.h"

#include "core/node_paths.h"
#include "core/node_texts.h"
#include "core/provider.h"
#include "tree/json_viewer.h"
#include "widgets/clipboard.h"

namespace tree {
namespace {

// Hangs `submenu` under `item`.
void AttachSubmenu(widgets::MenuItem* item, widgets::PopupMenu& submenu) {
  gtk_menu_item_set_submenu(item->Widget(), GTK_WIDGET(submenu.Widget()));
}

}  // namespace

TVJSONPopupMenu::TVJSONPopupMenu(TVJSONViewer& viewer, widgets::PopupMenu& menu,
                                 std::function<core::Node*()> popup_node)
    : viewer_(viewer),
      menu_(menu),
      popup_node_(std::move(popup_node)),
      copy_as_menu_(std::make_unique<widgets::PopupMenu>()),
      export_as_menu_(std::make_unique<widgets::PopupMenu>()) {
  using F = core::TVFormat;
  using T = core::TVTextFormat;
  CopyNameItem = menu.AddItem("Copy Name", [this] { CopyName(); });
  CopyValueItem = menu.AddItem("Copy Value", [this] { CopyValue(T::vtfSimple); });
  CopyValueAsItem = menu.AddItem("Copy Value As");
  AttachSubmenu(CopyValueAsItem, *copy_as_menu_);
  CopySimpleItem = copy_as_menu_->AddItem("Simple", [this] { CopyValue(T::vtfSimple); });
  CopySimpleItem->SetVisible(false);
  CopyMinifiedItem =
      copy_as_menu_->AddItem("Minified Value", [this] { CopyValue(T::vtfMinified); });
  CopyFormattedItem =
      copy_as_menu_->AddItem("Formatted Value", [this] { CopyValue(T::vtfFormatted); });
  CopySeparator = menu.AddSeparator();
  CopyPathItem = menu.AddItem("Copy Path", [this] { CopyPath(); });
  ExportSeparator = menu.AddSeparator();
  ExportValueAsItem = menu.AddItem("Export Value As");
  AttachSubmenu(ExportValueAsItem, *export_as_menu_);
  ExportJsonItem =
      export_as_menu_->AddItem("JSON", [this] { ExportValue(F::vfJSON, T::vtfSimple); });
  ExportMinifiedJsonItem =
      export_as_menu_->AddItem("Minified JSON", [this] { ExportValue(F::vfJSON, T::vtfMinified); });
  ExportFormattedJsonItem = export_as_menu_->AddItem(
      "Formatted JSON", [this] { ExportValue(F::vfJSON, T::vtfFormatted); });
  ExportXmlSeparator = export_as_menu_->AddSeparator();
  ExportMinifiedXmlItem =
      export_as_menu_->AddItem("Minified XML", [this] { ExportValue(F::vfXML, T::vtfMinified); });
  ExportFormattedXmlItem =
      export_as_menu_->AddItem("Formatted XML", [this] { ExportValue(F::vfXML, T::vtfFormatted); });
  ExportCsvSeparator = export_as_menu_->AddSeparator();
  ExportCsvSeparator->SetVisible(false);
  ExportCsvItem = export_as_menu_->AddItem("CSV", [this] { ExportValue(F::vfCSV, T::vtfSimple); });
  ExportCsvItem->SetVisible(false);
  menu.OnPopup = [this] { Prepare(); };
}

TVJSONPopupMenu::~TVJSONPopupMenu() {
  // The main menu outlives this object by a moment: leave it nothing that points here.
  menu_.OnPopup = nullptr;
  for (widgets::MenuItem* item : {CopyNameItem, CopyValueItem, CopyPathItem})
    item->OnClick = nullptr;
}

void TVJSONPopupMenu::Prepare() {
  core::Node* node = popup_node_ ? popup_node_() : nullptr;
  core::TVProvider* provider = viewer_.Provider;
  base::DocumentBufferPtr document = provider ? provider->Data() : nullptr;
  opened_on_ = document;
  if (!node || !document) return;
  viewer_.SetFocusedNode(node);
  const core::TVValueKind kind = core::ValueKindOf(node->Data().Value(*document));
  const bool container = kind == core::TVValueKind::vkObject || kind == core::TVValueKind::vkArray;
  const bool copyable = !provider->IsLarger(node, core::TVProvider::kCopyRefuseMiB);
  CopyNameItem->SetVisible(node->Data().HasName);
  CopyValueAsItem->SetVisible(container);
  CopyValueItem->SetEnabled(copyable);
  CopyValueAsItem->SetEnabled(copyable);
  ExportValueAsItem->SetVisible(container);
  ExportSeparator->SetVisible(container);
  CopyPathItem->SetEnabled(true);
  CopyNameItem->SetEnabled(true);
  ExportValueAsItem->SetEnabled(true);
}

core::Node* TVJSONPopupMenu::Target() {
  core::Node* node = popup_node_ ? popup_node_() : nullptr;
  core::TVProvider* provider = viewer_.Provider;
  // A live document still holds its address, so an equal pointer is the same document.
  base::DocumentBufferPtr document = opened_on_.lock();
  if (!node || !provider || !document || provider->Data() != document) return nullptr;
  return node;
}

void TVJSONPopupMenu::CopyName() {
  if (core::Node* node = Target())
    widgets::SetClipboardText(std::string(node->Data().Name(*viewer_.Provider->Data())));
}

void TVJSONPopupMenu::CopyPath() {
  if (core::Node* node = Target())
    widgets::SetClipboardText(core::GetPath(node, *viewer_.Provider->Data()));
}

void TVJSONPopupMenu::CopyValue(core::TVTextFormat text_format) {
  if (core::Node* node = Target()) viewer_.Provider->CopyToClipboard(node, core::TVFormat::vfJSON, text_format);
}

void TVJSONPopupMenu::ExportValue(core::TVFormat format, core::TVTextFormat text_format) {
  if (core::Node* node = Target()) viewer_.Provider->ExportToFile(node, format, text_format);
}

}  // namespace tree
