// The session reports page of the administrator form: any session file
// loaded for reading, its header's figures shown, its final report written.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TSessionManager;

// Writes the session report of a session object into the report folders in
// force, adding its messages (Windows-1251) to messages; True when the report
// was written. WriteSessionReport; tests put another writer in its place,
// and with none the page takes every report as failed.
using TSessionReportWriter = bool (*)(TSessionManager* manager, std::vector<std::string>* messages, bool interim);
extern TSessionReportWriter SessionReportWriter;

// Value labels: desk, session, register, opened, Z counter, finished, cash,
// card payments, sales, returns, annulments.
constexpr int kSessionLabelCount = 11;
using TSessionLabels = std::array<std::string, kSessionLabelCount>;

class TAdminReportsView {
 public:
  virtual ~TAdminReportsView() = default;
  // Load, report and unload buttons.
  virtual void SetReportButtons(bool load, bool report, bool unload) = 0;
  // The value labels (Windows-1251).
  virtual void ShowSessionLabels(const TSessionLabels& values1251) = 0;
  // The memo's lines (Windows-1251).
  virtual void SetReportLines(const std::vector<std::string>& lines1251) = 0;
  // The session file chosen in the file dialog started in folder (UTF-8
  // paths); empty when cancelled.
  virtual std::optional<std::string> ChooseSessionFile(const std::string& folder) = 0;
};

// The labels of a session header; all empty while its session number is 0.
struct TSessionHeader;
TSessionLabels SessionLabels(const TSessionHeader& header);

class TAdminReportsPage {
 public:
  explicit TAdminReportsPage(TAdminReportsView& view);
  ~TAdminReportsPage();

  void LoadClicked();
  void ReportClicked();
  void UnloadClicked();
  // On every closing of the form: nothing loaded, no session object.
  void Reset();

  TSessionManager* ReportSession() const { return ReportSession_.get(); }
  const std::string& DialogFolder() const { return DialogFolder_; }

 private:
  void ShowSessionInfo();
  TAdminReportsView& view_;
  std::unique_ptr<TSessionManager> ReportSession_;
  std::string DialogFolder_;
};
