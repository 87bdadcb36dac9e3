// Picture download and decoding; see image_download.h.
#include "online/image_download.h"

#include <utility>

#include "base/http_client.h"
#include "base/thread.h"

namespace online {
namespace {

enum class ImageFormat { kPng, kJpeg };

// substr clamps, so input shorter than the prefix compares unequal rather than being read past its
// end.
bool StartsWith(const std::string& bytes, std::string_view prefix) {
  return std::string_view(bytes).substr(0, prefix.size()) == prefix;
}

// No bounds checks here: each caller first makes sure every byte it reads exists.
unsigned Byte(const std::string& bytes, size_t at) {
  return static_cast<unsigned char>(bytes[at]);
}
unsigned Be16(const std::string& bytes, size_t at) {
  return Byte(bytes, at) << 8 | Byte(bytes, at + 1);
}
unsigned long Be32(const std::string& bytes, size_t at) {
  return static_cast<unsigned long>(Be16(bytes, at)) << 16 | Be16(bytes, at + 2);
}

// The picture's size from its header, read before any decoder allocates pixels for it, so a
// small file that claims a huge picture is refused cheaply. False when no size was found.
bool PngSize(const std::string& bytes, unsigned long& width, unsigned long& height) {
  // Signature, then the IHDR chunk: length, "IHDR", width, height.
  if (bytes.size() < 24 || bytes.compare(12, 4, "IHDR") != 0) return false;
  width = Be32(bytes, 16);
  height = Be32(bytes, 20);
  return true;
}

bool JpegSize(const std::string& bytes, unsigned long& width, unsigned long& height) {
  size_t at = 2;  // after the start-of-image marker
  // Four bytes cover the marker pair and the segment length; a stream that ends first gives no
  // size.
  while (at + 4 <= bytes.size()) {
    if (Byte(bytes, at) != 0xFF) return false;
    const unsigned marker = Byte(bytes, at + 1);
    // Padding before a marker: stepping one byte lets the next 0xFF be read as the marker's
    // prefix.
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const unsigned length = Be16(bytes, at + 2);
    // Start-of-frame markers carry the size; C4, C8 and CC are other tables.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                       marker != 0xCC;
    if (frame) {
      // Height sits at at+5 and width at at+7, so bytes through at+8 must exist; e.g. a frame
      // marker at offset 2 reads bytes 7 to 10.
      if (at + 9 > bytes.size()) return false;
      height = Be16(bytes, at + 5);
      width = Be16(bytes, at + 7);
      return true;
    }
    // The length counts its own two bytes, so below 2 is no segment; otherwise the jump lands on
    // the next marker, e.g. a segment at 2 with length 16 moves to 20.
    if (length < 2) return false;
    at += 2 + length;
  }
  return false;
}

void UnrefPixbuf(GdkPixbuf* pixbuf) { g_object_unref(pixbuf); }

class ImageDownloadThread : public base::Thread {
 public:
  ImageDownloadThread(std::vector<std::string> urls, ImageDownloadOptions options,
                      std::shared_ptr<base::ThreadSink> sink, PictureCallback done)
      : base::Thread(std::move(sink)),
        urls_(std::move(urls)),
        options_(std::move(options)),
        done_(std::move(done)) {}

 protected:
  void Execute() override {
    Picture picture;
    for (const std::string& url : urls_) {
      // Checked before each address: a stopped thread or a detached sink ends the loop with
      // nothing queued, so done never runs.
      if (Terminated() || sink()->Detached()) return;
      // Each address gets the full limits of the options; only whether a picture came back is
      // kept.
      picture = DownloadImage(url, options_).picture;
      if (picture) break;
    }
    // Also reached when every address failed, with picture null, so the callback still hears that
    // none loaded.
    sink()->Queue([done = std::move(done_), picture] { done(picture); });
  }

 private:
  const std::vector<std::string> urls_;
  const ImageDownloadOptions options_;
  PictureCallback done_;
};

}  // namespace

ImageDownloadResult DecodeImage(const std::string& bytes, int max_side) {
  ImageFormat format;
  if (StartsWith(bytes, "\x89PNG\r\n\x1a\n"))
    format = ImageFormat::kPng;
  else if (StartsWith(bytes, "\xFF\xD8\xFF"))
    format = ImageFormat::kJpeg;
  else
    return {nullptr, ImageFailure::kNotAnImage};

  unsigned long width = 0, height = 0;
  const bool sized = format == ImageFormat::kPng ? PngSize(bytes, width, height)
                                                 : JpegSize(bytes, width, height);
  // Example: a header claiming 5000 by 300 with max_side 4096 fails the width test and is refused
  // before any pixel is allocated.
  if (!sized || width == 0 || height == 0 || width > static_cast<unsigned long>(max_side) ||
      height > static_cast<unsigned long>(max_side))
    return {nullptr, ImageFailure::kNotAnImage};

  GError* error = nullptr;
  GdkPixbufLoader* loader =
      gdk_pixbuf_loader_new_with_type(format == ImageFormat::kPng ? "png" : "jpeg", &error);
  if (!loader) {
    if (error) g_error_free(error);
    return {nullptr, ImageFailure::kUndecodable};
  }
  const bool written = gdk_pixbuf_loader_write(
      loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error);
  // Cleared so close gets an empty slot to report into.
  if (error) g_clear_error(&error);
  // Closing also reports a truncated picture; it must run even after a failed write.
  const bool closed = gdk_pixbuf_loader_close(loader, &error);
  if (error) g_clear_error(&error);
  GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  Picture picture;
  // The pixbuf belongs to the loader, hence the extra reference before the loader is released; the
  // size must match the header's, so the max_side check holds for the picture kept.
  if (pixbuf && gdk_pixbuf_get_width(pixbuf) == static_cast<int>(width) &&
      gdk_pixbuf_get_height(pixbuf) == static_cast<int>(height))
    picture = Picture(GDK_PIXBUF(g_object_ref(pixbuf)), UnrefPixbuf);
  g_object_unref(loader);
  if (!picture) return {nullptr, ImageFailure::kUndecodable};
  return {std::move(picture), ImageFailure::kNone};
}

ImageDownloadResult DownloadImage(const std::string& url, const ImageDownloadOptions& options) {
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
    return {nullptr, ImageFailure::kNoAddress};
  base::HttpRequest request;
  request.url = url;
  request.connect_timeout = options.connect_timeout;
  // Header and idle waits get the total timeout, so besides connecting only the overall limit
  // bounds the request.
  request.header_timeout = options.total_timeout;
  request.idle_timeout = options.total_timeout;
  request.total_timeout = options.total_timeout;
  request.max_body = options.max_bytes;
  request.ca_file = options.ca_file;
  const base::HttpResponse response = base::HttpPerform(request);
  if (response.error == base::HttpError::kMalformedUrl) return {nullptr, ImageFailure::kNoAddress};
  if (!response.ok()) return {nullptr, ImageFailure::kNetwork};
  // Only exactly 200 passes; 204 or 206 give kHttpStatus.
  if (response.status != 200) return {nullptr, ImageFailure::kHttpStatus};
  if (response.body.empty()) return {nullptr, ImageFailure::kEmpty};
  return DecodeImage(response.body, options.max_side);
}

void StartImageDownload(std::vector<std::string> urls, const ImageDownloadOptions& options,
                        std::shared_ptr<base::ThreadSink> sink, PictureCallback done) {
  // sink and done are copied, not moved, so both are still whole for the failure path below.
  auto thread = std::make_shared<ImageDownloadThread>(std::move(urls), options, sink, done);
  // Without a thread there is no picture: the owner still hears so, as after a failed fetch.
  if (!thread->Start()) sink->Queue([done = std::move(done)] { done(nullptr); });
}

}  // namespace online
