// The provider's hand-over of the statistics thread's results: only the current run's events
// count, a stopped run's are dropped, and a CSV export waits for complete statistics.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/export_test_util.h"

namespace core {
namespace {

using testing::ViewFixture;
using test_util::RunLoopFor;
using test_util::RunLoopUntil;

class StatisticsHandoverTest : public ::testing::Test, public ViewFixture {};

TEST_F(StatisticsHandoverTest, DoneEventPublishesTheCountsWithANullSender) {
  ASSERT_TRUE(LoadFile(R"({"a":1,"b":[true,null,"x"],"c":{"d":2.5}})"));
  EXPECT_EQ(Provider().InfoState(), JSONInfoState::kRunning);
  EXPECT_FALSE(Provider().MoreInfoIsAvailable());
  ASSERT_TRUE(RunLoopUntil([this] { return more_info_count > 0; }));
  EXPECT_TRUE(more_info_sender_null);
  EXPECT_TRUE(Provider().MoreInfoIsAvailable());
  EXPECT_EQ(Provider().InfoState(), JSONInfoState::kDone);
  JSONInfoCounters expected;
  expected.KeyCount = 7;
  expected.ObjectCount = 1;
  expected.ArrayCount = 1;
  expected.StringCount = 1;
  expected.NumberCount = 2;
  expected.BooleanCount = 1;
  expected.NullCount = 1;
  expected.DocumentCount = 1;
  EXPECT_EQ(Provider().Counters(), expected);
  EXPECT_EQ(Provider().KeyPaths()->Keys(), (std::vector<std::string>{"a", "b", "c.d"}));
  RunLoopFor(std::chrono::milliseconds(20));
  EXPECT_EQ(more_info_count, 1);
}

TEST_F(StatisticsHandoverTest, AStoppedRunsEventsAreDropped) {
  ASSERT_TRUE(LoadFile(R"({"a":1,"b":2})"));
  Provider().StopMoreInfo();
  RunLoopFor(std::chrono::milliseconds(100));
  EXPECT_EQ(more_info_count, 0);
  EXPECT_FALSE(Provider().MoreInfoIsAvailable());
  EXPECT_EQ(Provider().InfoState(), JSONInfoState::kNone);
  EXPECT_EQ(Provider().KeyPaths()->Count(), 0u);
  EXPECT_EQ(Provider().Counters(), JSONInfoCounters{});
}

TEST_F(StatisticsHandoverTest, AReloadTakesOnlyTheNewDocumentsStatistics) {
  ASSERT_TRUE(LoadFile(R"({"old1":1,"old2":2})", "a.json"));
  ASSERT_TRUE(LoadFile(R"({"new":[1,2]})", "b.json"));
  ASSERT_TRUE(RunLoopUntil([this] { return more_info_count > 0; }));
  RunLoopFor(std::chrono::milliseconds(50));
  EXPECT_EQ(more_info_count, 1);
  EXPECT_EQ(Provider().KeyPaths()->Keys(), std::vector<std::string>{"new"});
  EXPECT_EQ(Provider().Counters().KeyCount, 3);
}

TEST_F(StatisticsHandoverTest, CloseAndStopForgetTheResults) {
  ASSERT_TRUE(LoadFile(R"({"a":1})"));
  ASSERT_TRUE(WaitForStatistics());
  ASSERT_TRUE(Provider().MoreInfoIsAvailable());
  View().Close();
  EXPECT_FALSE(Provider().MoreInfoIsAvailable());
  EXPECT_EQ(Provider().KeyPaths()->Count(), 0u);
  // Setting the cancel flag stops a run in progress.
  ASSERT_TRUE(LoadFile(R"({"a":1})"));
  View().SetStopped(true);
  RunLoopFor(std::chrono::milliseconds(50));
  EXPECT_EQ(more_info_count, 1);
  EXPECT_FALSE(Provider().MoreInfoIsAvailable());
}

TEST_F(StatisticsHandoverTest, AProviderDestroyedWhileItsRunWaitsIsNeverCalled) {
  // A large document keeps the walk busy while the view goes away; the run's done event is then
  // waiting on a detached sink. AddressSanitizer would see a call into the freed provider.
  std::string text = "[";
  for (int i = 0; i < 200000; ++i) text += "{\"k\":" + std::to_string(i) + "},";
  text += "0]";
  ASSERT_TRUE(LoadMemory(std::move(text)));
  ResetView();
  RunLoopFor(std::chrono::milliseconds(200));
  EXPECT_EQ(more_info_count, 0);
}

TEST_F(StatisticsHandoverTest, CsvExportWaitsForCompleteStatistics) {
  ASSERT_TRUE(LoadFile("{\"a\":1,\"b\":\"x\"}\n{\"a\":2}\n"));
  const std::string path = PathOf("out.csv");
  ui->save_answer = path;
  // Still running: the user is told, no dialog opens and no file is created or emptied.
  Write("out.csv", "keep me");
  EXPECT_FALSE(Provider().ExportToFile(Root(), TVFormat::vfCSV, TVTextFormat::vtfSimple));
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_NE(ui->messages[0].find("still being collected"), std::string::npos);
  EXPECT_TRUE(ui->save_requests.empty());
  EXPECT_EQ(Read(path), "keep me");
  EXPECT_TRUE(errors.empty());

  ASSERT_TRUE(WaitForStatistics());
  EXPECT_TRUE(Provider().ExportToFile(Root(), TVFormat::vfCSV, TVTextFormat::vtfSimple));
  EXPECT_EQ(Read(path), "\"a\",\"b\"\r\n1,\"x\"\r\n2,\r\n");
  EXPECT_EQ(ui->messages.size(), 1u);
}

TEST_F(StatisticsHandoverTest, CsvExportOfANodeUnderAnEscapedName) {
  ASSERT_TRUE(LoadFile(R"({"a\"b": {"c": 1, "d": 2}})"));
  ASSERT_TRUE(WaitForStatistics());
  ui->save_answer = PathOf("node.csv");
  EXPECT_TRUE(Provider().ExportToFile(At({R"(a\"b)"}), TVFormat::vfCSV, TVTextFormat::vtfSimple));
  EXPECT_TRUE(errors.empty()) << Provider().LastExportError();
  // The header quotes the names (the CSV writer's business); the row found both columns.
  EXPECT_TRUE(Read(PathOf("node.csv")).ends_with("b.d\"\"\"\r\n1,2\r\n"));
}

TEST_F(StatisticsHandoverTest, CsvExportIsRefusedWithoutStatistics) {
  // A document that loads has its statistics, as deep as the tree opens it (501 containers,
  // the root's counted); once they are gone (stopped) its CSV has no columns to come from.
  ASSERT_TRUE(LoadFile("{\"a\":" + std::string(500, '[') + std::string(500, ']') + "}"));
  ASSERT_TRUE(WaitForStatistics());
  ASSERT_EQ(Provider().InfoState(), JSONInfoState::kDone);
  Provider().StopMoreInfo();
  ui->save_answer = PathOf("bad.csv");
  EXPECT_FALSE(Provider().ExportToFile(Root(), TVFormat::vfCSV, TVTextFormat::vtfSimple));
  ASSERT_EQ(ui->messages.size(), 1u);
  EXPECT_NE(ui->messages[0].find("could not be collected"), std::string::npos) << ui->messages[0];
  EXPECT_FALSE(std::filesystem::exists(PathOf("bad.csv")));
  EXPECT_FALSE(Provider().MoreInfoIsAvailable());
}

}  // namespace
}  // namespace core
