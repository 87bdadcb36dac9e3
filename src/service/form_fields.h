// Decoding of URL-encoded form bodies, query strings and request paths, strictly: the service
// answers anything it does not expect with 400 instead of guessing.
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace service {

using FormFields = std::map<std::string, std::string, std::less<>>;

// Decodes "name=value&name=value" ('+' is a blank, %XX a byte). Every name must be one of
// `known`, and appear at most once. Returns nullopt with a one-line reason in `error` for an
// empty pair ("a=1&&b=2"), a pair without '=', a broken %-escape, an unknown or repeated name,
// or a value that is not valid UTF-8 or holds a NUL byte. The empty text has no fields.
std::optional<FormFields> DecodeFormFields(std::string_view text,
                                           std::initializer_list<std::string_view> known,
                                           std::string* error);

// Decodes the %XX escapes of a request path ('+' stays itself). nullopt for a broken escape.
std::optional<std::string> DecodeUrlPath(std::string_view path);

}  // namespace service
