// A view over a headless tree with documents loaded from memory or from files, and a scripted
// stand-in for the dialogs and the clipboard, for the tests of copy, export, paths and statistics.
#pragma once

#include <glib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/main_loop.h"
#include "core/export_ui.h"
#include "core/format_registry.h"
#include "core/format_test_util.h"
#include "core/json_provider.h"
#include "core/view.h"
#include "main_loop_test_util.h"

namespace core::testing {

// Answers the dialogs from a script and records what was asked.
class ScriptedExportUi : public IExportUi {
 public:
  bool ConfirmLargeCopy() override {
    ++confirm_count;
    if (during_dialog) during_dialog();
    return confirm_answer;
  }
  std::optional<std::string> AskSaveFileName(const SaveFileRequest& request) override {
    save_requests.push_back(request);
    if (during_dialog) during_dialog();
    return save_answer;
  }
  bool SetClipboardText(std::string text) override {
    ++clipboard_sets;
    if (clipboard_out_of_memory) throw std::bad_alloc();
    if (!clipboard_works) return false;
    clipboard = std::move(text);
    return true;
  }
  void ShowMessage(const std::string& title, const std::string& text) override {
    messages.push_back(title + ": " + text);
  }

  // Script.
  bool confirm_answer = true;
  std::optional<std::string> save_answer;
  bool clipboard_works = true;
  bool clipboard_out_of_memory = false;  // the clipboard's copy of the text throws bad_alloc
  std::function<void()> during_dialog;  // runs while a dialog is "open" (its nested loop)
  // Record.
  int confirm_count = 0;
  std::vector<SaveFileRequest> save_requests;
  int clipboard_sets = 0;
  std::string clipboard;
  std::vector<std::string> messages;
};

// A view wired to a headless tree, a scripted UI and an error log, with a scratch folder.
class ViewFixture {
 public:
  ViewFixture() {
    base::MarkMainThread();
    testing::RegisterHeadlessJson();
    folder_ = std::filesystem::temp_directory_path() /
              ("export_test_" + std::to_string(::getpid()) + "_" + std::to_string(++serial_));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    ResetView();
  }
  ~ViewFixture() {
    view_.reset();
    DrainLoop();
    std::filesystem::remove_all(folder_);
    FormatClassRegistry::Clear(TVFormat::vfJSON);
  }
  ViewFixture(const ViewFixture&) = delete;
  ViewFixture& operator=(const ViewFixture&) = delete;

  void ResetView() {
    view_ = std::make_unique<TVView>(&parent_);
    view_->OnError = [this](TVView*, TVViewErrorType kind) { errors.push_back(kind); };
    view_->OnMoreInfo = [this](void* sender) {
      ++more_info_count;
      more_info_sender_null = more_info_sender_null && sender == nullptr;
    };
    view_->OnExportProgress = [this](void* sender) {
      ++export_progress_count;
      export_progress_sender = sender;
    };
  }

  std::string Write(const std::string& name, std::string_view text) {
    std::filesystem::path path = folder_ / name;
    std::ofstream(path, std::ios::binary).write(text.data(), std::streamsize(text.size()));
    return path.string();
  }
  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Loads `text` from a file named `name`; the scripted UI is attached to the new provider.
  bool LoadFile(std::string_view text, const std::string& name = "doc.json") {
    view_->Close();
    std::string path = Write(name, text);
    bool ok = view_->LoadFromFile(path);
    Attach();
    return ok;
  }
  // Loads `text` as clipboard text, without a file (moved, so big texts are not doubled).
  bool LoadMemory(std::string text) {
    view_->Close();
    view_->ReadClipboardText = [&text](std::string& out) {
      out.swap(text);
      return true;
    };
    bool ok = view_->LoadFromClipboard();
    view_->ReadClipboardText = nullptr;
    Attach();
    return ok;
  }
  void Attach() {
    if (view_->Provider() && !view_->Provider()->ExportUi) view_->Provider()->ExportUi = ui;
  }

  TVView& View() { return *view_; }
  TVJSONProvider& Provider() { return static_cast<TVJSONProvider&>(*view_->Provider()); }
  NodeStore& Store() { return view_->Viewer()->Store(); }
  Node* Root() { return Store().Root(); }
  const base::DocumentBuffer& Data() { return *Provider().Data(); }

  // The child of `parent` named `step`, or at index `step` when it is a number in brackets
  // ("[2]"); the parent's children are listed first when it has none yet.
  Node* Child(Node* parent, std::string_view step) {
    if (!parent) return nullptr;
    if (parent->ChildCount() == 0 && parent->HasChildren()) Provider().InitChildren(parent);
    if (step.size() >= 2 && step.front() == '[' && step.back() == ']') {
      return parent->Child(static_cast<uint32_t>(std::stoul(std::string(step.substr(1)))));
    }
    for (Node* c = parent->FirstChild(); c; c = c->NextSibling()) {
      if (c->Data().HasName && c->Data().Name(Data()) == step) return c;
    }
    return nullptr;
  }
  // Follows steps such as {"store", "book", "[0]"} from the root.
  Node* At(std::initializer_list<std::string_view> steps) {
    Node* n = Root();
    for (std::string_view s : steps) n = Child(n, s);
    return n;
  }

  static void DrainLoop() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }
  bool WaitForStatistics() {
    return test_util::RunLoopUntil(
        [this] { return Provider().InfoState() != JSONInfoState::kRunning; });
  }

  std::shared_ptr<ScriptedExportUi> ui = std::make_shared<ScriptedExportUi>();
  std::vector<TVViewErrorType> errors;
  int more_info_count = 0;
  bool more_info_sender_null = true;
  int export_progress_count = 0;
  void* export_progress_sender = nullptr;

 private:
  static inline int serial_ = 0;
  int parent_ = 0;
  std::filesystem::path folder_;
  std::unique_ptr<TVView> view_;
};

}  // namespace core::testing
