/*
 * Copies a built driver under a name of its own and works with it through two files beside the
 * copy, .cfg for control and .log for calls. Waiting re-reads the whole log between short spins of
 * the Qt event loop.
 */
#include "tests/support/probe_driver.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <filesystem>
#include <fstream>

std::string BuiltDriver(const std::string& name) { return std::string(POS_BINARY_DIR) + "/" + name + ".so"; }

// A file that cannot be opened gives no lines, so a log not yet written reads as empty.
std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

void SpinEvents(int milliseconds) {
  QElapsedTimer t;
  t.start();
  // Events are processed at least once, even for 0 milliseconds.
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  } while (t.elapsed() < milliseconds);
}

TProbeDriver::TProbeDriver(const TTempFolder& folder, const std::string& name, const std::string& config,
                           const std::string& variant)
    : path_(folder.File(name)) {
  std::filesystem::copy_file(BuiltDriver(variant), path_, std::filesystem::copy_options::overwrite_existing);
  Configure(config);
}

void TProbeDriver::Configure(const std::string& config) const {
  std::ofstream out(path_ + ".cfg", std::ios::binary | std::ios::trunc);
  out << config;
}

std::vector<std::string> TProbeDriver::Log() const { return ReadLines(path_ + ".log"); }

void TProbeDriver::ClearLog() const {
  std::error_code ec;
  std::filesystem::remove(path_ + ".log", ec);
}

bool TProbeDriver::WaitFor(const std::string& prefix, int milliseconds) const {
  return SpinUntil(
      [&] {
        // Lines already in the log count too, so clear it first to wait for a new call.
        for (const std::string& l : Log())
          if (l.rfind(prefix, 0) == 0) return true;
        return false;
      },
      milliseconds);
}
