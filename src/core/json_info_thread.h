// The statistics of a document: one background pass over the whole text that counts members and
// items, nested objects and arrays, strings, numbers, booleans, nulls and top-level documents,
// and collects the distinct leaf key paths (the CSV columns) in the order they are first met.
//
// Key paths. The top-level document's prefix is empty. A member's key is its object's prefix
// followed by the member's raw name (quotes removed, escapes as written). A member whose value is
// an object or array gives that value the prefix key + ".", and an item of an array that is an
// object or array gets the array's prefix + "." (so `a..b` is member b of an object inside array
// a). Recorded are the key of every member whose value is not a container and, for an array with
// at least one item that is not a container, the array's prefix without its last byte (the
// scalar items of `a` share the column `a`; those of a top-level array the empty path).
//
// What is read. The top-level documents that start inside a span of the text (the whole text by
// default; the provider gives the span its root shows), one after another as the export writers
// read them: blanks, comments and commas between documents are stepped over, so a bracket in a
// comment or a string between documents starts nothing. A scalar document counts in
// DocumentCount alone, as a top-level object or array does. Inside a document the walk accepts
// exactly the lenient grammar the export writers read: comments wherever blanks may
// stand, quoted, single-quoted and bare member names, `=` after a bare name, missing and trailing
// commas (and extra commas in arrays), single-quoted strings, call forms such as `new Date(1)`
// and regular-expression literals. So `[1 2]` has two items and `{"a":1,}` one member, as the
// tree lists them. A single-quoted value counts as a string; call forms and regular expressions
// count as members or items of no kind. Anything else (a bare word, `NaN`, `True`, `.5`, a member
// without a name, a container cut off by the end of the text) ends the walk as malformed, and so
// does a document nested deeper than the reader's limit of 501 open containers; the walk keeps no
// recursion, so no input can exhaust a stack.
//
// Threads. TVJSONInfoThread runs the walk on a base::Thread (4 MiB stack, self-owned, never
// joined) over its own reference to the document buffer, so closing or reloading the document
// never frees text it still reads. Each run fills a dictionary of its own; an owner adopts the
// dictionary and the counters only from the run it currently cares about, recognised by RunId().
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/document_buffer.h"
#include "base/ordered_dictionary.h"
#include "base/thread.h"

namespace core {

// The eight counters of a document, in their fixed order.
struct JSONInfoCounters {
  int64_t KeyCount = 0;       // members of every object and items of every array
  int64_t ObjectCount = 0;    // objects that are a member value or an item
  int64_t ArrayCount = 0;     // arrays that are a member value or an item
  int64_t StringCount = 0;    // double- and single-quoted strings
  int64_t NumberCount = 0;
  int64_t BooleanCount = 0;
  int64_t NullCount = 0;
  int64_t DocumentCount = 0;  // top-level documents (counted only here)

  bool operator==(const JSONInfoCounters&) const = default;
};

// How a walk ended.
enum class JSONInfoOutcome : uint8_t {
  kRunning,    // TVJSONInfoThread only: the walk has not ended yet
  kDone,       // the end of the text was reached: the counters are complete
  kStopped,    // the stop flag was seen
  kMalformed,  // text the grammar above rejects
  kTooDeep,    // more than 501 open containers
  kFailed,     // an exception inside the walk (memory exhausted, too many keys)
};

struct JSONInfoResult {
  JSONInfoOutcome Outcome = JSONInfoOutcome::kRunning;
  // kMalformed and kTooDeep: byte offset in the text where the walk gave up; otherwise 0.
  size_t ErrorOffset = 0;
};

// The top-level documents a walk reads: those that start at or after byte `Begin` of the text and
// before byte `End` (an `End` past the text: up to its first NUL). The default is the whole text.
// A span may also hold a value inside a document: `OpenContainers` containers then enclose it,
// and count towards the limit of 501 open containers as they do in the document.
struct TopLevelSpan {
  size_t Begin = 0;
  size_t End = SIZE_MAX;
  int OpenContainers = 0;
};

// The walk itself, on the calling thread, over the documents of `span`. `text` is read up to its
// first NUL (its vector loads read up to 31 bytes past it, which the buffer's zero padding
// covers). A document that starts inside the span is read to its end. Adds the distinct
// leaf key paths to `key_paths` (present keys keep their index) and fills `counters`, which are
// complete only when the result is kDone; when it is kStopped, kMalformed or kTooDeep they and
// the keys hold what was met before the walk ended (kFailed leaves the counters zero). `stop`, when given, is tested after every key path recorded and
// every value; once it is set the walk ends with kStopped. Never throws: memory exhaustion (and
// the dictionary's key limit) gives kFailed.
JSONInfoResult WalkJsonInfo(const base::DocumentBuffer& text, base::OrderedDictionary& key_paths,
                            JSONInfoCounters& counters, const std::atomic<bool>* stop = nullptr,
                            TopLevelSpan span = {});

class TVJSONInfoThread : public base::Thread {
 public:
  // Called on the main thread with the thread as sender.
  using Event = std::function<void(const TVJSONInfoThread& sender)>;

  // Creates the thread and starts the walk at once. `text` may be null (an empty document).
  // `key_paths` is this run's own dictionary (a new one is made when it is null); nobody else
  // should add to it or clear it while the run lasts. The events and every closure posted for
  // this thread go through `sink` (a new one when null): detaching it drops whatever has not
  // run yet, so an owner that detaches before it dies is never called afterwards.
  //   on_done: when the walk reached the end of the text and the thread was not stopped, through
  //     the sink's Synchronize (the thread waits until it returns); not called after Stop(), even
  //     when the walk had just finished. The counters are complete then.
  //   on_terminate: the thread's termination event, after the body ended in any way (done,
  //     stopped, malformed), unless the sink was detached by then.
  // Returns nullptr when no thread could be started; then no event ever runs.
  static std::shared_ptr<TVJSONInfoThread> Create(base::DocumentBufferPtr text, Event on_terminate,
                                                  std::shared_ptr<base::OrderedDictionary> key_paths,
                                                  Event on_done,
                                                  std::shared_ptr<base::ThreadSink> sink = nullptr);
  // The same without starting the walk: Start() does (false when no thread could be started,
  // and then no event ever runs).
  static std::shared_ptr<TVJSONInfoThread> Make(base::DocumentBufferPtr text, Event on_terminate,
                                                std::shared_ptr<base::OrderedDictionary> key_paths,
                                                Event on_done,
                                                std::shared_ptr<base::ThreadSink> sink = nullptr);

  // The documents the walk reads; call before Start() (a thread made by Make). The whole text by
  // default.
  void SetTopLevel(TopLevelSpan span) { span_ = span; }

  // Asks the walk to end; does not wait. Any thread may call it; only a call on the main thread
  // is certain to come before a done event that is already on its way.
  void Stop() { Terminate(); }

  // Unique in the process for its lifetime, never 0: owners keep the id of the run they wait for
  // and ignore events whose sender has another.
  uint64_t RunId() const { return run_id_; }
  // This run's dictionary. Complete once on_done ran; while the run lasts it grows.
  const std::shared_ptr<base::OrderedDictionary>& KeyPaths() const { return key_paths_; }
  // kRunning until the walk ended, then how it ended. Any thread.
  JSONInfoResult Result() const;
  // The counters once the walk ended (inside on_done, on_terminate or later); all zero while it
  // runs. Complete only when Result().Outcome is kDone.
  JSONInfoCounters Counters() const;

 protected:
  void Execute() override;
  void OnTerminate() override;

 private:
  TVJSONInfoThread(base::DocumentBufferPtr text, Event on_terminate,
                   std::shared_ptr<base::OrderedDictionary> key_paths, Event on_done,
                   std::shared_ptr<base::ThreadSink> sink);

  // Constant after construction.
  const uint64_t run_id_;
  const std::shared_ptr<base::OrderedDictionary> key_paths_;
  const Event on_done_;
  const Event on_terminate_;
  // The worker takes it over when it starts.
  base::DocumentBufferPtr text_;
  TopLevelSpan span_;
  // Written by the walking thread before outcome_ is released; read after outcome_ is acquired.
  JSONInfoCounters counters_;
  size_t error_offset_ = 0;
  std::atomic<JSONInfoOutcome> outcome_{JSONInfoOutcome::kRunning};
};

}  // namespace core
