// The application object under real GTK loops: terminate unwinds nested loops level by level,
// Quit of an outer level waits for the inner ones, and released forms survive until none of
// their methods is on the stack.
#include "widgets/application.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "widgets/form.h"
#include "widgets/gtk_environment.h"

namespace widgets {
namespace {

// Runs `fn` once from the main loop, as an event handler would.
void Later(std::function<void()> fn, int ms = 1) {
  auto* heap = new std::function<void()>(std::move(fn));
  g_timeout_add(ms, [](gpointer p) -> gboolean {
    auto* f = static_cast<std::function<void()>*>(p);
    (*f)();
    delete f;
    return FALSE;
  }, heap);
}

TEST(Application, TerminateUnwindsEveryNestedLoopInOrder) {
  Application app;
  std::vector<std::string> trace;
  Later([&] {
    EventLoop level2;
    Later([&] {
      EventLoop level3;
      Later([&] {
        EXPECT_EQ(app.LoopDepth(), 3);
        app.Terminate();
        trace.push_back("terminate");
      });
      trace.push_back(level3.Run() ? "3 quit" : "3 terminated");
      EXPECT_EQ(app.LoopDepth(), 2);
    });
    trace.push_back(level2.Run() ? "2 quit" : "2 terminated");
    EXPECT_EQ(app.LoopDepth(), 1);
  });
  app.Run();
  EXPECT_EQ(app.LoopDepth(), 0);
  EXPECT_EQ(trace, (std::vector<std::string>{"terminate", "3 terminated", "2 terminated"}));
  // A loop started after terminate does not run at all.
  EventLoop late;
  EXPECT_FALSE(late.Run());
  // A dialog asking for a nested loop after terminate gets nothing either.
  Form f;
  EXPECT_EQ(f.ShowModal(), kResultNone);
}

TEST(Application, OuterQuitWaitsForInnerLoop) {
  Application app;
  std::vector<std::string> trace;
  EventLoop outer;
  Later([&] {
    EventLoop inner;
    Later([&] {
      outer.Quit();  // not innermost: must not end `inner`
      trace.push_back("outer quit asked");
      Later([&] {
        trace.push_back("inner still runs");
        inner.Quit();
      }, 20);
    });
    inner.Run();
    trace.push_back("inner returned");
  });
  EXPECT_TRUE(outer.Run());
  trace.push_back("outer returned");
  EXPECT_EQ(trace, (std::vector<std::string>{"outer quit asked", "inner still runs",
                                             "inner returned", "outer returned"}));
  EXPECT_FALSE(app.Terminated());
}

TEST(Application, ProcessMessagesRunsPendingWorkAndStopsOnTerminate) {
  Application app;
  int ran = 0;
  g_idle_add([](gpointer p) -> gboolean { ++*static_cast<int*>(p); return FALSE; }, &ran);
  app.ProcessMessages();
  EXPECT_EQ(ran, 1);
  // A source that re-arms itself forever must not hang the caller.
  guint forever = g_idle_add([](gpointer) -> gboolean { return TRUE; }, nullptr);
  app.ProcessMessages();
  g_source_remove(forever);
}

// A form that records its deletion.
class TrackedForm : public Form {
 public:
  explicit TrackedForm(bool* deleted) : deleted_(deleted) {}
  ~TrackedForm() override { *deleted_ = true; }

 private:
  bool* deleted_;
};

TEST(Application, ReleasedFormLivesUntilItsMethodsReturn) {
  Application app;
  bool deleted = false;
  auto* form = new TrackedForm(&deleted);
  form->OnClose = [&](CloseAction& action) { action = CloseAction::kFree; };
  form->Show();
  bool seen_alive_after_nested_loop = false;
  Later([&] {
    Form::Guard guard(*form);  // one of the form's methods is running
    EXPECT_TRUE(form->Close());
    EXPECT_TRUE(form->ReleasePending());
    // A nested loop inside the form's method lets the release idle run: it must skip the form.
    app.ProcessMessages();
    widgets_test::Pump(30);
    seen_alive_after_nested_loop = !deleted;
    EXPECT_FALSE(form->Visible());
    Later([&] { app.Terminate(); }, 30);
  });
  app.Run();
  EXPECT_TRUE(seen_alive_after_nested_loop);
  // The method returned before the terminate: the idle ran and deleted it.
  EXPECT_TRUE(deleted);
  EXPECT_EQ(app.PendingReleases(), 0u);
}

TEST(Application, FormReleasedInsideItsOwnModalLoopSurvivesIt) {
  Application app;
  bool deleted = false;
  auto* dialog = new TrackedForm(&deleted);
  int result = -1;
  Later([&] {
    Later([&] {
      dialog->Release();  // e.g. its owner window closes while the dialog waits
      widgets_test::Pump(20);
      EXPECT_FALSE(deleted);
      dialog->SetModalResult(kResultOk);
    });
    result = dialog->ShowModal();
    EXPECT_FALSE(deleted);  // still inside ShowModal's caller frame, the form answered
    Later([&] { app.Terminate(); }, 20);
  });
  app.Run();
  EXPECT_EQ(result, kResultOk);
  EXPECT_TRUE(deleted);
}

TEST(Application, PendingReleasesDieWithTheApplication) {
  bool deleted = false;
  {
    Application app;
    Form::Guard* guard = nullptr;
    auto* form = new TrackedForm(&deleted);
    guard = new Form::Guard(*form);
    form->Release();
    delete guard;  // schedules the idle, which never runs: no loop
    EXPECT_FALSE(deleted);
  }
  EXPECT_TRUE(deleted);
}

TEST(Form, CloseCanBeRefusedAndWindowCloseGoesThroughIt) {
  Application app;
  Form form;
  form.SetCaption("Close test");
  form.SetBounds({40, 50, 320, 200});
  form.Show();
  widgets_test::Pump(50);
  const Rect b = form.Bounds();
  EXPECT_EQ(b, (Rect{40, 50, 320, 200}));
  EXPECT_EQ(form.Caption(), "Close test");

  int queries = 0;
  form.OnCloseQuery = [&] { return ++queries > 1; };
  // The window manager's close button arrives as a delete event.
  GdkEvent* e = gdk_event_new(GDK_DELETE);
  e->any.window = GDK_WINDOW(g_object_ref(GTK_WIDGET(form.Window())->window));
  gtk_main_do_event(e);
  EXPECT_EQ(queries, 1);
  EXPECT_TRUE(form.Visible());  // refused
  gtk_main_do_event(e);
  gdk_event_free(e);
  EXPECT_EQ(queries, 2);
  EXPECT_FALSE(form.Visible());  // default action hides
}

TEST(Form, CenterFormOverItsParent) {
  Application app;
  Form parent, child;
  parent.SetBounds({100, 50, 801, 601});
  child.SetBounds({0, 0, 200, 100});
  parent.Show();
  child.Show();
  widgets_test::Pump(40);
  CenterForm(parent, child);
  widgets_test::Pump(40);
  EXPECT_EQ(child.Bounds(), (Rect{400, 300, 200, 100}));
}

TEST(Form, ModalFormEndsWithResultOrCancelOnClose) {
  Application app;
  Form form;
  Later([&] { form.SetModalResult(kResultYes); });
  EXPECT_EQ(form.ShowModal(), kResultYes);
  EXPECT_FALSE(form.Visible());
  Later([&] { form.Close(); });
  EXPECT_EQ(form.ShowModal(), kResultCancel);
}

}  // namespace
}  // namespace widgets
