// The JSON and XML export writers against exact bytes, their failures on text they cannot read,
// their nesting limit and write errors.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/export_writer_test_util.h"
#include "core/json_reformat.h"
#include "core/text_writer.h"
#include "core/xml_writer.h"
#include "disk_full_test_util.h"

namespace core {
namespace {

// Form names the four writers under test. The disk-full test casts 0 to 3 to Form, so these values
// must keep this order.
enum class Form { kJson, kJsonFormatted, kXml, kXmlFormatted };

// Gives the form's name for failure messages only. The empty string after the switch is returned
// only for a value outside the four forms.
const char* FormName(Form form) {
  switch (form) {
    case Form::kJson: return "json";
    case Form::kJsonFormatted: return "json-formatted";
    case Form::kXml: return "xml";
    case Form::kXmlFormatted: return "xml-formatted";
  }
  return "";
}

// Sends the text to the writer that matches the form. Formatted and minified JSON share one entry
// point, which takes a flag for formatting; XML has one function for each layout.
ExportResult WriteTo(TTextWriter& writer, Form form, std::string_view text) {
  switch (form) {
    case Form::kJson: return ReformatJsonDocuments(writer, text, false);
    case Form::kJsonFormatted: return ReformatJsonDocuments(writer, text, true);
    case Form::kXml: return WriteXmlMinifiedDocuments(writer, text);
    case Form::kXmlFormatted: return WriteXmlFormattedDocuments(writer, text);
  }
  return {};
}

// Runs one writer over `input` and returns what it wrote. On the way it checks the rules every
// writer must keep, whether it succeeds or fails: the input is left as it was, the writer's
// nesting counters are back at zero, and the output holds no NUL byte. Pass `result` to inspect
// the outcome.
std::string Write(Form form, std::string_view input, ExportResult* result = nullptr) {
  const std::string text(input);  // NUL-terminated; the writers only read it
  TTextWriter writer;
  ExportResult r = WriteTo(writer, form, text);
  // The writers get the text only for reading, so a change to it is a fault.
  EXPECT_EQ(text, input) << "the writer changed its input";
  // These three counters must return to zero even after a malformed or too-deep input, so a writer
  // must unwind every level it opened.
  EXPECT_EQ(writer.IndentLevel, 0);
  EXPECT_EQ(writer.XmlLevel, 0);
  EXPECT_EQ(writer.XmlValueCount, 0);
  std::string out = writer.TakeText();
  EXPECT_EQ(out.find('\0'), std::string::npos) << "a NUL byte in the output";
  if (result) *result = r;
  return out;
}

// One case: the form, the text it is given, and the exact bytes it must produce.
struct Golden {
  Form form;
  std::string input;
  std::string expected;
};

TEST(ExportGolden, ExactBytes) {
  const std::string e_acute = "\xC3\xA9";
  const std::vector<Golden> cases = {
      // Minified JSON.
      {Form::kJson, R"( { "a" : [ 1 , 2 ] , 'b' : true } )", R"({"a":[1,2],"b":true})"},
      {Form::kJson, "{\"a\":1}\n{\"b\":2}", "{\"a\":1}\n{\"b\":2}"},
      {Form::kJson, "[1 2]", "[1,2]"},
      {Form::kJson, "[,1,,2,]", "[1,2]"},
      {Form::kJson, R"({"a":1,})", R"({"a":1})"},
      {Form::kJson, "/* c */ {// line\n a = 1 /* x */, \"b\" : 'it' } // end\n",
       R"({"a":1,"b":"it"})"},
      {Form::kJson, R"~(['x"y', new Date(1), /a.b/gi , ObjectId("5f")])~",
       R"~(["x\"y","new Date(1)","/a.b/gi","ObjectId(\"5f\")"])~"},
      {Form::kJson, "[0123, 1.2.3, -0.5e3, 1e, -]", R"(["0123","1.2.3",-0.5e3,"1e","-"])"},
      {Form::kJson, "12", "12"},
      {Form::kJson, "1\n2\n\"x\"", "1\n2\n\"x\""},
      {Form::kJson, "{\"a\":1}\n5\n{\"b\":2}", "{\"a\":1}\n5\n{\"b\":2}"},
      {Form::kJson, "false,[1]", "false\n[1]"},
      {Form::kJson, "{\"a\":1},{\"b\":2},", "{\"a\":1}\n{\"b\":2}"},
      {Form::kJson, R"({"a\u00e9":"a\u00e9"})", "{\"a" + e_acute + R"(":"a\u00e9"})"},
      {Form::kJson, "[\"a\tb\x01\"]", R"(["a\tb\u0001"])"},
      {Form::kJson, R"(["\q\'\/\u12", "\u00E9"])", R"(["q'\/\\u12","\u00E9"])"},
      {Form::kJson, R"({"a":{},"b":[],"c":[{}]})", R"({"a":{},"b":[],"c":[{}]})"},
      {Form::kJson, "{'k':1, k2:2, $x = null}", R"({"k":1,"k2":2,"$x":null})"},
      {Form::kJson, "{'a\"b':1}", R"({"a\"b":1})"},
      {Form::kJson, "", ""},
      {Form::kJson, " \r\n /* nothing */ ", ""},
      // Formatted JSON.
      {Form::kJsonFormatted, R"({"a":1,"b":[]})", "{\r\n\t\"a\": 1,\r\n\t\"b\": []\r\n}"},
      {Form::kJsonFormatted, "[1,2]", "\r\n[\r\n\t1,\r\n\t2\r\n]"},
      {Form::kJsonFormatted, "{}", "{\r\n\t}"},
      {Form::kJsonFormatted, R"({"a":[1]})", "{\r\n\t\"a\": \r\n\t[\r\n\t\t1\r\n\t]\r\n}"},
      {Form::kJsonFormatted, "[{\"a\":1},{}]",
       "\r\n[\r\n\t{\r\n\t\t\"a\": 1\r\n\t},\r\n\t{\r\n\t\t}\r\n]"},
      {Form::kJsonFormatted, "[[1],[]]", "\r\n[\r\n\t[\r\n\t\t1\r\n\t],\r\n\t[]\r\n]"},
      {Form::kJsonFormatted, "{\"a\":1}\n{\"b\":2}",
       "{\r\n\t\"a\": 1\r\n}\r\n{\r\n\t\"b\": 2\r\n}"},
      {Form::kJsonFormatted, "\"s\"", "\"s\""},
      // Minified XML.
      {Form::kXml, R"({"a":"x<y","b":[1,2],"c":null,"d":{}})",
       "<a>x&lt;y</a><b>1</b><b>2</b><c>null</c><d></d>"},
      {Form::kXml, "[[1],[2]]", "<0><0>1</0></0><1><0>2</0></1>"},
      {Form::kXml, R"({"a":[],"b":1})", "<b>1</b>"},
      {Form::kXml, "[true , false\n, 1 ]", "<0>true</0><1>false</1><2>1</2>"},
      {Form::kXml, "{\"a\\u00e9\":\"x\\u00e9\\n\"}",
       "<a" + e_acute + ">x" + e_acute + "&#x0a;</a" + e_acute + ">"},
      {Form::kXml, R"({"s":"\uFFF0abc","t":'x<',"u":"\uFFF1"})", "<s>abc</s><t>x&lt;</t><u></u>"},
      {Form::kXml, R"~({"d":new Date(1),"r":/a<b/})~", "<d>new Date(1)</d><r>/a&lt;b/</r>"},
      {Form::kXml, R"({"n":0123,"m":-1.5e3})", "<n>0123</n><m>-1.5e3</m>"},
      {Form::kXml, "[1]\n[2]", "<0>1</0><0>2</0>"},
      {Form::kXml, "1\n\"two\"", "1\r\ntwo"},
      {Form::kXml, R"({"a":{"b":{"c":1}}})", "<a><b><c>1</c></b></a>"},
      {Form::kXml, R"({"a":[[1,2]]})", "<a><0>1</0><1>2</1></a>"},
      {Form::kXml, R"({"a&b":"it's \"q\""})", "<a&amp;b>it&apos;s &quot;q&quot;</a&amp;b>"},
      // Formatted XML.
      {Form::kXmlFormatted, R"({"a":1})", "<a>1</a>\r\n"},
      {Form::kXmlFormatted, R"({"a":{"b":1},"c":[1,2],"d":[{"e":1}],"f":{}})",
       "<a>\r\n\t<b>1</b>\r\n</a>\r\n<c>1</c>\r\n<c>2</c>\r\n<d>\r\n\t<e>1</e>\r\n</d>\r\n"
       "<f>\r\n</f>\r\n"},
      {Form::kXmlFormatted, "[1,2]", "<0>1</0>\r\n<1>2</1>\r\n"},
      {Form::kXmlFormatted, "[[1],[]]", "<0>\r\n\t<0>1</0>\r\n</0>\r\n<1></1>\r\n"},
      {Form::kXmlFormatted, R"({"a":{"b":{"c":1}}})",
       "<a>\r\n\t<b>\r\n\t\t<c>1</c>\r\n\t</b>\r\n</a>\r\n"},
      {Form::kXmlFormatted, "{\"a\":1}\n{\"b\":2}", "<a>1</a>\r\n<b>2</b>\r\n"},
      {Form::kXmlFormatted, R"([{"a":1},{"a":2}])",
       "<0>\r\n\t<a>1</a>\r\n</0>\r\n<1>\r\n\t<a>2</a>\r\n</1>\r\n"},
      {Form::kXmlFormatted, R"({"a":{"b":[1,{"c":2}]}})",
       "<a>\r\n\t<b>1</b>\r\n\t<b>\r\n\t\t<c>2</c>\r\n\t</b>\r\n</a>\r\n"},
  };
  // Each case must succeed and match its bytes exactly. On failure the message names the form and
  // the input, and the result's own message is printed too.
  for (const Golden& c : cases) {
    ExportResult result;
    std::string out = Write(c.form, c.input, &result);
    EXPECT_TRUE(result.ok()) << FormName(c.form) << " of " << c.input << ": "
                             << result.Message();
    EXPECT_EQ(out, c.expected) << FormName(c.form) << " of " << c.input;
  }
}

// Documents written one after another are set apart by one line break: a line feed in minified
// JSON (JSON Lines stay JSON Lines), the layout's CR LF in formatted JSON, where a non-empty
// array brings its own. One document gets none; XML keeps its layout.
TEST(ExportDocuments, OneLineBreakBetweenDocuments) {
  // In minified JSON, a CR LF between input documents becomes a single LF, and a trailing break is
  // dropped. For example, "{\"a\":1}\n" comes out as "{\"a\":1}". In formatted JSON, "[1]\n[2]"
  // starts each non-empty array on a new line, and the layout's CR LF is the only break between
  // the two documents.
  const std::vector<Golden> cases = {
      {Form::kJson, "{\"a\":1}\n{\"b\":2}\n[3]", "{\"a\":1}\n{\"b\":2}\n[3]"},
      {Form::kJson, "{\"a\":1}\r\n{\"b\":2}\r\n", "{\"a\":1}\n{\"b\":2}"},
      {Form::kJson, "[1][2] 3 \"x\"", "[1]\n[2]\n3\n\"x\""},
      {Form::kJson, "{\"a\":1}\n", "{\"a\":1}"},
      {Form::kJsonFormatted, "{\"a\":1}\n{\"b\":2}\n[3]",
       "{\r\n\t\"a\": 1\r\n}\r\n{\r\n\t\"b\": 2\r\n}\r\n[\r\n\t3\r\n]"},
      {Form::kJsonFormatted, "[1]\n[2]", "\r\n[\r\n\t1\r\n]\r\n[\r\n\t2\r\n]"},
      {Form::kJsonFormatted, "[]\n[ ]\n{}", "[]\r\n[]\r\n{\r\n\t}"},
      {Form::kJsonFormatted, "1 \"x\" {\"a\":[]}", "1\r\n\"x\"\r\n{\r\n\t\"a\": []\r\n}"},
      {Form::kJsonFormatted, "[1]\n", "\r\n[\r\n\t1\r\n]"},
      {Form::kXml, "{\"a\":1}\n{\"b\":2}\n[3]", "<a>1</a><b>2</b><0>3</0>"},
  };
  // Both the bytes and success are checked for every case in this table.
  for (const Golden& c : cases) {
    ExportResult result;
    EXPECT_EQ(Write(c.form, c.input, &result), c.expected) << FormName(c.form) << " of " << c.input;
    EXPECT_TRUE(result.ok()) << result.Message();
  }
}

// Every input runs through all four forms. The result must be kMalformed, and its offset must lie
// within the input; an offset equal to the input's size means the text ended too early.
TEST(ExportFailure, UnreadableTextIsReportedWithItsOffset) {
  // Every writer refuses these; the output so far stays, but the result is never success.
  const std::vector<std::string> inputs = {
      R"({"a":1)",
      "[1,2",
      R"({"a"})",
      R"({"a":})",
      "[abc]",
      "[True]",
      "[NaN]",
      "[.5]",
      "[+1]",
      R"({"a":1,,"b":2})",
      R"(["abc)",
      "[1]]",
      "[/* open",
      "[1 // no end",
      "{,}",
      "[1}",
      R"({"a":1])",
      ":",
      "['a b']",
      "[null/*c*/]",
      "[new Date(1]",
      "[x(\"a\\\"b\")]",
      "{\"a\":1}\n{\"b\":",
      "[/abc",
      "{\"a\":1 2}",
      "\"open",
      "[\"a\"\x80]",
  };
  // The same inputs go to every form, because all four writers share one reader and must reject
  // the same texts.
  for (Form form : {Form::kJson, Form::kJsonFormatted, Form::kXml, Form::kXmlFormatted}) {
    for (const std::string& input : inputs) {
      ExportResult result;
      Write(form, input, &result);
      EXPECT_EQ(result.error, ExportError::kMalformed) << FormName(form) << " of " << input;
      EXPECT_LE(result.offset, input.size());
    }
  }
  // Worked example: the first document is bytes 0 to 6 and the LF is byte 7. In the second
  // document, `[` is byte 13 and `1,` is bytes 14 to 15, so the bad token `tru` starts at byte 16.
  // Everything written before the error stays in the output.
  ExportResult result;
  EXPECT_EQ(Write(Form::kJson, "{\"a\":1}\n{\"b\":[1,tru]}", &result), "{\"a\":1}\n{\"b\":[1,");
  EXPECT_EQ(result.offset, 16u);
  // The message reports the same offset as the result's offset field.
  EXPECT_EQ(result.Message(), "Malformed JSON at byte 16");
}

// A backslash the reader cannot decode (before a control byte or a byte above 0x7F) is read, in
// member names as in string values, as the tree shows it: standing for itself. So the JSON
// writers make it visible (the string value as written, the name decoded and escaped again, which
// comes to the same), and the XML writers write it as text: a document that loads is written in
// every form.
TEST(ExportDocuments, ABackslashTheReaderCannotDecodeStandsForItself) {
  // Each escaped byte below is written into the input after a single backslash, so the reader
  // meets `\` followed by a tab or by the first byte of é.
  const std::string e_acute = "\xC3\xA9";
  // The JSON forms double the lone backslash. The XML forms keep it as one `\` and write the tab
  // as &#x09;.
  const std::vector<Golden> cases = {
      {Form::kJson, "[\"\\\t\"]", R"(["\\\t"])"},
      {Form::kJson, "{\"k\\\t\":1}", R"({"k\\\t":1})"},
      {Form::kJson, "{\"a\\" + e_acute + "\":\"a\\" + e_acute + "\"}",
       "{\"a\\\\" + e_acute + "\":\"a\\\\" + e_acute + "\"}"},
      {Form::kJsonFormatted, "{\"n\\n\\" + e_acute + "\":1}",
       "{\r\n\t\"n\\n\\\\" + e_acute + "\": 1\r\n}"},
      {Form::kXml, "[\"\\\t\"]", "<0>\\&#x09;</0>"},
      {Form::kXml, "{\"k\\\t\":1}", "<k\\&#x09;>1</k\\&#x09;>"},
      {Form::kXml, "{\"a\\" + e_acute + "\":\"b\\n\\" + e_acute + "\"}",
       "<a\\" + e_acute + ">b&#x0a;\\" + e_acute + "</a\\" + e_acute + ">"},
      {Form::kXmlFormatted, "{\"a\\" + e_acute + "\":[1]}",
       "<a\\" + e_acute + ">1</a\\" + e_acute + ">\r\n"},
  };
  // Every case must succeed as well, since a document that loads must also export in every form.
  for (const Golden& c : cases) {
    ExportResult result;
    EXPECT_EQ(Write(c.form, c.input, &result), c.expected) << FormName(c.form) << " of " << c.input;
    EXPECT_TRUE(result.ok()) << FormName(c.form) << " of " << c.input << ": " << result.Message();
  }
}

// Nesting of 501 levels is accepted and 502 is refused, for arrays and for objects alike. The
// limit is therefore the same in every writer.
TEST(ExportDepth, StopsCleanlyPastTheReadersLimit) {
  for (bool objects : {false, true}) {
    for (Form form : {Form::kJson, Form::kJsonFormatted, Form::kXml, Form::kXmlFormatted}) {
      ExportResult result;
      // NestedContainers puts the number 1 inside `depth` arrays, or inside `depth` objects that
      // each hold one member "a".
      Write(form, testing::NestedContainers(501, objects), &result);
      EXPECT_TRUE(result.ok()) << FormName(form) << " " << result.Message();
      // The same `result` is reused, so this check sees only this call's outcome.
      Write(form, testing::NestedContainers(502, objects), &result);
      EXPECT_EQ(result.error, ExportError::kTooDeep) << FormName(form);
      // Far deeper input costs no deeper recursion.
      Write(form, testing::NestedContainers(200000, objects), &result);
      EXPECT_EQ(result.error, ExportError::kTooDeep) << FormName(form);
    }
  }
}

// The writers get only a slice of a larger buffer, just as they would for one node's value. The
// text after the slice must not be read as more documents.
TEST(ExportSpan, OnlyTheValuesThatStartInsideTheView) {
  // A node's span inside the document buffer: the writers read on to the end of a value that
  // starts inside the view, and stop there.
  const std::string buffer = R"([{"a\u00e9":"x\n"} , {"b":2}] 7)";
  std::string_view first = std::string_view(buffer).substr(1, 17);  // {"a\u00e9":"x\n"}
  // One writer serves both calls below; TakeText empties it between them.
  TTextWriter writer;
  EXPECT_TRUE(ReformatJsonDocuments(writer, first, false).ok());
  EXPECT_EQ(writer.TakeText(), "{\"a\xC3\xA9\":\"x\\n\"}");
  EXPECT_TRUE(WriteXmlMinifiedDocuments(writer, first).ok());
  // In XML, the value's \n becomes the character reference &#x0a;.
  EXPECT_EQ(writer.TakeText(), "<a\xC3\xA9>x&#x0a;</a\xC3\xA9>");
  // A scalar span whose end is followed by more text.
  EXPECT_TRUE(ReformatJsonDocuments(writer, std::string_view(buffer).substr(26, 1), true).ok());
  // Offset 26 is the `2` of {"b":2}, with `}` right after it. Formatted output of a lone scalar
  // adds no line breaks.
  EXPECT_EQ(writer.TakeText(), "2");
}

// A size limit forces every form to fail while it is writing. Each form writes to a fresh file,
// and the failure must show up both in the result and in Close.
TEST(ExportWriteErrors, DiskFullFailsTheExport) {
  // ManyRecords is 20,000 records, far more than 64 KiB in any of the four forms.
  const std::string big = testing::ManyRecords();
  // The int is cast to Form, so this loop relies on the enum's order from kJson (0) to
  // kXmlFormatted (3).
  for (int form = 0; form < 4; ++form) {
    SCOPED_TRACE(form);
    auto writer = TTextWriter::CreateFile(::testing::TempDir() + "/writers_disk_full", nullptr);
    ASSERT_TRUE(writer);
    // The limit is created after the file is opened and lasts only for this iteration, so it
    // applies only to the writing.
    testing_util::FileSizeLimit limit(64 * 1024);
    ExportResult result = WriteTo(*writer, static_cast<Form>(form), big);
    EXPECT_EQ(result.error, ExportError::kWriteFailed);
    // The system's error code is kept with the result, so it can be reported along with the
    // failure.
    EXPECT_EQ(result.write_error, EFBIG);
    // Close must also report failure, because the writer saw an error while writing.
    EXPECT_FALSE(writer->Close());
  }
}

}  // namespace
}  // namespace core
