// The settings of the monitoring journal's connection, read once at start
// from "station.ini" in the program folder:
//
//   [Software\Dravik\Halvesta\Neighbourhood\Morvex]
//   Host=192.168.0.10
//   Port=7000
//   BegToken=">>/n"
//   EndToken="<</n"
//   BegDateTimeFormat="dd.mm.yyyy hh:nn:ss/n"
//   EndDateTimeFormat=
//   EventDelay=0
//
// Texts are taken as Windows-1251; one of more than 200 bytes counts as
// missing, and a missing or empty one keeps its default (an empty host, the
// tokens ">>" and "<<" with CR LF, no time stamps). Every "/n" in a text
// becomes CR LF. EventDelay (milliseconds) is taken only up to 1000. No
// group, or a Port missing or outside 1..65535, leaves the connection idle
// for the run.
#pragma once

#include <cstdint>
#include <string>

inline constexpr const char* kMorvexSettingsGroup = "Software/Dravik/Halvesta/Neighbourhood/Morvex";
// The longest text a setting may hold, in bytes.
inline constexpr std::size_t kMorvexTextLimit = 200;
inline constexpr std::uint32_t kMorvexEventDelayLimit = 1000;

struct TMorvexSettings {
  bool Enabled = false;  // a valid port was given: the connection works
  std::string Host;      // UTF-8, as the network takes it
  std::uint16_t Port = 0;
  // Windows-1251 bytes, sent as they are.
  std::string BegToken = ">>\r\n";
  std::string EndToken = "<<\r\n";
  std::string BegDateTimeFormat;  // empty: no time stamp after the begin token
  std::string EndDateTimeFormat;  // empty: no time stamp before the end token
  std::uint32_t EventDelay = 0;   // pause after the start of a block, ms
};

// The settings of the station's "station.ini".
TMorvexSettings ReadMorvexSettings();
