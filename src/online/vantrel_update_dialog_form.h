// The update and message dialog: one in-app item shown modally with its icon, a bold title, a
// description, an optional wide image and one or two buttons, on the page of the item's kind
// (Update and Message pages 389 pixels wide, MessageWide 540, scaled to the owner's monitor).
//
// Calling order: construct with the owner window (it gives the monitor's density and the window
// the dialog is centred over), SetItem, SelectPage with the item's kind, ShowModal, then read
// DialogResult: 0 secondary button, 1 primary button, 2 closed any other way, -1 when the
// program began to end while it was open.
//
// Texts from the service are plain text, never markup. Titles and descriptions wrap at the
// page's text width (long words break too) and are clipped so that the dialog never grows past
// nine tenths of its monitor's height; over-long button captions are ellipsized.
//
// Pictures never hold the dialog up: SetItem starts their download on a worker and the dialog
// shows at once; a picture that arrives later is put in and the dialog re-laid out, and one that
// fails leaves the page without it. At 96 pixels per inch the TwoX picture is tried first, with
// the OneX one as fallback; on a scaled monitor only OneX is fetched.
//
// Main thread only. Owned by its creator (ShowModal returns before it may be deleted).
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "online/msg_items.h"
#include "online/picture.h"
#include "widgets/form.h"

namespace base {
class ThreadSink;
}

namespace online {

class TVantrelUpdateDialogForm : public widgets::Form {
 public:
  // Fetches the first picture of `urls` that loads and calls back on the main loop through
  // `sink`, which the dialog detaches when it goes away (StartImageDownload in the program).
  using PictureFetcher = std::function<void(std::vector<std::string> urls,
                                            std::shared_ptr<base::ThreadSink> sink,
                                            PictureCallback done)>;

  // `owner` may be null (the dialog is then centred on the screen).
  TVantrelUpdateDialogForm(widgets::Form* owner, PictureFetcher fetcher);
  ~TVantrelUpdateDialogForm() override;

  // Fills the dialog with a copy of `item` and starts its picture downloads.
  void SetItem(const TMSGItem& item);
  // Shows the page of that index (1 Update, 2 Message, 3 MessageWide).
  void SelectPage(int page_index);

  int DialogResult() const { return dialog_result_; }
  int PixelsPerInch() const { return ppi_; }

  // One page's controls, as the tests read them.
  struct Page {
    int width = 0;            // unscaled page width
    GtkWidget* panel = nullptr;  // GtkFixed
    GtkWidget* title_box = nullptr;  // event box that clips the title label
    GtkLabel* title = nullptr;
    GtkWidget* description_box = nullptr;
    GtkLabel* description = nullptr;
    GtkButton* secondary = nullptr;  // ...Btn1
    GtkButton* primary = nullptr;    // ...Btn2
  };
  const Page& UpdatePage() const { return pages_[1]; }
  const Page& MessagePage() const { return pages_[2]; }
  const Page& MessageWidePage() const { return pages_[3]; }
  const Page& CurrentPage() const { return pages_[page_index_]; }
  GtkImage* IconImg() const { return icon_; }
  GtkImage* ImageImg() const { return image_; }
  // Pictures that arrived so far (the tests wait for them).
  int PicturesArrived() const { return pictures_arrived_; }

  // Handlers, as the form layout names them.
  void FormShow();
  void FormClose(widgets::CloseAction& action);
  void PageControlChanging();
  void PageControlChange();
  void UpdateBtn1Click() { ButtonClick(0); }
  void UpdateBtn2Click() { ButtonClick(1); }
  void MessageBtn1Click() { ButtonClick(0); }
  void MessageBtn2Click() { ButtonClick(1); }
  void MessageWideBtn1Click() { ButtonClick(0); }
  void MessageWideBtn2Click() { ButtonClick(1); }

 private:
  int S(int value) const;
  void BuildPage(int index, int width, void (TVantrelUpdateDialogForm::*secondary)(),
                 void (TVantrelUpdateDialogForm::*primary)());
  void ButtonClick(int result);
  // Puts the texts, buttons and pictures of the current page, then sizes the dialog and
  // centres it (the texts' layout and the fit-and-centre step in one, rerun when a picture
  // arrives).
  void LayoutTexts();
  void IconArrived(Picture picture);
  void ImageArrived(Picture picture);
  // The addresses to try for one picture, in order.
  std::vector<std::string> PictureURLs(const TMSGImageSets& sets) const;

  widgets::Form* const owner_;
  const PictureFetcher fetcher_;
  const int ppi_;
  std::shared_ptr<base::ThreadSink> sink_;  // detached when the dialog goes

  TMSGItem item_;
  int dialog_result_ = -1;
  Page pages_[4];
  int page_index_ = 0;
  GtkWidget* current_panel_ = nullptr;  // CurrentPanel: the page panel now on the form
  GtkImage* icon_ = nullptr;   // IconImg, moved to the current panel
  GtkImage* image_ = nullptr;  // ImageImg, on the MessageWide panel
  Picture image_picture_;      // the wide image once it arrived
  int image_height_ = 0;       // ImageImg's height for it; 0 before
  int pictures_arrived_ = 0;
  bool shown_ = false;
};

}  // namespace online
