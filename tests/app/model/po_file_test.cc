// The .po reader.
#include "app/model/po_file.h"

#include <gtest/gtest.h>

namespace app {
namespace {

TEST(POFile, ReadsEntriesWithReferencesFlagsAndContinuations) {
  const POFile po(
      "\xEF\xBB\xBF# translator comment\r\n"
      "msgid \"\"\r\n"
      "msgstr \"\"\r\n"
      "\"Content-Type: text/plain; charset=UTF-8\\n\"\r\n"
      "\"Language: en\\n\"\r\n"
      "\r\n"
      "#: Module.FirstStr other.ref\r\n"
      "#, fuzzy, c-format\r\n"
      "msgctxt \"ctx\"\r\n"
      "msgid \"First\"\r\n"
      "\"Str\"\r\n"
      "msgstr \"One \"\r\n"
      "  \"line\\n\\ttwo \\\"q\\\" \\\\ \\101\\x42\"\r\n"
      "#: module.secondstr\n"
      "msgid \"SecondStr\"\n"
      "msgstr \"immediately after, no blank line\"\n"
      "\n"
      "#| msgid \"Old\"\n"
      "#~ msgid \"Obsolete\"\n"
      "#~ msgstr \"gone\"\n"
      "garbage line\n"
      "msgid \"NoRefStr\"\n"
      "msgid_plural \"NoRefStrs\"\n"
      "msgstr[0] \"singular\"\n"
      "msgstr[1] \"plural\"\n");
  ASSERT_EQ(po.Items().size(), 4u);

  const POFileItem& header = po.Items()[0];
  EXPECT_EQ(header.Original, "");
  EXPECT_EQ(header.Translation, "Content-Type: text/plain; charset=UTF-8\nLanguage: en\n");

  const POFileItem& first = po.Items()[1];
  EXPECT_EQ(first.IdentifierLow, "module.firststr");
  EXPECT_EQ(first.Context, "ctx");
  EXPECT_EQ(first.Original, "FirstStr");
  EXPECT_EQ(first.Translation, "One line\n\ttwo \"q\" \\ AB");
  EXPECT_TRUE(first.HasFlag("fuzzy"));
  EXPECT_TRUE(first.HasFlag("C-Format"));
  EXPECT_FALSE(first.HasFlag("badformat"));

  EXPECT_EQ(po.Items()[2].IdentifierLow, "module.secondstr");
  EXPECT_EQ(po.Items()[2].Translation, "immediately after, no blank line");

  EXPECT_EQ(po.Items()[3].IdentifierLow, "");
  EXPECT_EQ(po.Items()[3].Original, "NoRefStr");
  EXPECT_EQ(po.Items()[3].Translation, "singular");
}

TEST(POFile, FindsByIdentifierInLowerCaseAndByMsgid) {
  const POFile po(
      "#: m.astr\nmsgid \"AStr\"\nmsgstr \"a\"\n\n"
      "#: m.astr\nmsgid \"Dup\"\nmsgstr \"second\"\n\n"
      "msgid \"BStr\"\nmsgstr \"b\"\n\n"
      "msgid \"\"\nmsgstr \"header\"\n");
  ASSERT_NE(po.FindByIdentifier("M.AStr"), nullptr);
  EXPECT_EQ(po.FindByIdentifier("M.AStr")->Translation, "a") << "the first entry wins";
  EXPECT_EQ(po.FindByIdentifier("m.bstr"), nullptr);
  ASSERT_NE(po.FindByOriginal("BStr"), nullptr);
  EXPECT_EQ(po.FindByOriginal("BStr")->Translation, "b");
  EXPECT_EQ(po.FindByOriginal("bstr"), nullptr) << "msgid comparison is exact";
  EXPECT_EQ(po.FindByOriginal(""), nullptr) << "the header is no text";
}

TEST(POFile, ToleratesBrokenText) {
  const char* const texts[] = {
      "",
      "\n\n\n",
      "msgid",
      "msgid \"unterminated\nmsgstr \"x",
      "msgstr \"no msgid\"\n",
      "\"\"\n\"orphan continuation\"\n",
      "#:\nmsgid \"A\"\nmsgstr \"\\",
      "msgid \"A\\x\"\nmsgstr \"\\777\"\n",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const POFile po(text);
    for (const POFileItem& item : po.Items()) EXPECT_LE(item.Original.size(), 20u);
  }
  const POFile no_msgid("msgstr \"no msgid\"\n");
  EXPECT_TRUE(no_msgid.Items().empty());
}

}  // namespace
}  // namespace app
