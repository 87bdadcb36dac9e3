/*
 * Runs the service program as a child process for tests, with its own temporary folder holding the
 * data file, reports, request log and stderr log. The constructor builds the argument list once
 * and launches; Launch spawns the program and reads its first stdout line to learn the base URL.
 * Restart reuses the same arguments, Stop signals and reaps the child, and the destructor stops it
 * and deletes the folder. Reports and Requests read back the line files the service writes there.
 */
#include "online/service_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "file_listing_test_util.h"

extern char** environ;

namespace test_util {

ServiceProcess::ServiceProcess(const std::string& data, std::vector<std::string> extra,
                               int port) {
  // mkdtemp replaces the XXXXXX in place, so the name must be a writable array, not a literal.
  char folder[] = "/tmp/vantrel-service-test-XXXXXX";
  if (!mkdtemp(folder)) throw std::runtime_error("no temporary folder");
  folder_ = folder;
  std::ofstream(folder_ + "/data.json") << data;
  std::vector<std::string> args = {VANTREL_SERVICE_PROGRAM, "--listen",
                                   "127.0.0.1:" + std::to_string(port),
                                   "--data", folder_ + "/data.json",
                                   "--reports", folder_ + "/reports.jsonl",
                                   "--requests", folder_ + "/requests.jsonl"};
  args.insert(args.end(), extra.begin(), extra.end());
  args_ = std::move(args);
  Launch();
}

void ServiceProcess::Restart() {
  Stop();
  Launch();
}

void ServiceProcess::Launch() {
  std::vector<char*> argv;
  // argv points into args_, so args_ must stay unchanged until posix_spawn returns.
  for (std::string& a : args_) argv.push_back(a.data());
  argv.push_back(nullptr);

  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("no pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  // Appended to, so that a restart keeps what the service said before it.
  const std::string log = folder_ + "/service.log";
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0600);
  const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end so the read below sees end of file if the child exits before
  // writing a newline.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    throw std::runtime_error("cannot start vantrel-service");
  }
  // The first line says where it serves: "vantrel-service: serving URL".
  std::string line;
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  const size_t at = line.find("serving ");
  if (at == std::string::npos) {
    Stop();
    throw std::runtime_error("vantrel-service did not start: " + line);
  }
  base_url_ = line.substr(at + 8);
}

ServiceProcess::~ServiceProcess() {
  Stop();
  std::system(("rm -rf '" + folder_ + "'").c_str());
}

int ServiceProcess::Stop(int signal) {
  if (pid_ <= 0) return -1;
  kill(pid_, signal);
  int status = 0;
  const pid_t waited = waitpid(pid_, &status, 0);
  // Cleared so a later Stop, Restart or the destructor skips the kill; a child ended by a signal
  // returns -1.
  pid_ = -1;
  return waited > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> ServiceProcess::Reports() const {
  return FileLines(folder_ + "/reports.jsonl");
}

std::vector<std::string> ServiceProcess::Requests() const {
  return FileLines(folder_ + "/requests.jsonl");
}

}  // namespace test_util
