/*
 * Makes a lower layer's cause a sentence: "headers too large" becomes "Headers too large.".
 */
#include "app/model/cause_sentence.h"

#include "app/model/ascii_case.h"

namespace app {

std::string CauseSentence(std::string_view cause) {
  std::string sentence(cause);
  // front() and back() need a character.
  if (sentence.empty()) return sentence;
  sentence.front() = ToUpperAscii(sentence.front());
  if (sentence.back() != '.') sentence += '.';
  return sentence;
}

}  // namespace app
