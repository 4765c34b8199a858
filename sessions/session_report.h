// Session reports: the Windows-1251 text files the back office collects from
// the "otchet" folders of the report folder and the copy folder. A report has
// a head with the session's identity and six sums, then every sale, return,
// annulment, cash-in and cash-out document of one open session file, block by
// block, in file order.
//
// The final report ("X" + yymmdd) is written at the closing of a session and
// by the administrator; an interim one ("T" + nnmmdd, nn counting 1..99) when
// the back office drops "0.dat" into the mail folder. Numbers are written with
// "." whatever the station's number format, dates as dd.mm.yy, times as
// hh:mm:ss, and every line ends with CR LF.
//
// Main thread only: a report walks the manager's file with its cursor, which
// appending relies on (it ends on the last document of the last block).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/currency.h"
#include "sessions/session_manager.h"
#include "station/goods_code.h"
#include "station/text_format.h"

// The working state of one report run.
struct TSessionReport {
  std::vector<std::string> ReportLines;  // the document lines
  Currency SalesSum = 0;
  Currency ReturnSum = 0;
  Currency CashSalesSum = 0;
  Currency CashReturnsSum = 0;
  Currency CardSalesSum = 0;
  Currency CardReturnsSum = 0;
  std::string EndMark;             // "+" for an open session, "-" otherwise
  std::vector<std::uint8_t> Body;  // the body being read
};

// Writes the manager's report into the report folder's "otchet" and, as a
// duplicate, the copy folder's. True once the report folder holds it (also
// when the duplicate then fails); False when nothing was written. With a
// message list the run's messages are added to it; a final report that is
// not written and has no list shows a notice instead. An interim report
// raises InterimReportCounter (100 becomes 1) once its folder is there; one
// for a manager without a session does nothing.
bool WriteSessionReport(TSessionManager* manager, std::vector<std::string>* messages, bool interim);

// The interim report of the history manager: what the mail-folder watcher's
// "0.dat" asks for.
void WriteHistoryInterimReport();

// The lines and sums of the manager's loaded document (a walk's callback).
void ReportCheckLines(TSessionManager& manager, TSessionReport& report, std::vector<std::string>* messages);

// An integer (TFormatArg integer) formatted with format, losing the zero of a
// leading "-0" so that a negative number keeps the width of the positive ones;
// a fixed-point value (Fixed()) formatted as money. Always with ".".
std::string FormatReportNumber(const TFormatArg& value, std::string_view format);
// The text padded on the right with fill up to width, or cut to width.
std::string PadRight(std::string_view text, std::size_t width, char fill);
// The 13-character goods code column of an item line.
std::string ReportGoodsCode(TGoodsCode code);
// The file name of a report of this header: the final one, or the interim one
// with the given number.
std::string SessionReportName(const TSessionHeader& header, bool interim, std::uint8_t number);

// The messages of the reports (Windows-1251).
std::string ReportFolderMissingMessage();
std::string ReportCreatedMessage();
std::string CopyFolderMissingMessage();
std::string BadSaleRecordMessage();
std::string ReportFailedMessage();
