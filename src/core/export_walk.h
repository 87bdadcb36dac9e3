// What the export writers (JSON reformat, XML, CSV) share: the first failure they stop at, and
// the walk over the top-level documents of their text.
//
// A writer derives from ExportWalk, calls WalkDocuments with what it does for one document, then
// returns Finish(). The text is only read; it must be NUL-terminated at or after the view's end.
// Threads: one walk belongs to the one copy or export that runs it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/export_result.h"
#include "core/text_writer.h"
#include "core/value_token.h"

namespace core {

class ExportWalk {
 protected:
  ExportWalk(TTextWriter& writer, std::string_view text) : writer_(writer), text_(text) {}

  // Keeps only the first failure (a later one follows from it). `at` is where in the text, or
  // nullptr for offset 0. Returns nullptr, so that a walk can `return Fail(...)`.
  const char* Fail(ExportError error, const char* at, std::string key = {}) {
    if (result_.ok()) {
      result_.error = error;
      result_.offset = at ? static_cast<size_t>(at - text_.data()) : 0;
      result_.key = std::move(key);
      if (error == ExportError::kWriteFailed) result_.write_error = writer_.ErrorNumber();
    }
    return nullptr;
  }

  // A string or name of `length` raw bytes at `at` that the reader could not decode: beyond the
  // reader's limit of INT32_MAX bytes the cause is its size, not its text.
  const char* FailDecoding(const char* at, size_t length) {
    return Fail(length > static_cast<size_t>(INT32_MAX) ? ExportError::kTooLarge
                                                         : ExportError::kMalformed,
                at);
  }

  // Calls `document(p)` for the first byte of every document that starts inside the text, in
  // order; it returns the position just past the document, or nullptr after recording why it
  // stopped. Stops there, when the writer fails, or at text that is no document (kMalformed).
  template <typename DocumentFn>
  void WalkDocuments(DocumentFn document) {
    const char* end = text_.data() + text_.size();
    Step step = NextDocument(text_.data());
    while (step.kind == StepKind::kValue && step.p < end) {
      const char* next = document(step.p);
      if (!next) return;
      if (writer_.Failed()) {
        Fail(ExportError::kWriteFailed, next);
        return;
      }
      step = NextDocument(next);
    }
    if (step.kind == StepKind::kError && (!step.p || step.p < end)) {
      Fail(ExportError::kMalformed, step.p);
    }
  }

  // For formats that write documents one after another: CR LF before the document at `p` when it
  // or the one before is a scalar, so that a scalar document cannot run into its neighbours.
  void SeparateDocument(const char* p) {
    bool scalar = *p != '[' && *p != '{';
    if (any_document_ && (scalar || previous_was_scalar_)) writer_.Add("\r\n", 2);
    any_document_ = true;
    previous_was_scalar_ = scalar;
  }

  // The outcome, once everything is written: a writer that failed unnoticed so far fails here.
  ExportResult Finish() {
    if (result_.ok() && writer_.Failed()) Fail(ExportError::kWriteFailed, nullptr);
    return std::move(result_);
  }

  bool ok() const { return result_.ok(); }

  TTextWriter& writer_;
  const std::string_view text_;

 private:
  ExportResult result_;
  bool any_document_ = false;
  bool previous_was_scalar_ = false;
};

}  // namespace core
