// The Unicode classes of RE2's \p{...}, built from GLib's tables in one pass over every code
// point.
#include "base/unicode_groups.h"

#include <glib.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace base {
namespace {

// The highest Unicode code point. The constructor's loop visits every value from 0 to this one
// inclusive, 1,114,112 in all. That includes the surrogates, which g_unichar_type reports as
// G_UNICODE_SURROGATE, so they land in Cs and C. "Any" ends here too.
constexpr uint32_t kMaxCodePoint = 0x10FFFF;

// Pairs an RE2 category name with GLib's general category. The first letter of `name` also names
// the one-letter group that the same code points feed, so "Lu" adds to both "Lu" and "L".
struct Category {
  const char* name;
  GUnicodeType type;
};

// The two-letter categories RE2 knows; G_UNICODE_UNASSIGNED (Cn) is not among them.
constexpr Category kCategories[] = {
    {"Cc", G_UNICODE_CONTROL},           {"Cf", G_UNICODE_FORMAT},
    {"Co", G_UNICODE_PRIVATE_USE},       {"Cs", G_UNICODE_SURROGATE},
    {"Ll", G_UNICODE_LOWERCASE_LETTER},  {"Lm", G_UNICODE_MODIFIER_LETTER},
    {"Lo", G_UNICODE_OTHER_LETTER},      {"Lt", G_UNICODE_TITLECASE_LETTER},
    {"Lu", G_UNICODE_UPPERCASE_LETTER},  {"Mc", G_UNICODE_SPACING_MARK},
    {"Me", G_UNICODE_ENCLOSING_MARK},    {"Mn", G_UNICODE_NON_SPACING_MARK},
    {"Nd", G_UNICODE_DECIMAL_NUMBER},    {"Nl", G_UNICODE_LETTER_NUMBER},
    {"No", G_UNICODE_OTHER_NUMBER},      {"Pc", G_UNICODE_CONNECT_PUNCTUATION},
    {"Pd", G_UNICODE_DASH_PUNCTUATION},  {"Pe", G_UNICODE_CLOSE_PUNCTUATION},
    {"Pf", G_UNICODE_FINAL_PUNCTUATION}, {"Pi", G_UNICODE_INITIAL_PUNCTUATION},
    {"Po", G_UNICODE_OTHER_PUNCTUATION}, {"Ps", G_UNICODE_OPEN_PUNCTUATION},
    {"Sc", G_UNICODE_CURRENCY_SYMBOL},   {"Sk", G_UNICODE_MODIFIER_SYMBOL},
    {"Sm", G_UNICODE_MATH_SYMBOL},       {"So", G_UNICODE_OTHER_SYMBOL},
    {"Zl", G_UNICODE_LINE_SEPARATOR},    {"Zp", G_UNICODE_PARAGRAPH_SEPARATOR},
    {"Zs", G_UNICODE_SPACE_SEPARATOR},
};

// Pairs an RE2 script name with GLib's script value. A script GLib reports that has no entry here
// gets no group.
struct Script {
  const char* name;
  GUnicodeScript script;
};

// The scripts RE2 knows, by the names it accepts.
constexpr Script kScripts[] = {
    {"Adlam", G_UNICODE_SCRIPT_ADLAM},
    {"Ahom", G_UNICODE_SCRIPT_AHOM},
    {"Anatolian_Hieroglyphs", G_UNICODE_SCRIPT_ANATOLIAN_HIEROGLYPHS},
    {"Arabic", G_UNICODE_SCRIPT_ARABIC},
    {"Armenian", G_UNICODE_SCRIPT_ARMENIAN},
    {"Avestan", G_UNICODE_SCRIPT_AVESTAN},
    {"Balinese", G_UNICODE_SCRIPT_BALINESE},
    {"Bamum", G_UNICODE_SCRIPT_BAMUM},
    {"Bassa_Vah", G_UNICODE_SCRIPT_BASSA_VAH},
    {"Batak", G_UNICODE_SCRIPT_BATAK},
    {"Bengali", G_UNICODE_SCRIPT_BENGALI},
    {"Bhaiksuki", G_UNICODE_SCRIPT_BHAIKSUKI},
    {"Bopomofo", G_UNICODE_SCRIPT_BOPOMOFO},
    {"Brahmi", G_UNICODE_SCRIPT_BRAHMI},
    {"Braille", G_UNICODE_SCRIPT_BRAILLE},
    {"Buginese", G_UNICODE_SCRIPT_BUGINESE},
    {"Buhid", G_UNICODE_SCRIPT_BUHID},
    {"Canadian_Aboriginal", G_UNICODE_SCRIPT_CANADIAN_ABORIGINAL},
    {"Carian", G_UNICODE_SCRIPT_CARIAN},
    {"Caucasian_Albanian", G_UNICODE_SCRIPT_CAUCASIAN_ALBANIAN},
    {"Chakma", G_UNICODE_SCRIPT_CHAKMA},
    {"Cham", G_UNICODE_SCRIPT_CHAM},
    {"Cherokee", G_UNICODE_SCRIPT_CHEROKEE},
    {"Chorasmian", G_UNICODE_SCRIPT_CHORASMIAN},
    {"Common", G_UNICODE_SCRIPT_COMMON},
    {"Coptic", G_UNICODE_SCRIPT_COPTIC},
    {"Cuneiform", G_UNICODE_SCRIPT_CUNEIFORM},
    {"Cypriot", G_UNICODE_SCRIPT_CYPRIOT},
    {"Cypro_Minoan", G_UNICODE_SCRIPT_CYPRO_MINOAN},
    {"Cyrillic", G_UNICODE_SCRIPT_CYRILLIC},
    {"Deseret", G_UNICODE_SCRIPT_DESERET},
    {"Devanagari", G_UNICODE_SCRIPT_DEVANAGARI},
    {"Dives_Akuru", G_UNICODE_SCRIPT_DIVES_AKURU},
    {"Dogra", G_UNICODE_SCRIPT_DOGRA},
    {"Duployan", G_UNICODE_SCRIPT_DUPLOYAN},
    {"Egyptian_Hieroglyphs", G_UNICODE_SCRIPT_EGYPTIAN_HIEROGLYPHS},
    {"Elbasan", G_UNICODE_SCRIPT_ELBASAN},
    {"Elymaic", G_UNICODE_SCRIPT_ELYMAIC},
    {"Ethiopic", G_UNICODE_SCRIPT_ETHIOPIC},
    {"Georgian", G_UNICODE_SCRIPT_GEORGIAN},
    {"Glagolitic", G_UNICODE_SCRIPT_GLAGOLITIC},
    {"Gothic", G_UNICODE_SCRIPT_GOTHIC},
    {"Grantha", G_UNICODE_SCRIPT_GRANTHA},
    {"Greek", G_UNICODE_SCRIPT_GREEK},
    {"Gujarati", G_UNICODE_SCRIPT_GUJARATI},
    {"Gunjala_Gondi", G_UNICODE_SCRIPT_GUNJALA_GONDI},
    {"Gurmukhi", G_UNICODE_SCRIPT_GURMUKHI},
    {"Han", G_UNICODE_SCRIPT_HAN},
    {"Hangul", G_UNICODE_SCRIPT_HANGUL},
    {"Hanifi_Rohingya", G_UNICODE_SCRIPT_HANIFI_ROHINGYA},
    {"Hanunoo", G_UNICODE_SCRIPT_HANUNOO},
    {"Hatran", G_UNICODE_SCRIPT_HATRAN},
    {"Hebrew", G_UNICODE_SCRIPT_HEBREW},
    {"Hiragana", G_UNICODE_SCRIPT_HIRAGANA},
    {"Imperial_Aramaic", G_UNICODE_SCRIPT_IMPERIAL_ARAMAIC},
    {"Inherited", G_UNICODE_SCRIPT_INHERITED},
    {"Inscriptional_Pahlavi", G_UNICODE_SCRIPT_INSCRIPTIONAL_PAHLAVI},
    {"Inscriptional_Parthian", G_UNICODE_SCRIPT_INSCRIPTIONAL_PARTHIAN},
    {"Javanese", G_UNICODE_SCRIPT_JAVANESE},
    {"Kaithi", G_UNICODE_SCRIPT_KAITHI},
    {"Kannada", G_UNICODE_SCRIPT_KANNADA},
    {"Katakana", G_UNICODE_SCRIPT_KATAKANA},
    {"Kawi", G_UNICODE_SCRIPT_KAWI},
    {"Kayah_Li", G_UNICODE_SCRIPT_KAYAH_LI},
    {"Kharoshthi", G_UNICODE_SCRIPT_KHAROSHTHI},
    {"Khitan_Small_Script", G_UNICODE_SCRIPT_KHITAN_SMALL_SCRIPT},
    {"Khmer", G_UNICODE_SCRIPT_KHMER},
    {"Khojki", G_UNICODE_SCRIPT_KHOJKI},
    {"Khudawadi", G_UNICODE_SCRIPT_KHUDAWADI},
    {"Lao", G_UNICODE_SCRIPT_LAO},
    {"Latin", G_UNICODE_SCRIPT_LATIN},
    {"Lepcha", G_UNICODE_SCRIPT_LEPCHA},
    {"Limbu", G_UNICODE_SCRIPT_LIMBU},
    {"Linear_A", G_UNICODE_SCRIPT_LINEAR_A},
    {"Linear_B", G_UNICODE_SCRIPT_LINEAR_B},
    {"Lisu", G_UNICODE_SCRIPT_LISU},
    {"Lycian", G_UNICODE_SCRIPT_LYCIAN},
    {"Lydian", G_UNICODE_SCRIPT_LYDIAN},
    {"Mahajani", G_UNICODE_SCRIPT_MAHAJANI},
    {"Makasar", G_UNICODE_SCRIPT_MAKASAR},
    {"Malayalam", G_UNICODE_SCRIPT_MALAYALAM},
    {"Mandaic", G_UNICODE_SCRIPT_MANDAIC},
    {"Manichaean", G_UNICODE_SCRIPT_MANICHAEAN},
    {"Marchen", G_UNICODE_SCRIPT_MARCHEN},
    {"Masaram_Gondi", G_UNICODE_SCRIPT_MASARAM_GONDI},
    {"Medefaidrin", G_UNICODE_SCRIPT_MEDEFAIDRIN},
    {"Meetei_Mayek", G_UNICODE_SCRIPT_MEETEI_MAYEK},
    {"Mende_Kikakui", G_UNICODE_SCRIPT_MENDE_KIKAKUI},
    {"Meroitic_Cursive", G_UNICODE_SCRIPT_MEROITIC_CURSIVE},
    {"Meroitic_Hieroglyphs", G_UNICODE_SCRIPT_MEROITIC_HIEROGLYPHS},
    {"Miao", G_UNICODE_SCRIPT_MIAO},
    {"Modi", G_UNICODE_SCRIPT_MODI},
    {"Mongolian", G_UNICODE_SCRIPT_MONGOLIAN},
    {"Mro", G_UNICODE_SCRIPT_MRO},
    {"Multani", G_UNICODE_SCRIPT_MULTANI},
    {"Myanmar", G_UNICODE_SCRIPT_MYANMAR},
    {"Nabataean", G_UNICODE_SCRIPT_NABATAEAN},
    {"Nag_Mundari", G_UNICODE_SCRIPT_NAG_MUNDARI},
    {"Nandinagari", G_UNICODE_SCRIPT_NANDINAGARI},
    {"New_Tai_Lue", G_UNICODE_SCRIPT_NEW_TAI_LUE},
    {"Newa", G_UNICODE_SCRIPT_NEWA},
    {"Nko", G_UNICODE_SCRIPT_NKO},
    {"Nushu", G_UNICODE_SCRIPT_NUSHU},
    {"Nyiakeng_Puachue_Hmong", G_UNICODE_SCRIPT_NYIAKENG_PUACHUE_HMONG},
    {"Ogham", G_UNICODE_SCRIPT_OGHAM},
    {"Ol_Chiki", G_UNICODE_SCRIPT_OL_CHIKI},
    {"Old_Hungarian", G_UNICODE_SCRIPT_OLD_HUNGARIAN},
    {"Old_Italic", G_UNICODE_SCRIPT_OLD_ITALIC},
    {"Old_North_Arabian", G_UNICODE_SCRIPT_OLD_NORTH_ARABIAN},
    {"Old_Permic", G_UNICODE_SCRIPT_OLD_PERMIC},
    {"Old_Persian", G_UNICODE_SCRIPT_OLD_PERSIAN},
    {"Old_Sogdian", G_UNICODE_SCRIPT_OLD_SOGDIAN},
    {"Old_South_Arabian", G_UNICODE_SCRIPT_OLD_SOUTH_ARABIAN},
    {"Old_Turkic", G_UNICODE_SCRIPT_OLD_TURKIC},
    {"Old_Uyghur", G_UNICODE_SCRIPT_OLD_UYGHUR},
    {"Oriya", G_UNICODE_SCRIPT_ORIYA},
    {"Osage", G_UNICODE_SCRIPT_OSAGE},
    {"Osmanya", G_UNICODE_SCRIPT_OSMANYA},
    {"Pahawh_Hmong", G_UNICODE_SCRIPT_PAHAWH_HMONG},
    {"Palmyrene", G_UNICODE_SCRIPT_PALMYRENE},
    {"Pau_Cin_Hau", G_UNICODE_SCRIPT_PAU_CIN_HAU},
    {"Phags_Pa", G_UNICODE_SCRIPT_PHAGS_PA},
    {"Phoenician", G_UNICODE_SCRIPT_PHOENICIAN},
    {"Psalter_Pahlavi", G_UNICODE_SCRIPT_PSALTER_PAHLAVI},
    {"Rejang", G_UNICODE_SCRIPT_REJANG},
    {"Runic", G_UNICODE_SCRIPT_RUNIC},
    {"Samaritan", G_UNICODE_SCRIPT_SAMARITAN},
    {"Saurashtra", G_UNICODE_SCRIPT_SAURASHTRA},
    {"Sharada", G_UNICODE_SCRIPT_SHARADA},
    {"Shavian", G_UNICODE_SCRIPT_SHAVIAN},
    {"Siddham", G_UNICODE_SCRIPT_SIDDHAM},
    {"SignWriting", G_UNICODE_SCRIPT_SIGNWRITING},
    {"Sinhala", G_UNICODE_SCRIPT_SINHALA},
    {"Sogdian", G_UNICODE_SCRIPT_SOGDIAN},
    {"Sora_Sompeng", G_UNICODE_SCRIPT_SORA_SOMPENG},
    {"Soyombo", G_UNICODE_SCRIPT_SOYOMBO},
    {"Sundanese", G_UNICODE_SCRIPT_SUNDANESE},
    {"Syloti_Nagri", G_UNICODE_SCRIPT_SYLOTI_NAGRI},
    {"Syriac", G_UNICODE_SCRIPT_SYRIAC},
    {"Tagalog", G_UNICODE_SCRIPT_TAGALOG},
    {"Tagbanwa", G_UNICODE_SCRIPT_TAGBANWA},
    {"Tai_Le", G_UNICODE_SCRIPT_TAI_LE},
    {"Tai_Tham", G_UNICODE_SCRIPT_TAI_THAM},
    {"Tai_Viet", G_UNICODE_SCRIPT_TAI_VIET},
    {"Takri", G_UNICODE_SCRIPT_TAKRI},
    {"Tamil", G_UNICODE_SCRIPT_TAMIL},
    {"Tangsa", G_UNICODE_SCRIPT_TANGSA},
    {"Tangut", G_UNICODE_SCRIPT_TANGUT},
    {"Telugu", G_UNICODE_SCRIPT_TELUGU},
    {"Thaana", G_UNICODE_SCRIPT_THAANA},
    {"Thai", G_UNICODE_SCRIPT_THAI},
    {"Tibetan", G_UNICODE_SCRIPT_TIBETAN},
    {"Tifinagh", G_UNICODE_SCRIPT_TIFINAGH},
    {"Tirhuta", G_UNICODE_SCRIPT_TIRHUTA},
    {"Toto", G_UNICODE_SCRIPT_TOTO},
    {"Ugaritic", G_UNICODE_SCRIPT_UGARITIC},
    {"Vai", G_UNICODE_SCRIPT_VAI},
    {"Vithkuqi", G_UNICODE_SCRIPT_VITHKUQI},
    {"Wancho", G_UNICODE_SCRIPT_WANCHO},
    {"Warang_Citi", G_UNICODE_SCRIPT_WARANG_CITI},
    {"Yezidi", G_UNICODE_SCRIPT_YEZIDI},
    {"Yi", G_UNICODE_SCRIPT_YI},
    {"Zanabazar_Square", G_UNICODE_SCRIPT_ZANABAZAR_SQUARE},
};

// Maps every class name to its ranges. It is built once and never freed, so the pointers that Find
// hands out stay valid until the process ends.
class Groups {
 public:
  // call_once runs the construction exactly once, even when first calls race on several threads;
  // the others wait until it is done. The object is made with new and never deleted, so the
  // returned reference never dangles.
  static const Groups& Get() {
    static std::once_flag once;
    static const Groups* groups;
    std::call_once(once, [] { groups = new Groups(); });
    return *groups;
  }

  // groups_ has a transparent comparator, so a string_view is looked up without building a
  // std::string. The returned pointer points into a map node, which later lookups never move.
  const std::vector<CodePointRange>* Find(std::string_view name) const {
    auto it = groups_.find(name);
    return it == groups_.end() ? nullptr : &it->second;
  }

  // Views of the map's own keys, valid as long as the Groups object, and in the map's key order.
  std::vector<std::string_view> Names() const {
    std::vector<std::string_view> names;
    for (const auto& [name, ranges] : groups_) names.push_back(name);
    return names;
  }

 private:
  // Every name gets its map entry before the loop, so a known name with no code points still gives
  // an empty vector rather than nullptr. Storing &groups_[...] while still inserting is sound
  // because std::map never moves existing nodes.
  Groups() {
    std::map<GUnicodeType, std::vector<CodePointRange>*> by_type;
    std::map<GUnicodeType, std::vector<CodePointRange>*> by_letter;
    for (const Category& c : kCategories) {
      // For example, "Lu" makes by_type[G_UNICODE_UPPERCASE_LETTER] point at groups_["Lu"].
      by_type[c.type] = &groups_[c.name];
      // All five L categories land on the same groups_["L"] vector. by_letter therefore ends with
      // exactly the keys of by_type.
      by_letter[c.type] = &groups_[std::string(1, c.name[0])];
    }
    std::map<GUnicodeScript, std::vector<CodePointRange>*> by_script;
    // Script values absent from kScripts stay out of by_script, so their code points join no
    // script group.
    for (const Script& s : kScripts) by_script[s.script] = &groups_[s.name];
    // "Any" is one whole range, set here directly rather than by the loop below.
    groups_["Any"].push_back({0, kMaxCodePoint});
    // Consecutive code points mostly share their category and script, so one lookup in each
    // map per run of equal values is enough.
    GUnicodeType last_type = G_UNICODE_UNASSIGNED;
    // These starting values never matter: the c == 0 test forces a lookup for the first code
    // point.
    GUnicodeScript last_script = G_UNICODE_SCRIPT_INVALID_CODE;
    // The vectors the current code point is appended to. Each is nullptr when its value has no
    // group, as for G_UNICODE_UNASSIGNED, which kCategories leaves out, so unassigned code points
    // join neither a two-letter nor a one-letter category.
    std::vector<CodePointRange>* type_group = nullptr;
    std::vector<CodePointRange>* letter_group = nullptr;
    std::vector<CodePointRange>* script_group = nullptr;
    for (uint32_t c = 0; c <= kMaxCodePoint; ++c) {
      const GUnicodeType type = g_unichar_type(c);
      // The maps are only searched when the category changes from the previous code point;
      // otherwise the last result is reused.
      if (c == 0 || type != last_type) {
        last_type = type;
        auto it = by_type.find(type);
        type_group = it == by_type.end() ? nullptr : it->second;
        // by_letter has the same keys as by_type, so when by_type found the type, operator[] here
        // only reads an entry that already exists.
        letter_group = it == by_type.end() ? nullptr : by_letter[type];
      }
      const GUnicodeScript script = g_unichar_get_script(c);
      // The script is tracked separately from the category, since a run of one category may cross
      // several scripts and the other way round.
      if (c == 0 || script != last_script) {
        last_script = script;
        auto it = by_script.find(script);
        script_group = it == by_script.end() ? nullptr : it->second;
      }
      // Because c only grows, each group receives its code points in order. A code point right
      // after the group's last range widens that range; any gap starts a new one. The vectors thus
      // come out sorted, disjoint and not adjacent. Example: 0x41 pushes {0x41,0x41} into "Lu" and
      // "L"; 0x42 to 0x5A widen both to {0x41,0x5A}; 0x5B is Ps and goes elsewhere; 0x61 (Ll) is
      // not 0x5B, so "L" gets a new range {0x61,0x61}.
      for (std::vector<CodePointRange>* group : {type_group, letter_group, script_group}) {
        if (!group) continue;
        // hi is at most kMaxCodePoint, so hi + 1 cannot overflow uint32_t.
        if (!group->empty() && group->back().hi + 1 == c) group->back().hi = c;
        else group->push_back({c, c});
      }
    }
  }

  // Class name to ranges. std::less<> allows lookup by string_view.
  std::map<std::string, std::vector<CodePointRange>, std::less<>> groups_;
};

}  // namespace

// The first call from any thread builds all tables, one pass over every code point; later calls
// are a map lookup.
const std::vector<CodePointRange>* UnicodeGroup(std::string_view name) {
  return Groups::Get().Find(name);
}

// Each call builds a fresh vector; the views in it point at keys of the never-freed table.
std::vector<std::string_view> UnicodeGroupNames() { return Groups::Get().Names(); }

}  // namespace base
