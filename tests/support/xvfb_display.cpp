/*
 * Starts a private X server as a child process, learns its display number through a pipe, and
 * drives it by running xdotool once per request. The constructor leaves the display name empty if
 * a tool is missing or the start fails, so callers test Started() before anything else. The window
 * search, geometry and pointer calls all go through XDoTool, which points the child at this server
 * through its environment. The destructor ends the server.
 */
#include "tests/support/xvfb_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

extern char** environ;

namespace {

bool OnPath(const char* program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

}  // namespace

bool TXvfbDisplay::Available() { return OnPath("Xvfb") && OnPath("xdotool"); }

TXvfbDisplay::TXvfbDisplay(int width, int height) {
  if (!Available()) return;
  int fds[2];
  if (::pipe(fds) != 0) return;
  const std::string fd = std::to_string(fds[1]);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp",
                                   "-noreset"};
  // These pointers refer into the strings of args, so args must stay unchanged until the spawn
  // call returns.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child drops the read end but inherits the write end, whose descriptor number it was given
  // as an argument.
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    // Keeps the destructor from signalling a process that was never started.
    pid_ = -1;
    ::close(fds[0]);
    return;
  }
  // The server writes its display number once it accepts connections.
  std::string number;
  // The 15 seconds apply to each wait for a byte, not to the whole number.
  pollfd p{fds[0], POLLIN, 0};
  while (::poll(&p, 1, 15000) > 0) {
    char c;
    // The parent has closed its write end, so a server that exits early gives end of file here
    // instead of a full wait. The bytes "9", "9", newline yield ":99".
    if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

TXvfbDisplay::~TXvfbDisplay() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status;
  ::waitpid(pid_, &status, 0);
}

int TXvfbDisplay::XDoTool(const std::vector<std::string>& arguments, std::string* output, int ms) const {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("DISPLAY", QString::fromStdString(display_));
  process.setProcessEnvironment(env);
  process.setProcessChannelMode(QProcess::MergedChannels);
  QStringList list;
  for (const std::string& a : arguments) list << QString::fromStdString(a);
  process.start("xdotool", list);
  // Also false when xdotool could not start; output is then left untouched.
  if (!process.waitForFinished(ms)) {
    process.kill();
    process.waitForFinished(2000);
    return -1;
  }
  if (output) *output = process.readAll().toStdString();
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

unsigned long TXvfbDisplay::FindWindow(const std::string& namePattern, int ms) const {
  QElapsedTimer timer;
  timer.start();
  // Searches at least once, even with ms 0; a search under way may run past ms.
  do {
    std::string out;
    if (XDoTool({"search", "--onlyvisible", "--name", namePattern}, &out, 5000) == 0) {
      // Parsing stops at the first line break, so "123\n456" gives 123.
      const unsigned long id = std::strtoul(out.c_str(), nullptr, 10);
      if (id != 0) return id;
    }
    QThread::msleep(50);
  } while (timer.elapsed() < ms);
  return 0;
}

bool TXvfbDisplay::WindowGeometry(unsigned long window, int& x, int& y, int& width, int& height) const {
  std::string out;
  if (XDoTool({"getwindowgeometry", "--shell", std::to_string(window)}, &out) != 0) return false;
  int found = 0;
  std::stringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const int value = std::atoi(line.c_str() + eq + 1);
    if (key == "X") x = value, ++found;
    if (key == "Y") y = value, ++found;
    if (key == "WIDTH") width = value, ++found;
    if (key == "HEIGHT") height = value, ++found;
  }
  // All four keys must have appeared; on failure some of the references may already be
  // overwritten.
  return found == 4;
}

bool TXvfbDisplay::Click(int x, int y) const {
  // No --sync: it would wait for ever when the pointer is already there.
  return XDoTool({"mousemove", std::to_string(x), std::to_string(y), "sleep", "0.1", "click", "1"}) == 0;
}

bool TXvfbDisplay::PointAt(int x, int y) const {
  return XDoTool({"mousemove", std::to_string(x), std::to_string(y), "sleep", "0.1"}) == 0;
}
