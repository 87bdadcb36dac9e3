// Pictures of the in-app messages: fetched over HTTP(S) and decoded off the main loop.
//
// A picture is outside input twice over (the address comes from the service, the bytes from
// wherever it points), so the download is bounded in time and size, TLS is verified, and only
// PNG and JPEG are decoded (the decoder is picked by the bytes' signature, never by the server's
// word, and nothing else is tried). Every failure is a missing picture, never an error the user
// sees: the dialog simply shows no picture.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "online/picture.h"

namespace base {
class ThreadSink;
}

namespace online {

struct ImageDownloadOptions {
  std::chrono::milliseconds connect_timeout{10000};
  std::chrono::milliseconds total_timeout{30000};
  std::uint64_t max_bytes = 10 * 1024 * 1024;
  // Pictures larger than this in either direction are refused before their pixels are decoded.
  int max_side = 4096;
  std::string ca_file;  // tests only: a CA file instead of the system's store
};

// Why a picture is missing; kNone when it loaded.
enum class ImageFailure {
  kNone,
  kNoAddress,    // empty address, or not http/https
  kNetwork,      // no answer, time-out, TLS, over the size cap
  kHttpStatus,   // an answer other than 200
  kEmpty,        // a 200 answer without a body
  kNotAnImage,   // neither PNG nor JPEG, or too large in pixels
  kUndecodable,  // a PNG or JPEG signature whose data does not decode
};

struct ImageDownloadResult {
  Picture picture;  // null unless failure is kNone
  ImageFailure failure = ImageFailure::kNone;
};

// Fetches and decodes one address; blocks for up to the options' limits. Any thread.
ImageDownloadResult DownloadImage(const std::string& url, const ImageDownloadOptions& options);

// Decodes PNG or JPEG bytes (by their signature); kNotAnImage or kUndecodable otherwise.
ImageDownloadResult DecodeImage(const std::string& bytes, int max_side);

// Tries `urls` in order on a worker thread until one gives a picture, then runs `done` on the
// main loop with it (null when none did). `done` never runs once `sink` was detached, so the
// owner detaches it when it goes away. Main thread.
void StartImageDownload(std::vector<std::string> urls, const ImageDownloadOptions& options,
                        std::shared_ptr<base::ThreadSink> sink, PictureCallback done);

}  // namespace online
