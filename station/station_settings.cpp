/*
 * Builds the default settings record and fills the global one with it during static
 * initialization.
 */
#include "station/station_settings.h"

#include <cstring>

#include "platform/text.h"

TStationSettings DefaultStationSettings() {
  TStationSettings s;
  // Flags and the reserved byte not assigned below stay 0.
  std::memset(&s, 0, sizeof s);
  s.SessionValueA = 0x00010000;
  s.SessionValueB = 1;
  s.DeskNumber = 1;
  s.Department = 1;
  s.MaxPositions = 67;
  PutField(s.MailFolder, "C:\\SPISOK");
  PutField(s.ReportFolder, "C:\\BUFER");
  PutField(s.CopyFolder, "C:\\BUFER1");
  s.DiscountChoice = 1;
  s.AddCurrentSum = 1;
  return s;
}

TStationSettings StationSettings = DefaultStationSettings();
