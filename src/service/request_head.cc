/*
 * Checks a request head before its body is read and returns the reason it is refused, or an empty
 * view when it is taken. HeadFault first scans the target's bytes. It then walks the headers once,
 * counting Host, Content-Length and Transfer-Encoding by case-insensitive name and keeping the
 * last Transfer-Encoding value. The counts are judged only after the loop, in a fixed order, so
 * the first failing check names the fault.
 */
#include "service/request_head.h"

#include <algorithm>
#include <cctype>

namespace service {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsToken(std::string_view name) {
  static constexpr std::string_view kMarks = "!#$%&'*+-.^_`|~";
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || kMarks.find(c) != std::string_view::npos;
  });
}

}  // namespace

std::string_view HeadFault(const HttpRequest& request, std::string_view version) {
  if (std::any_of(request.target.begin(), request.target.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes 0x00 to 0x20 (the space included) and DEL are refused. Bytes above 0x7f pass, so a
        // UTF-8 target is not refused here.
        return byte <= ' ' || byte == 0x7f;
      }))
    return "control byte or blank in the target";
  size_t hosts = 0;
  size_t lengths = 0;
  size_t codings = 0;
  std::string_view coding;
  for (const auto& [name, value] : request.headers) {
    if (!IsToken(name)) return "header name that is not a token";
    if (SameName(name, "Host")) ++hosts;
    if (SameName(name, "Content-Length")) ++lengths;
    if (SameName(name, "Transfer-Encoding")) {
      ++codings;
      coding = value;
    }
  }
  if (hosts > 1) return "Host given more than once";
  if (hosts == 0 && version != "HTTP/1.0") return "Host missing";
  if (lengths > 1) return "Content-Length given more than once";
  // This runs before the repeat check, so two Transfer-Encoding headers together with a
  // Content-Length are reported as the conflict.
  if (codings > 0 && lengths > 0) return "both Content-Length and Transfer-Encoding";
  if (codings > 1) return "Transfer-Encoding given more than once";
  if (codings == 1 && !SameName(coding, "chunked")) return "Transfer-Encoding other than chunked";
  return {};
}

}  // namespace service
