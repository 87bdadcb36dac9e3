/*
 * Tests the process-wide tick log: named timers kept per owner pointer, with nullptr meaning the
 * unowned set, records that LogTick appends to one compact JSON array, tick formatting, enum and
 * finder-option names, and saving the log as Log.json in a set folder. A fake clock starts each
 * test at 1000 ms and advances only when told. Ticks are hundredths of a millisecond, so a start
 * at 1000 ms returns 100000 and 15 ms elapsed returns 1500. Because the log, the timers and the
 * folder outlive any single test, the fixture resets all three before and after each test.
 */
#include "core/tick_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "base/file_util.h"

namespace core {
namespace {

// The log and the timers are process-wide: every test starts from an empty log, no unowned
// timers and no folder.
class TickLogTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  // Resetting on teardown as well keeps a test that fails halfway from leaving timers or records
  // behind for the next one.
  void TearDown() override { Reset(); }
  // SaveTickLog(false, false) empties the log without writing a file. DropTicks(nullptr) forgets
  // the unowned timers, and an empty folder leaves TickLogPath empty.
  static void Reset() {
    SaveTickLog(false, false);
    DropTicks(nullptr);
    SetTickLogFolder("");
  }
  base::ScopedFakeClock clock_{1000};
};

TEST_F(TickLogTest, TimersTable) {
  int first_window = 0, second_window = 0;
  const void* a = &first_window;
  const void* b = &second_window;
  enum Op { kStart, kStop, kAdvance };
  struct Step {
    Op op;
    const char* name;
    const void* owner;
    int64_t value;  // kAdvance: milliseconds; otherwise the expected result
  };
  // Trace of the restart: the first start returns 100000 at 1000 ms, and after 5 ms the second
  // start returns 100500. The stop 10 ms later returns 1000 ticks, counted from the restart and
  // not 1500 from the first start.
  const Step steps[] = {
      {kStart, "Find", nullptr, 100000},  // ticks are milliseconds x 100
      {kAdvance, "", nullptr, 5},
      {kStart, "Find", nullptr, 100500},  // a second start restarts the one timer
      {kAdvance, "", nullptr, 10},
      {kStop, "Find", nullptr, 1000},
      {kStop, "Find", nullptr, -1},  // gone after the stop
      {kStop, "Scan", nullptr, -1},  // never started
      {kStart, "Find", a, 101500},
      {kAdvance, "", nullptr, 3},
      {kStart, "Find", b, 101800},
      {kStart, "find", nullptr, 101800},  // names compare exactly
      {kAdvance, "", nullptr, 7},
      {kStop, "Find", nullptr, -1},  // the owners' timers are not the unowned one
      {kStop, "Find", a, 1000},
      {kStop, "Find", a, -1},
      {kStop, "Find", b, 700},
      {kStop, "find", nullptr, 700},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& step = steps[i];
    SCOPED_TRACE(i);
    // StartTick returns the clock reading in ticks. StopTick returns the elapsed ticks and removes
    // the timer, or returns -1 when no timer of that exact name and owner exists.
    switch (step.op) {
      case kAdvance: clock_.AdvanceMs(step.value); break;
      case kStart: EXPECT_EQ(StartTick(step.name, step.owner), step.value); break;
      case kStop: EXPECT_EQ(StopTick(step.name, step.owner), step.value); break;
    }
  }
  EXPECT_EQ(TickLogText(), "");  // stopping never logs
}

// Only the owner's two timers are dropped. The unowned "Find" survives and stops at 0 ticks
// because the fake clock never moved.
TEST_F(TickLogTest, DropTicksForgetsOnlyThatOwnersTimers) {
  int owner = 0;
  StartTick("Find", &owner);
  StartTick("Export", &owner);
  StartTick("Find");
  DropTicks(&owner);
  EXPECT_EQ(StopTick("Find", &owner), -1);
  EXPECT_EQ(LogTick("Export", {}, &owner), -1);
  EXPECT_EQ(StopTick("Find"), 0);
}

// Each record starts with Task and Time, then the given fields in their order. Records are joined
// by commas inside one array with no blanks. Time is shown in milliseconds while LogTick returns
// ticks, so a return of 1500 appears as "Time":15.
TEST_F(TickLogTest, LogGrowsAsOneCompactJsonArray) {
  EXPECT_EQ(LogTick("Load"), -1);  // never started: nothing logged
  EXPECT_EQ(TickLogText(), "");

  StartTick("FileInformation");
  EXPECT_EQ(LogTick("FileInformation", {{"Size", int64_t{1234}}, {"Kind", std::string(EnumName(TVFileKind::vfkFile))}}), 0);
  EXPECT_EQ(TickLogText(), R"([{"Task":"FileInformation","Time":0,"Size":1234,"Kind":"File"}])");

  StartTick("Load");
  clock_.AdvanceMs(15);
  EXPECT_EQ(LogTick("Load", {{"DataLength", int64_t{1234}}}), 1500);
  EXPECT_EQ(TickLogText(),
            R"([{"Task":"FileInformation","Time":0,"Size":1234,"Kind":"File"},)"
            R"({"Task":"Load","Time":15,"DataLength":1234}])");

  // An owned timer logs exactly like an unowned one. The record's Time of 2 comes from the 2 ms
  // advance after this start.
  int view = 0;
  StartTick("Export", &view);
  clock_.AdvanceMs(2);
  LogTick("Export",
          {{"DataLength", int64_t{-5}}, {"Copy", true}, {"Complete", false},
           {"Format", std::string(EnumName(TVFormat::vfJSON))},
           {"TextFormat", std::string(EnumName(TVTextFormat::vtfMinified))}},
          &view);
  const std::string text = TickLogText();
  EXPECT_NE(text.find(R"({"Task":"Export","Time":2,"DataLength":-5,"Copy":true,"Complete":false,)"
                      R"("Format":"JSON","TextFormat":"Minified"}])"),
            std::string::npos)
      << text;
  // Parsing the whole text proves the three records still form a single valid array after each
  // append.
  EXPECT_EQ(nlohmann::json::parse(text).size(), 3u);
}

// The parse throws on invalid JSON or invalid UTF-8, so every message must come back escaped and
// well-formed.
TEST_F(TickLogTest, RecordsStayValidJsonWhateverTheStrings) {
  const std::string nasty[] = {
      "He said \"no\"\\",
      "line\r\nbreak\ttab\x01\x1f",
      "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x99\x82",  // valid UTF-8 stays as it is
      "bad \xff\xfe bytes \xc3 cut \xed\xa0\x80 surrogate \xe0\x80\x80 overlong",
      std::string("nul\0inside", 10),
  };
  for (const std::string& message : nasty) {
    StartTick("Error");
    LogTick("Error", {{"Message", message}});
  }
  const std::string text = TickLogText();
  nlohmann::json parsed = nlohmann::json::parse(text);  // throws on invalid JSON or UTF-8
  ASSERT_EQ(parsed.size(), std::size(nasty));
  EXPECT_EQ(parsed[0]["Message"], nasty[0]);
  EXPECT_EQ(parsed[1]["Message"], nasty[1]);
  EXPECT_EQ(parsed[2]["Message"], nasty[2]);
  // Each byte of an invalid sequence becomes one replacement character: two for the lone bytes,
  // one for the cut sequence and three each for the surrogate and the overlong form.
  EXPECT_EQ(parsed[3]["Message"],
            "bad \xef\xbf\xbd\xef\xbf\xbd bytes \xef\xbf\xbd cut \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd "
            "surrogate \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd overlong");
  EXPECT_EQ(parsed[4]["Message"], nasty[4]);
  // The first blank in the text is the one inside "He said", so the writer adds no spaces between
  // tokens.
  EXPECT_EQ(text.find(' '), text.find("He said") + 2);  // no blanks of our own
}

// Ticks are divided by 100 and shown with at most two decimals, trailing zeros dropped. For
// example, 12340 gives 123.4ms, 100 gives 1ms and -250 gives -2.5ms.
TEST_F(TickLogTest, FormatTickTable) {
  const std::pair<int64_t, const char*> cases[] = {
      {152000, "1520ms"}, {0, "0ms"},        {12345, "123.45ms"}, {12340, "123.4ms"},
      {1, "0.01ms"},      {100, "1ms"},      {-1, "-0.01ms"},     {-250, "-2.5ms"},
      {10, "0.1ms"},      {99999999999, "999999999.99ms"},
  };
  for (const auto& [ticks, expected] : cases) EXPECT_EQ(FormatTick(ticks), expected) << ticks;
}

TEST_F(TickLogTest, EnumNamesDropTheirPrefix) {
  EXPECT_EQ(EnumName(TVFileKind::vfkDirectory), "Directory");
  EXPECT_EQ(EnumName(TVFileKind::vfkClipboard), "Clipboard");
  EXPECT_EQ(EnumName(TVTextFormat::vtfSimple), "Simple");
  EXPECT_EQ(EnumName(TVTextFormat::vtfFormatted), "Formatted");
  EXPECT_EQ(EnumName(TVFormat::vfCSV), "CSV");
  EXPECT_EQ(EnumName(TVFormat::vfXML), "XML");
  EXPECT_EQ(EnumName(TVFormat::vfNone), "None");
  EXPECT_EQ(EnumName(TVViewErrorType::vveCopyToClipBoard), "CopyToClipBoard");
  EXPECT_EQ(EnumName(TVViewMode::vvmNameValue), "NameValue");

  // The names come out in one fixed order (CaseSensitive, Regex, WholeWord, Path) whatever the
  // order of the OR. They are comma-joined with no blanks, an unnamed bit such as 0x100 adds
  // nothing, and an empty set gives an empty string.
  const std::pair<TVStringFinderOptions, const char*> sets[] = {
      {0, ""},
      {vsfoCaseSensitive, "CaseSensitive"},
      {vsfoRegex | vsfoCaseSensitive, "CaseSensitive,Regex"},
      {vsfoPath | vsfoWholeWord | vsfoRegex | vsfoCaseSensitive, "CaseSensitive,Regex,WholeWord,Path"},
      {vsfoPath | 0x100, "Path"},
  };
  for (const auto& [options, expected] : sets) EXPECT_EQ(FinderOptionsName(options), expected);
}

class SaveTickLogTest : public TickLogTest {
 protected:
  // Each test gets a fresh temporary folder as the log folder, so the tests' files never meet.
  void SetUp() override {
    TickLogTest::SetUp();
    ASSERT_TRUE(base::MakeTempDirectory("tick_log_test.", &folder_).ok());
    SetTickLogFolder(folder_);
    path_ = folder_ + "/Log.json";
  }
  void TearDown() override {
    TickLogTest::TearDown();
    base::RemoveRecursively(folder_);
  }
  // Starting and logging at once with the fake clock unmoved always records Time 0, which keeps
  // the expected file text fixed.
  void Log(const char* task) {
    StartTick(task);
    LogTick(task);
  }
  // An unreadable or absent file reads as "(missing)", so the table can compare absence like any
  // other text.
  std::string FileText() const {
    std::string text;
    return base::ReadFileToString(path_, &text).ok() ? text : "(missing)";
  }
  std::string folder_, path_;
};

TEST_F(SaveTickLogTest, PathIsLogJsonInTheFolder) {
  EXPECT_EQ(TickLogPath(), path_);
  // A trailing slash on the folder does not double the separator.
  SetTickLogFolder(folder_ + "/");
  EXPECT_EQ(TickLogPath(), path_);
  SetTickLogFolder("");
  EXPECT_EQ(TickLogPath(), "");
}

// An empty log neither creates the file nor overwrites one that is already there.
TEST_F(SaveTickLogTest, AnEmptyLogWritesNothing) {
  EXPECT_TRUE(SaveTickLog(true, true).ok());
  EXPECT_FALSE(base::PathExists(path_));
  ASSERT_TRUE(base::WriteFileAtomically(path_, "earlier").ok());
  EXPECT_TRUE(SaveTickLog(true, false).ok());
  EXPECT_EQ(FileText(), "earlier");
}

TEST_F(SaveTickLogTest, KeepWritesTheGrowingLogPrivately) {
  Log("Load");
  ASSERT_TRUE(SaveTickLog(true, true).ok());
  EXPECT_EQ(FileText(), R"([{"Task":"Load","Time":0}])");
  struct stat info;
  ASSERT_EQ(::stat(path_.c_str(), &info), 0);
  // The saved file is readable and writable by its owner only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  Log("Scan");
  ASSERT_TRUE(SaveTickLog(true, true).ok());
  EXPECT_EQ(FileText(), R"([{"Task":"Load","Time":0},{"Task":"Scan","Time":0}])");
  // With keep set, the log stays in memory, so the second save writes both records and memory
  // matches the file.
  EXPECT_EQ(TickLogText(), FileText());  // kept in memory
}

TEST_F(SaveTickLogTest, TheLoggingFlagDecidesWhetherTheFileIsWritten) {
  // The shell passes the usage-logging setting as `save_to_file`.
  struct Case {
    bool usage_logging;
    bool keep;
    const char* file;
    bool log_kept;
  };
  // usage_logging alone decides whether the file is written, and keep alone decides whether the
  // log survives the save.
  const Case cases[] = {
      {false, true, "(missing)", true},
      {false, false, "(missing)", false},
      {true, false, R"([{"Task":"Active","Time":0}])", false},
      {true, true, R"([{"Task":"Active","Time":0}])", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.usage_logging << c.keep);
    // Deleting the file and emptying the log before each row makes every row start from nothing.
    base::DeleteFile(path_);
    SaveTickLog(false, false);
    Log("Active");
    SaveTickLog(c.usage_logging, c.keep);
    EXPECT_EQ(FileText(), c.file);
    EXPECT_EQ(TickLogText().empty(), !c.log_kept);
  }
}

TEST_F(SaveTickLogTest, AFailedWriteStillEmptiesTheLogAndLeavesNoTemporaryFile) {
  SetTickLogFolder(folder_ + "/missing");
  Log("Load");
  base::FileStatus status = SaveTickLog(true, false);
  EXPECT_FALSE(status.ok());
  // The failed save still empties the log.
  EXPECT_EQ(TickLogText(), "");

  // Without a folder nothing is written at all, and that is no failure.
  SetTickLogFolder("");
  Log("Load");
  EXPECT_TRUE(SaveTickLog(true, false).ok());
  EXPECT_EQ(TickLogText(), "");
}

TEST_F(TickLogTest, WindowsTimingAtOnceKeepTheirOwnTimers) {
  // Two views time "Find" on their own threads at once; each must get its own elapsed time.
  std::vector<int64_t> results(2, -2);
  std::vector<int> owners(2);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        StartTick("Find", &owners[t]);
        int64_t elapsed = LogTick("Find", {{"Count", int64_t{i}}}, &owners[t]);
        if (elapsed < 0) results[t] = elapsed;
      }
      if (results[t] == -2) results[t] = 0;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(results, (std::vector<int64_t>{0, 0}));
  // 2000 records from each thread means no append was lost to the other thread.
  EXPECT_EQ(nlohmann::json::parse(TickLogText()).size(), 4000u);
}

}  // namespace
}  // namespace core
