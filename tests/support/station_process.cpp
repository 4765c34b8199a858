/*
 * Wraps a QProcess so that a test can start a built program, signal it, await its end and collect
 * its output. The constructor prepares the program and environment, and Start launches with them,
 * so later changes do not reach a running child. RunBuiltProgram is the one-shot form and passes
 * on the test's own environment.
 */
#include "tests/support/station_process.h"

#include <signal.h>

#include <QProcessEnvironment>
#include <QStringList>

namespace {

QStringList ToList(const std::vector<std::string>& arguments) {
  QStringList list;
  for (const std::string& a : arguments) list << QString::fromStdString(a);
  return list;
}

QString BuiltProgram(const std::string& program) { return QString::fromStdString(std::string(POS_BINARY_DIR) + "/" + program); }

}  // namespace

TStationProcess::TStationProcess(const std::string& programFolder, const std::string& runtimeFolder,
                                 const std::string& program) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("POS_PROGRAM_FOLDER", QString::fromStdString(programFolder));
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtimeFolder));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  process_.setProcessEnvironment(env);
  process_.setProgram(BuiltProgram(program));
  process_.setProcessChannelMode(QProcess::MergedChannels);
}

TStationProcess::~TStationProcess() {
  if (process_.state() != QProcess::NotRunning) {
    // The wait lets the killed child be reaped before the QProcess is destroyed.
    process_.kill();
    process_.waitForFinished(5000);
  }
}

void TStationProcess::UseDisplay(const std::string& display) {
  QProcessEnvironment env = process_.processEnvironment();
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("DISPLAY", QString::fromStdString(display));
  env.remove("WAYLAND_DISPLAY");
  process_.setProcessEnvironment(env);
}

bool TStationProcess::Start(const std::vector<std::string>& arguments) {
  process_.setArguments(ToList(arguments));
  process_.start();
  return process_.waitForStarted(10000);
}

bool TStationProcess::Running() const { return process_.state() == QProcess::Running; }

bool TStationProcess::Signal(int signo) const {
  const qint64 pid = process_.processId();
  // The id is 0 when nothing runs, and kill with 0 would signal the test's own process group.
  return pid > 0 && kill(static_cast<pid_t>(pid), signo) == 0;
}

bool TStationProcess::WaitForExit(int ms) {
  // waitForFinished returns false for a process that has already ended, so the state is checked
  // first.
  return process_.state() == QProcess::NotRunning || process_.waitForFinished(ms);
}

int TStationProcess::ExitCode() const {
  return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

std::string TStationProcess::Output() {
  // readAll hands out each byte once, so earlier output is kept in output_.
  output_ += process_.readAll().toStdString();
  return output_;
}

int RunBuiltProgram(const std::string& program, const std::vector<std::string>& arguments, std::string* output) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(BuiltProgram(program), ToList(arguments));
  // Also false when the program could not be started; output is then left untouched.
  if (!p.waitForFinished(30000)) {
    p.kill();
    p.waitForFinished(5000);
    return -1;
  }
  if (output) *output = p.readAll().toStdString();
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
