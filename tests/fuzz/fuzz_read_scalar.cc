// ReadJsonScalar and ReadJsonMemberName on a private copy, read field after field as the writers
// and the statistics walk do: every position stays inside the text, every loop ends, and the
// decoded text of valid UTF-8 input is valid UTF-8.
#include <cstdint>
#include <string_view>

#include "core/json_reader.h"
#include "fuzz_reader_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bool utf8 = fuzz::IsValidUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  {
    fuzz::Text text(data, size);
    char* begin = text.data();
    char* end = begin + text.text_length();
    core::JsonFieldReader reader;
    reader.Cursor = begin;
    for (size_t fields = 0; reader.Cursor && fields <= size; ++fields) {
      char* from = reader.Cursor;
      core::ReadJsonScalar(reader);
      if (!reader.Cursor) break;
      fuzz::Check(reader.Cursor > from && reader.Cursor <= end);
      fuzz::Check(reader.ValueLength >= 0);
      if (reader.Value) {
        fuzz::Check(reader.Value >= begin && reader.Value + reader.ValueLength <= end);
        if (reader.IsString && utf8) fuzz::Check(fuzz::IsValidUtf8({reader.Value, size_t(reader.ValueLength)}));
      }
      if (reader.Terminator == '\0') break;
    }
  }
  {
    fuzz::Text text(data, size);
    char* begin = text.data();
    char* end = begin + text.text_length();
    char* position = begin;
    for (size_t names = 0; position && names <= size; ++names) {
      char* from = position;
      int32_t length = -1;
      char* name = core::ReadJsonMemberName(position, &length);
      if (!name) break;
      fuzz::Check(position > from && position <= end);
      fuzz::Check(name >= begin && length >= 0 && name + length <= end && name[length] == '\0');
    }
  }
  return 0;
}
