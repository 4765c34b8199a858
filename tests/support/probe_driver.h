// A copy of the probe driver in a test's folder, with its control file and
// call log (tests/drivers/probe/probe.cpp tells the control keys).
#pragma once

#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

class TProbeDriver {
 public:
  // Copies the built probe variant ("probe", "probe_no4", ...) into the folder
  // as name (a separate copy loads as a separate driver) with the control lines.
  TProbeDriver(const TTempFolder& folder, const std::string& name, const std::string& config,
               const std::string& variant = "probe");
  const std::string& Path() const { return path_; }
  // Rewrites the control file; the probe reads it at every call.
  void Configure(const std::string& config) const;
  std::vector<std::string> Log() const;
  void ClearLog() const;
  // Spins the event loop until a log line starts with prefix; False on time-out.
  bool WaitFor(const std::string& prefix, int milliseconds = 5000) const;

 private:
  std::string path_;
};

// A built driver or probe of the build's bin folder.
std::string BuiltDriver(const std::string& name);
// The lines of a text file.
std::vector<std::string> ReadLines(const std::string& path);
// Spins the event loop until done() or the time-out; the last done().
template <typename F>
bool SpinUntil(F done, int milliseconds = 5000);
void SpinEvents(int milliseconds);

template <typename F>
bool SpinUntil(F done, int milliseconds) {
  for (int waited = 0; waited < milliseconds; waited += 5) {
    if (done()) return true;
    SpinEvents(5);
  }
  return done();
}
