// The probe driver: logs every export call with its arguments and answers as
// its control file says.
//
// Control file: "<path of the loaded object>.cfg", read afresh at every call,
// lines "key=value":
//   name, legend     DeviceName and KeyLegend (copied without terminator when
//                    they fill the field)
//   mandatory, settings, flags   the information record's fields (numbers)
//   commands         device command codes handled, "9,23,32"
//   info             what "4" returns (184)
//   open, check, execute, default, setup   results of "1", "3", "5", "8", "7"
//                    (numbers, so that a value such as 256 tests the low byte)
//   execute.<code>   result of "5" for one code
//   fill             byte that "8" fills the settings block with
//   callback         "<how>:<export>:<code>[:<text>]" with how = inside (in
//                    the call, on the caller's thread), thread (a thread started
//                    in the call), gui (queued to the GUI thread's event loop);
//                    several separated by ";"
//   kbd_text, kbd_null   what "GetDataFromScrnKbd" answers
//   shared_log, tag  a log shared by several probes: each line again there,
//                    behind the tag
// Log: "<path>.log", one line per call, written as the call starts.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/pos_driver.h"

extern "C" {
#ifndef PROBE_OMIT_1
uint32_t ProbeOpen(const void* settings);
#endif
#ifndef PROBE_OMIT_2
void ProbeClose(void);
#endif
#ifndef PROBE_OMIT_3
uint32_t ProbeCheck(void);
#endif
#ifndef PROBE_OMIT_4
int32_t ProbeGetInfo(TDeviceInfo* info, int32_t size);
#endif
#ifndef PROBE_OMIT_5
uint32_t ProbeExecute(int32_t command, const void* data, int32_t size);
#endif
void ProbeSetCallback(TDeviceCallback callback);
uint32_t ProbeSetup(void* settings, int32_t size);
#ifndef PROBE_OMIT_8
uint32_t ProbeGetDefaultSettings(void* settings, int32_t size);
#endif
#ifndef PROBE_OMIT_9
void ProbeSetScreenKeyboard(TScreenKeyboardProc proc);
#endif
POS_EXPORT const char* GetDataFromScrnKbd(void* owner, char* buffer, int32_t maxLength, int32_t masked,
                                          const char* prompt);
}

namespace {

std::mutex LogLock;
TDeviceCallback Callback = nullptr;
unsigned SettingsSize = 0;

std::string SelfPath() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&ProbeSetCallback), &info) || !info.dli_fname) return "probe";
  return info.dli_fname;
}

std::map<std::string, std::string> Config() {
  std::map<std::string, std::string> cfg;
  std::ifstream in(SelfPath() + ".cfg", std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) cfg[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return cfg;
}

long Number(const std::map<std::string, std::string>& cfg, const std::string& key, long fallback) {
  auto it = cfg.find(key);
  return it == cfg.end() || it->second.empty() ? fallback : std::strtol(it->second.c_str(), nullptr, 0);
}

void Append(const std::string& path, const std::string& line) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string out = line + "\n";
  [[maybe_unused]] const ssize_t n = write(fd, out.data(), out.size());
  close(fd);
}

void Log(const std::string& line) {
  const auto cfg = Config();
  std::lock_guard<std::mutex> g(LogLock);
  Append(SelfPath() + ".log", line);
  auto shared = cfg.find("shared_log");
  if (shared != cfg.end() && !shared->second.empty())
    Append(shared->second, (cfg.count("tag") ? cfg.at("tag") : std::string("?")) + " " + line);
}

std::string Hex(const void* data, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < n; ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

void CallBack(const std::string& how, std::uint8_t code, const std::string& text) {
  TDeviceCallback cb = Callback;
  if (!cb) {
    Log("callback " + how + " code=" + std::to_string(code) + " none");
    return;
  }
  const bool r = cb(code, text.empty() ? nullptr : text.c_str(), static_cast<std::int32_t>(text.size()));
  Log("callback " + how + " code=" + std::to_string(code) + " result=" + (r ? "1" : "0"));
}

// Calls back as the control file asks for this export.
void MaybeCallBack(const std::map<std::string, std::string>& cfg, const std::string& exportName) {
  auto it = cfg.find("callback");
  if (it == cfg.end()) return;
  std::stringstream all(it->second);
  std::string one;
  while (std::getline(all, one, ';')) {
    std::vector<std::string> parts;
    std::stringstream ps(one);
    std::string part;
    while (std::getline(ps, part, ':')) parts.push_back(part);
    if (parts.size() < 3 || parts[1] != exportName) continue;
    const std::string how = parts[0];
    const auto code = static_cast<std::uint8_t>(std::strtoul(parts[2].c_str(), nullptr, 0));
    const std::string text = parts.size() > 3 ? parts[3] : std::string();
    if (how == "inside") {
      CallBack(how, code, text);
    } else if (how == "thread") {
      std::thread([how, code, text] { CallBack(how, code, text); }).detach();
    } else if (how == "gui") {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [how, code, text] { CallBack(how, code, text); }, Qt::QueuedConnection);
    }
  }
}

std::uint32_t Answer(const std::map<std::string, std::string>& cfg, const std::string& key) {
  return static_cast<std::uint32_t>(Number(cfg, key, 1));
}

}  // namespace

#ifndef PROBE_OMIT_1
uint32_t ProbeOpen(const void* settings) {
  const auto cfg = Config();
  Log(std::string("1 settings=") + (settings ? Hex(settings, SettingsSize) : "null"));
  MaybeCallBack(cfg, "1");
  return Answer(cfg, "open");
}
#endif

#ifndef PROBE_OMIT_2
void ProbeClose(void) {
  const auto cfg = Config();
  Log("2");
  MaybeCallBack(cfg, "2");
}
#endif

#ifndef PROBE_OMIT_3
uint32_t ProbeCheck(void) {
  const auto cfg = Config();
  Log("3");
  MaybeCallBack(cfg, "3");
  return Answer(cfg, "check");
}
#endif

#ifndef PROBE_OMIT_4
int32_t ProbeGetInfo(TDeviceInfo* info, int32_t size) {
  const auto cfg = Config();
  Log("4 size=" + std::to_string(size));
  std::memset(info, 0, sizeof *info);
  std::stringstream codes(cfg.count("commands") ? cfg.at("commands") : std::string());
  std::string c;
  while (std::getline(codes, c, ',')) {
    const long code = std::strtol(c.c_str(), nullptr, 0);
    if (code >= 0 && code < 40) POS_SET_COMMAND(info->CommandSet, code);
  }
  info->Mandatory = static_cast<std::uint32_t>(Number(cfg, "mandatory", 0));
  SettingsSize = static_cast<unsigned>(Number(cfg, "settings", 0));
  info->SettingsSize = SettingsSize;
  info->Flags = static_cast<std::uint32_t>(Number(cfg, "flags", 0));
  const std::string name = cfg.count("name") ? cfg.at("name") : "Probe";
  std::memcpy(info->DeviceName, name.data(), std::min(name.size(), sizeof info->DeviceName));
  const std::string legend = cfg.count("legend") ? cfg.at("legend") : "";
  std::memcpy(info->KeyLegend, legend.data(), std::min(legend.size(), sizeof info->KeyLegend));
  return static_cast<int32_t>(Number(cfg, "info", POS_DEVICE_INFO_SIZE));
}
#endif

#ifndef PROBE_OMIT_5
uint32_t ProbeExecute(int32_t command, const void* data, int32_t size) {
  const auto cfg = Config();
  const int code = command & 0xFF;
  std::string line = "5 command=" + std::to_string(code) + " size=" + std::to_string(size);
  if (size > 0 && data)
    line += " data=" + Hex(data, static_cast<std::size_t>(size));
  else
    line += " ptr=" + std::to_string(reinterpret_cast<std::intptr_t>(data));
  Log(line);
  MaybeCallBack(cfg, "5");
  const std::string key = "execute." + std::to_string(code);
  return cfg.count(key) ? Answer(cfg, key) : Answer(cfg, "execute");
}
#endif

void ProbeSetCallback(TDeviceCallback callback) {
  Log(std::string("6 callback=") + (callback ? "set" : "null"));
  Callback = callback;
}

uint32_t ProbeSetup(void* settings, int32_t size) {
  const auto cfg = Config();
  Log("7 size=" + std::to_string(size) + " settings=" + (settings ? Hex(settings, static_cast<std::size_t>(size)) : "null"));
  return Answer(cfg, "setup");
}

#ifndef PROBE_OMIT_8
uint32_t ProbeGetDefaultSettings(void* settings, int32_t size) {
  const auto cfg = Config();
  Log("8 size=" + std::to_string(size));
  if (settings && size > 0) std::memset(settings, static_cast<int>(Number(cfg, "fill", 0x5A)), static_cast<std::size_t>(size));
  return Answer(cfg, "default");
}
#endif

#ifndef PROBE_OMIT_9
void ProbeSetScreenKeyboard(TScreenKeyboardProc proc) {
  Log(std::string("9 proc=") + (proc ? "set" : "null"));
}
#endif

const char* GetDataFromScrnKbd(void* /*owner*/, char* buffer, int32_t maxLength, int32_t masked, const char* prompt) {
  const auto cfg = Config();
  Log("kbd max=" + std::to_string(maxLength) + " masked=" + std::to_string(masked & 0xFF) + " prompt=" +
      (prompt ? prompt : "(null)"));
  if (Number(cfg, "kbd_null", 0)) return nullptr;
  const std::string text = cfg.count("kbd_text") ? cfg.at("kbd_text") : "";
  // The text may be longer than asked for: the station reads no further than its limit.
  static std::string answer;
  answer = text;
  (void)buffer;
  return answer.c_str();
}

extern "C" {
#ifndef PROBE_OMIT_1
POS_EXPORT_AS(1, ProbeOpen);
#endif
#ifndef PROBE_OMIT_2
POS_EXPORT_AS(2, ProbeClose);
#endif
#ifndef PROBE_OMIT_3
POS_EXPORT_AS(3, ProbeCheck);
#endif
#ifndef PROBE_OMIT_4
POS_EXPORT_AS(4, ProbeGetInfo);
#endif
#ifndef PROBE_OMIT_5
POS_EXPORT_AS(5, ProbeExecute);
#endif
POS_EXPORT_AS(6, ProbeSetCallback);
POS_EXPORT_AS(7, ProbeSetup);
#ifndef PROBE_OMIT_8
POS_EXPORT_AS(8, ProbeGetDefaultSettings);
#endif
#ifndef PROBE_OMIT_9
POS_EXPORT_AS(9, ProbeSetScreenKeyboard);
#endif
}
