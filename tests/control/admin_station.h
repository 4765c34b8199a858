// A station folder made by make_station, started in this process with the
// real services, and the administrator form's rules over a plain view. POS.ini
// and POS.dat are opened through a recording file layer that logs each write
// and can be made to refuse POS.dat's.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "control/pos_window.h"
#include "control/start_system.h"
#include "control/sys_admin_control.h"
#include "platform/application.h"
#include "platform/files.h"
#include "platform/text.h"
#include "station/config_manager.h"
#include "station/device_manager.h"
#include "station/firm_settings.h"
#include "station/station_settings.h"
#include "station/station_state.h"
#include "station/user_manager.h"
#include "station/user_passwords.h"
#include "tests/control/fake_admin_view.h"
#include "tests/support/message_recorder.h"
#include "tests/support/notice_recorder.h"
#include "tests/support/probe_driver.h"
#include "tests/support/station_process.h"
#include "tests/support/temp_folder.h"

// Shared between the test and the open file wrappers, so a test can switch failures on while the
// station holds its files open.
struct TWriteLog {
  std::vector<std::string> Writes;  // file names, in the order written
  bool FailData = false;            // POS.dat writes transfer nothing
};

// Passes calls on to the real file, logging writes and syncs under the bare file name.
class TRecordingFile final : public TFileHandle {
 public:
  TRecordingFile(std::unique_ptr<TFileHandle> inner, std::string name, std::shared_ptr<TWriteLog> log)
      : inner_(std::move(inner)), name_(std::move(name)), log_(std::move(log)) {}
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) override {
    return inner_->ReadAt(offset, buffer, count);
  }
  std::size_t WriteAt(std::uint64_t offset, const void* buffer, std::size_t count) override {
    // Logged before the refusal below, so a write that failed still appears in the log.
    log_->Writes.push_back(name_);
    if (log_->FailData && name_ == "POS.dat") return 0;
    return inner_->WriteAt(offset, buffer, count);
  }
  bool Sync() override {
    log_->Writes.push_back(name_ + " sync");
    return inner_->Sync();
  }
  std::int64_t Size() override { return inner_->Size(); }
  bool Truncate(std::uint64_t size) override { return inner_->Truncate(size); }
  int LastError() const override { return inner_->LastError(); }

 private:
  std::unique_ptr<TFileHandle> inner_;
  std::string name_;
  std::shared_ptr<TWriteLog> log_;
};

// Stands in for the command window: it marks each command as done, so operations under test go on
// as after a success.
inline bool AcceptAll(std::uint8_t, const char*, std::int32_t) {
  CommandDone = 1;
  return true;
}

class AdminStationTest : public ::testing::Test {
 protected:
  // Prepares the folder and the globals but does not start the station, so a test can still add
  // devices or change files before calling Start.
  void SetUp() override {
    std::string out;
    ASSERT_EQ(RunBuiltProgram("make_station", {Folder().Path()}, &out), 0) << out;
    ResetTerminateRequest();
    ModeStack = TModeStack{};
    StationSettings = DefaultStationSettings();
    FirmSettings = DefaultFirmSettings();
    ProcessCommandHandler = &AcceptAll;
    // The opener keeps its own share of the log, so the log lives as long as the opener or a file
    // made by it.
    SetFileOpener([log = log_](const std::string& path, const TOpenOptions& options, int* error) {
      auto file = OpenPosixFile(path, options, error);
      // With no slash in the path the search gives npos, and adding 1 wraps to 0, so the whole
      // path is the name.
      const std::string name = path.substr(path.find_last_of('/') + 1);
      // A failed open is returned as it is, leaving the caller with the error already set.
      if (!file || (name != "POS.dat" && name != "POS.ini")) return file;
      return std::unique_ptr<TFileHandle>(std::make_unique<TRecordingFile>(std::move(file), name, log));
    });
  }
  void TearDown() override {
    // Undone in reverse of Start: first the global pointer, then the control, then the services.
    // The normal opener returns after the services have stopped using their files.
    SysAdminControl = nullptr;
    control_.reset();
    StopSystem();
    SetFileOpener({});
    ProcessCommandHandler = nullptr;
    ResetTerminateRequest();
  }

  // Appends device records before the start (the configuration is held while the station runs).
  void AppendDevice(const std::string& path, const std::string& settings = {}) {
    // The local manager is gone when this returns, which leaves the configuration free for Start.
    TConfigManager config(Folder().Path());
    ASSERT_NE(config.AppendDeviceRecord(path, settings.data(), static_cast<std::uint32_t>(settings.size())), 0);
  }
  TProbeDriver Probe(const std::string& tag, const std::string& config = {}) const {
    return TProbeDriver(Folder(), tag + ".so", "tag=" + tag + "\n" + config);
  }
  void Start() {
    StartSystem();
    // A start that fails shows itself as a request to terminate. The ASSERT leaves just this
    // helper, so the control stays null in that case.
    ASSERT_FALSE(TerminateRequested());
    control_ = std::make_unique<TSysAdminControl>(view_);
    view_.Control = control_.get();
    SysAdminControl = control_.get();
    // Drops messages from the start, so a test sees those of its own actions.
    messages_.Clear();
  }
  // Restarts the station's services on the same folder.
  void Restart() {
    SysAdminControl = nullptr;
    control_.reset();
    StopSystem();
    // Reset so that values seen after the restart must have been read from the folder and are not
    // left over in memory. The write log and its failure switch are kept.
    StationSettings = DefaultStationSettings();
    FirmSettings = DefaultFirmSettings();
    Start();
  }
  void LoginAdministrator() {
    const std::string password = DefaultAdminPassword();
    ASSERT_TRUE(UserManager->Login(lsKeyboard, password, static_cast<std::int32_t>(password.size())));
  }

  const TTempFolder& Folder() const { return scope_.Folder(); }
  TSysAdminControl& Control() { return *control_; }

  // Declared first and so destroyed last: the folder outlives the view and the control.
  TProgramFolderScope scope_;
  TMessageRecorder messages_;
  std::shared_ptr<TWriteLog> log_ = std::make_shared<TWriteLog>();
  TFakeAdminView view_;
  std::unique_ptr<TSysAdminControl> control_;
};
