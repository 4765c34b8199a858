// The built station program (or one of the tools) run as a child process of
// a test, offscreen, with its own program folder and its own runtime folder
// for the single-instance lock.
#pragma once

#include <QProcess>

#include <string>
#include <vector>

class TStationProcess {
 public:
  // program: a binary of the build's bin folder ("pos", "make_station").
  TStationProcess(const std::string& programFolder, const std::string& runtimeFolder,
                  const std::string& program = "pos");
  // Kills the process when it still runs.
  ~TStationProcess();
  TStationProcess(const TStationProcess&) = delete;
  TStationProcess& operator=(const TStationProcess&) = delete;

  // Runs the program on an X display (":N") instead of offscreen; before Start.
  void UseDisplay(const std::string& display);
  bool Start(const std::vector<std::string>& arguments = {});
  bool Running() const;
  bool Signal(int signo) const;
  // True when the process ended within ms.
  bool WaitForExit(int ms = 15000);
  // Exit code of a normal end; -1 for a crash.
  int ExitCode() const;
  std::string Output();  // stdout and stderr so far

 private:
  QProcess process_;
  std::string output_;
};

// Runs a program of the bin folder to its end; its exit code, -1 when it
// crashed or did not end within the time.
int RunBuiltProgram(const std::string& program, const std::vector<std::string>& arguments,
                    std::string* output = nullptr);
