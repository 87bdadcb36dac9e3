// The update and message dialog under Xvfb: the geometry of each page at 96 and 144 pixels per
// inch, the wide image and where it pushes the rest, which picture set is fetched at which
// density, plain-text and over-long texts, and the result of each way of closing.
#include "online/vantrel_update_dialog_form.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/thread.h"
#include "core/ui_helpers.h"
#include "widgets/application.h"
#include "widgets/gtk_environment.h"
#include "widgets/screen.h"
#include "widgets/tree_host.h"

namespace online {
namespace {

using widgets_test::Pump;
using widgets_test::PumpUntil;

// A picture of `width` x `height` in one colour.
Picture MakePicture(int width, int height, guint32 rgba = 0x3366ccff) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
  gdk_pixbuf_fill(pixbuf, rgba);
  // The deleter gives back the reference gdk_pixbuf_new returned, so the Picture owns the pixbuf.
  return Picture(pixbuf, [](GdkPixbuf* p) { g_object_unref(p); });
}

// Hands out pictures by address from the main loop, as the download does; unknown addresses
// fail. Remembers every list of addresses asked for.
struct FakePictures {
  // Address to picture; an address missing here makes the fetch answer with an empty Picture.
  std::map<std::string, Picture> by_url;
  std::vector<std::vector<std::string>> asked;

  // The function captures this, so the FakePictures must outlive every dialog that holds it.
  TVantrelUpdateDialogForm::PictureFetcher Fetcher() {
    return [this](std::vector<std::string> urls, std::shared_ptr<base::ThreadSink> sink,
                  PictureCallback done) {
      // Recorded before the lookup, so fetches that find nothing are counted too.
      asked.push_back(urls);
      Picture found;
      // The first known address in the list's order wins, so the order the dialog asks in decides
      // which picture it gets.
      for (const std::string& url : urls)
        if (by_url.count(url)) {
          found = by_url[url];
          break;
        }
      // The answer is queued to the sink, so `done` runs later from the main loop; `done` and
      // `found` are copied into the closure because this call returns first.
      sink->Queue([done, found] { done(found); });
    };
  }
};

// The description is long enough to wrap at every page width, which EachPageIsLaidOutAsDesigned
// checks; the image address is set only when `image` is true.
TMSGItem MakeItem(TMSGType kind, bool secondary, bool image) {
  TMSGItem item;
  item.UID = "u";
  item.Action.Kind = kind;
  item.Title = "A new version of Vantrel JSON Viewer is available";
  item.Description =
      "Version 9.9 brings faster search, a dark theme that follows the desktop, and many small "
      "fixes. Update now to get them.";
  item.Icon = {{"", "", "http://127.0.0.1/icon.png"}, {"", "", "http://127.0.0.1/icon@2x.png"}};
  item.PrimaryButton.Caption = "Update now";
  item.HasSecondaryButton = secondary;
  if (secondary) item.SecondaryButton.Caption = "Later";
  item.HasImage = image;
  if (image) item.Image = {{"", "", "http://127.0.0.1/wide.png"}};
  return item;
}

// Assumes the button's only child is its caption label; GTK_LABEL checks the cast at run time.
GtkLabel* Caption(GtkButton* button) { return GTK_LABEL(gtk_bin_get_child(GTK_BIN(button))); }

struct Box {
  int x, y, width, height;
};
// Copies the last size allocation, so the values mean something only after the main loop has laid
// the widget out.
Box Allocation(GtkWidget* widget) {
  return {widget->allocation.x, widget->allocation.y, widget->allocation.width,
          widget->allocation.height};
}

class UpdateDialogTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ppi_ = GetParam();
    // A fake single 1280 x 1024 monitor at the wanted density is set only when the real screen's
    // density differs; TearDown clears it again.
    if (ppi_ != widgets::ScreenPixelsPerInch()) {
      widgets::SetFakeMonitorsForTesting({{{0, 0, 1280, 1024}, ppi_}});
    }
    owner_.SetBounds({100, 80, 900, 700});
    owner_.Show();
    Pump(30);
    pictures_.by_url["http://127.0.0.1/icon.png"] = MakePicture(32, 32, 0xcc3333ff);
    pictures_.by_url["http://127.0.0.1/icon@2x.png"] = MakePicture(64, 64, 0x33cc33ff);
    pictures_.by_url["http://127.0.0.1/wide.png"] = MakePicture(1080, 540);
  }
  void TearDown() override { widgets::SetFakeMonitorsForTesting({}); }

  // Converts a length given for 96 pixels per inch to this test's density; the 8-pixel gap between
  // the buttons is compared without it.
  int S(int value) const { return core::ScaleToDPI(value, ppi_); }

  // Shows `item` in a dialog (not modally) and waits for its pictures.
  std::unique_ptr<TVantrelUpdateDialogForm> Show(const TMSGItem& item) {
    auto dialog = std::make_unique<TVantrelUpdateDialogForm>(&owner_, pictures_.Fetcher());
    dialog->SetItem(item);
    // The page index is the item's kind as an int, so the enum's values choose the page.
    dialog->SelectPage(static_cast<int>(item.Action.Kind));
    dialog->Show();
    // One answer for the icon, plus one for the wide image when the item has it; the count is
    // expected to reach this number even when every address is unknown.
    const int expected = item.HasImage ? 2 : 1;
    EXPECT_TRUE(PumpUntil([&] { return dialog->PicturesArrived() == expected; }));
    // The window system confirms the final size.
    Pump(60);
    return dialog;
  }

  int ppi_ = 96;
  widgets::Application app_;
  widgets::Form owner_;
  FakePictures pictures_;
};

TEST_P(UpdateDialogTest, EachPageIsLaidOutAsDesigned) {
  struct Row {
    TMSGType kind;
    bool secondary;
    int page_width;
    const char* shot;
  };
  for (const Row& row : {Row{TMSGType::kUpdate, true, 389, "update"},
                         Row{TMSGType::kMessage, false, 389, "message"},
                         Row{TMSGType::kMessageWide, true, 540, "message_wide"}}) {
    SCOPED_TRACE(row.shot);
    auto dialog = Show(MakeItem(row.kind, row.secondary, false));
    const auto& page = dialog->CurrentPage();
    // The page keeps its width in unscaled units; only the form's bounds below are scaled.
    EXPECT_EQ(page.width, row.page_width);

    const Box title = Allocation(page.title_box);
    const Box text = Allocation(page.description_box);
    const Box primary = Allocation(GTK_WIDGET(page.primary));
    const Box icon = Allocation(GTK_WIDGET(dialog->IconImg()));
    // In unscaled units, for the 389-wide page: the title starts at 72 and is 293 wide, ending at
    // 365, 24 short of the edge, the margin the primary button keeps on the right.
    EXPECT_EQ(title.x, S(72));
    EXPECT_EQ(title.y, S(20));
    EXPECT_EQ(title.width, S(row.page_width - 96));
    EXPECT_GT(title.height, 0);
    EXPECT_EQ(text.x, S(72));
    EXPECT_EQ(text.y, title.y + title.height + S(8));
    EXPECT_EQ(text.width, S(row.page_width - 96));
    // The description wraps: more than one line at this width.
    EXPECT_GT(text.height, title.height);
    EXPECT_EQ(primary.x + primary.width, S(row.page_width) - S(24));
    // Buttons sit 32 below the description's bottom, so the wrapped text decides how low they go.
    EXPECT_EQ(primary.y, text.y + text.height + S(32));
    EXPECT_GE(primary.height, S(20));
    EXPECT_EQ(icon.x, S(24));
    EXPECT_EQ(icon.y, S(17));
    EXPECT_EQ(icon.width, S(32));
    EXPECT_EQ(GTK_WIDGET_VISIBLE(GTK_WIDGET(page.secondary)), row.secondary);
    if (row.secondary) {
      const Box secondary = Allocation(GTK_WIDGET(page.secondary));
      EXPECT_EQ(secondary.x + secondary.width, primary.x - 8);
      EXPECT_EQ(secondary.y, primary.y);
    }
    // The form: the page's width, down to the buttons plus S(20), centred over its owner.
    widgets::Rect bounds = dialog->Bounds();
    EXPECT_EQ(bounds.width, S(row.page_width));
    EXPECT_EQ(bounds.height, primary.y + primary.height + S(20));
    const widgets::Rect owner = owner_.Bounds();
    // Centres are compared within one pixel because halving odd sizes rounds down.
    EXPECT_NEAR(bounds.left + bounds.width / 2, owner.left + owner.width / 2, 1);
    EXPECT_NEAR(bounds.top + bounds.height / 2, owner.top + owner.height / 2, 1);
    // The texts are the item's, and the window has no caption.
    EXPECT_STREQ(gtk_label_get_text(page.title), MakeItem(row.kind, false, false).Title.c_str());
    EXPECT_STREQ(gtk_label_get_text(Caption(page.primary)), "Update now");
    EXPECT_EQ(dialog->Caption(), "");
    // A fixed dialog: no maximise button that would do nothing.
    widgets_test::ExpectFixedFrame(dialog->Window());
    widgets_test::MaybeScreenshot("update_dialog_" + std::string(row.shot) + "_" +
                                  std::to_string(ppi_));
  }
}

TEST_P(UpdateDialogTest, WideImageSitsOnTopAndPushesTheRestDown) {
  // The same page without an image is measured first; the image must then add exactly its height
  // to each position. This dialog is only hidden and lives until the test ends.
  const auto plain = Show(MakeItem(TMSGType::kMessageWide, true, false));
  const int plain_height = plain->Bounds().height;
  const Box plain_title = Allocation(plain->CurrentPage().title_box);
  const Box plain_primary = Allocation(GTK_WIDGET(plain->CurrentPage().primary));
  plain->Hide();

  const auto wide = Show(MakeItem(TMSGType::kMessageWide, true, true));
  // 1080 x 540 shown 540 wide: 270 high at 96 pixels per inch, scaled like every length.
  const int image_height = S(270);
  const Box image = Allocation(GTK_WIDGET(wide->ImageImg()));
  EXPECT_TRUE(GTK_WIDGET_VISIBLE(GTK_WIDGET(wide->ImageImg())));
  EXPECT_EQ(image.x, 0);
  EXPECT_EQ(image.y, 0);
  EXPECT_EQ(image.width, S(540));
  EXPECT_EQ(image.height, image_height);
  // Everything below the image moves down by exactly its height, the icon included.
  EXPECT_EQ(Allocation(wide->CurrentPage().title_box).y, plain_title.y + image_height);
  EXPECT_EQ(Allocation(GTK_WIDGET(wide->CurrentPage().primary)).y, plain_primary.y + image_height);
  EXPECT_EQ(Allocation(GTK_WIDGET(wide->IconImg())).y, S(17) + image_height);
  EXPECT_EQ(wide->Bounds().height, plain_height + image_height);
  widgets_test::MaybeScreenshot("update_dialog_wide_image_" + std::to_string(ppi_));
}

TEST_P(UpdateDialogTest, AnImageOnAnotherPageOnlyMakesRoomAndMovesTheIcon) {
  const auto plain = Show(MakeItem(TMSGType::kMessage, false, false));
  const int plain_height = plain->Bounds().height;
  const Box plain_title = Allocation(plain->CurrentPage().title_box);
  plain->Hide();

  const auto item = Show(MakeItem(TMSGType::kMessage, false, true));
  // Passes when the image is hidden or sits outside this page's panel: this page does not show it.
  EXPECT_FALSE(GTK_WIDGET_VISIBLE(GTK_WIDGET(item->ImageImg())) &&
               gtk_widget_get_parent(GTK_WIDGET(item->ImageImg())) ==
                   item->CurrentPage().panel);
  // Yet the form still grows by the image's scaled 270 pixels and the icon moves down by them,
  // while the title stays where it was.
  EXPECT_EQ(item->Bounds().height, plain_height + S(270));
  EXPECT_EQ(Allocation(GTK_WIDGET(item->IconImg())).y, S(17) + S(270));
  EXPECT_EQ(Allocation(item->CurrentPage().title_box).y, plain_title.y);
}

TEST_P(UpdateDialogTest, TwoXPicturesAreTriedOnlyAt96PixelsPerInch) {
  auto dialog = Show(MakeItem(TMSGType::kUpdate, false, false));
  ASSERT_EQ(pictures_.asked.size(), 1u);
  // At 96 pixels per inch the @2x address is asked for first, so the 64 x 64 picture is found; at
  // any other density only the plain address is asked for.
  if (ppi_ == 96) {
    EXPECT_EQ(pictures_.asked[0], (std::vector<std::string>{"http://127.0.0.1/icon@2x.png",
                                                             "http://127.0.0.1/icon.png"}));
  } else {
    EXPECT_EQ(pictures_.asked[0], (std::vector<std::string>{"http://127.0.0.1/icon.png"}));
  }
  GdkPixbuf* shown = gtk_image_get_pixbuf(dialog->IconImg());
  ASSERT_NE(shown, nullptr);
  // Whichever picture arrived, the icon is expected at the scaled 32-pixel width.
  EXPECT_EQ(gdk_pixbuf_get_width(shown), S(32));
}

TEST_P(UpdateDialogTest, MissingPicturesLeaveThePageWithoutThem) {
  // With no known addresses every fetch answers with an empty picture.
  pictures_.by_url.clear();
  const auto dialog = Show(MakeItem(TMSGType::kMessageWide, true, true));
  EXPECT_EQ(gtk_image_get_pixbuf(dialog->IconImg()), nullptr);
  EXPECT_FALSE(GTK_WIDGET_VISIBLE(GTK_WIDGET(dialog->ImageImg())));
  // Title and icon keep their no-image places, so no room is left for the failed image.
  EXPECT_EQ(Allocation(dialog->CurrentPage().title_box).y, S(20));
  EXPECT_EQ(Allocation(GTK_WIDGET(dialog->IconImg())).y, S(17));
}

TEST_P(UpdateDialogTest, ServiceTextsArePlainAndLongOnesStayOnScreen) {
  TMSGItem item = MakeItem(TMSGType::kMessage, true, true);
  // Looks like Pango markup; the label must show it verbatim, with markup and mnemonic parsing
  // off.
  item.Title = "<b>Bold?</b> &amp; <span size='99999'>big</span>";
  std::string long_text;
  for (int i = 0; i < 400; ++i) long_text += "A long description line that keeps going. ";
  item.Description = long_text + std::string(3000, 'W');  // and one word wider than any line
  item.PrimaryButton.Caption = std::string(200, 'P');
  item.SecondaryButton.Caption = std::string(200, 'S');
  pictures_.by_url["http://127.0.0.1/wide.png"] = MakePicture(100, 2000);  // very tall
  const auto dialog = Show(item);
  const auto& page = dialog->CurrentPage();
  EXPECT_STREQ(gtk_label_get_text(page.title), item.Title.c_str());
  EXPECT_FALSE(gtk_label_get_use_markup(page.title));
  EXPECT_FALSE(gtk_label_get_use_markup(page.description));
  EXPECT_FALSE(gtk_label_get_use_markup(Caption(page.primary)));
  EXPECT_FALSE(gtk_label_get_use_underline(Caption(page.primary)));

  const widgets::Rect bounds = dialog->Bounds();
  // The 200-character captions and the 3000-character word do not widen the form beyond the page's
  // width.
  EXPECT_EQ(bounds.width, S(389));
  // The texts keep the room; the invisible picture gives way first.
  EXPECT_GT(Allocation(page.description_box).height, 10 * Allocation(page.title_box).height);
  // Nine tenths of 1024, which is 921 with integer division.
  EXPECT_LE(bounds.height, 1024 * 9 / 10);
  EXPECT_GE(bounds.top, 0);
  // Both buttons stay inside the dialog, side by side.
  const Box primary = Allocation(GTK_WIDGET(page.primary));
  const Box secondary = Allocation(GTK_WIDGET(page.secondary));
  EXPECT_GE(secondary.x, 0);
  EXPECT_EQ(secondary.x + secondary.width, primary.x - 8);
  EXPECT_LE(primary.y + primary.height, bounds.height);
  widgets_test::MaybeScreenshot("update_dialog_long_texts_" + std::to_string(ppi_));
}

// Runs `act` on `dialog` once its modal loop shows it.
void WhenVisible(TVantrelUpdateDialogForm& dialog, std::function<void()> act) {
  // Heap-allocated because the timer outlives this call; the callback deletes it after running
  // `act`.
  auto* pending = new std::pair<TVantrelUpdateDialogForm*, std::function<void()>>(&dialog, act);
  g_timeout_add(20, [](gpointer p) -> gboolean {
    auto* pend = static_cast<std::pair<TVantrelUpdateDialogForm*, std::function<void()>>*>(p);
    if (!pend->first->Visible()) return TRUE;
    pend->second();
    delete pend;
    return FALSE;
  }, pending);
}

TEST_P(UpdateDialogTest, EachWayOfClosingGivesItsResult) {
  if (ppi_ != 96) GTEST_SKIP() << "one density is enough";
  struct Row {
    const char* how;
    int result;
  };
  // Terminating comes last: the flag stays set for the rest of this test.
  for (const Row& row : {Row{"primary", 1}, Row{"secondary", 0}, Row{"close", 2},
                          Row{"keys", 1}, Row{"terminate", -1}}) {
    SCOPED_TRACE(row.how);
    widgets::Application& app = app_;
    TVantrelUpdateDialogForm dialog(&owner_, pictures_.Fetcher());
    dialog.SetItem(MakeItem(TMSGType::kUpdate, true, false));
    dialog.SelectPage(1);
    const std::string how = row.how;
    WhenVisible(dialog, [&dialog, how, &app] {
      const auto& page = dialog.CurrentPage();
      if (how == "primary") gtk_button_clicked(page.primary);
      if (how == "secondary") gtk_button_clicked(page.secondary);
      if (how == "close") {
        // A delete event, as sent when the window's close button is used, handed straight to GTK's
        // dispatcher.
        GdkEvent* event = gdk_event_new(GDK_DELETE);
        // The window gets an extra reference because gdk_event_free drops the one the event holds.
        event->any.window = GDK_WINDOW(g_object_ref(GTK_WIDGET(dialog.Window())->window));
        gtk_main_do_event(event);
        gdk_event_free(event);
      }
      if (how == "keys") {
        // The primary button has the focus, first in the tab order: Enter presses it.
        GtkWidget* focus = gtk_window_get_focus(dialog.Window());
        EXPECT_EQ(focus, GTK_WIDGET(page.primary));
        widgets_test::SendKey(focus, GDK_Return);
      }
      if (how == "terminate") app.Terminate();
    });
    // Runs the modal loop; WhenVisible's timer fires inside it, and the chosen action is expected
    // to end it.
    dialog.ShowModal();
    EXPECT_EQ(dialog.DialogResult(), row.result);
  }
}

INSTANTIATE_TEST_SUITE_P(Densities, UpdateDialogTest, ::testing::Values(96, 144),
                         [](const auto& info) { return std::to_string(info.param) + "ppi"; });

}  // namespace
}  // namespace online
