#include "control/admin_reports_page.h"

#include <cstdio>
#include <filesystem>

#include "platform/datetime.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "sessions/session_manager.h"
#include "sessions/session_records.h"
#include "sessions/session_report.h"
#include "station/text_format.h"

TSessionReportWriter SessionReportWriter = &WriteSessionReport;

namespace {

std::string DateTimeText(TDateTime t) {
  const TCalendarTime c = DecodeDateTime(t);
  char text[40];
  std::snprintf(text, sizeof text, "%02d.%02d.%04d %d:%02d:%02d", c.Day, c.Month, c.Year, c.Hour, c.Minute, c.Second);
  return text;
}

std::string Amount(Currency v) { return Format("%12.2f", {Fixed(v)}); }

}  // namespace

TSessionLabels SessionLabels(const TSessionHeader& h) {
  if (h.SessionNumber == 0) return {};
  return {std::to_string(h.DeskNumber),
          std::to_string(h.SessionNumber),
          GetField(h.RegisterSerial),
          DateTimeText(h.OpenTime),
          std::to_string(h.ZCounter),
          DateTimeText(h.LastDocumentTime),
          Amount(h.Totals[tiCash]),
          Amount(h.Totals[1]),
          Amount(h.Totals[tiSales] - h.OpenSalesTotal),
          Amount(h.Totals[tiReturn]),
          Amount(h.Totals[tiAnnul])};
}

TAdminReportsPage::TAdminReportsPage(TAdminReportsView& view) : view_(view) {}
TAdminReportsPage::~TAdminReportsPage() = default;

void TAdminReportsPage::ShowSessionInfo() {
  view_.ShowSessionLabels(ReportSession_ ? SessionLabels(ReportSession_->Header) : TSessionLabels{});
}

void TAdminReportsPage::LoadClicked() {
  if (DialogFolder_.empty()) DialogFolder_ = ResolveCaseInsensitive(ProgramFolder(), "Sessions");
  const std::optional<std::string> chosen = view_.ChooseSessionFile(DialogFolder_);
  if (!chosen) return;
  DialogFolder_ = std::filesystem::path(*chosen).parent_path().string();
  if (!ReportSession_) {
    ReportSession_ = std::make_unique<TSessionManager>();
    // The page only reads: another desk's file, or this desk's open session.
    ReportSession_->ReadOnly = true;
  }
  if (ReportSession_->OpenSessionFile(*chosen)) {
    view_.SetReportButtons(false, true, true);
    ShowSessionInfo();
  } else {
    view_.SetReportButtons(true, false, false);
    ShowSessionInfo();
    ShowMessageBox(Cp("Невозможно загрузить смену!"));
  }
}

void TAdminReportsPage::ReportClicked() {
  if (!ReportSession_) return;
  view_.SetReportButtons(false, false, true);
  std::vector<std::string> lines;
  view_.SetReportLines(lines);
  const bool written = SessionReportWriter && SessionReportWriter(ReportSession_.get(), &lines, false);
  view_.SetReportLines(lines);
  if (written) {
    view_.SetReportButtons(false, true, true);
  } else {
    ShowMessageBox(Cp("Ошибка при создании отчета!"));
  }
}

void TAdminReportsPage::UnloadClicked() {
  if (ReportSession_) ReportSession_->CloseSessionFile();
  view_.SetReportButtons(true, false, false);
  ShowSessionInfo();
  view_.SetReportLines({});
}

void TAdminReportsPage::Reset() {
  view_.SetReportButtons(true, false, false);
  if (!ReportSession_) return;
  ReportSession_->CloseSessionFile();
  ReportSession_.reset();
  ShowSessionInfo();
  view_.SetReportLines({});
}
