// make_station: makes a folder ready to run the station in, with the
// station's emulated devices.
//
//   make_station [--without DRIVER]... FOLDER [DRIVER_FOLDER]
//
// FOLDER gets POS.dat (the default settings and one record per emulated
// driver: fiscal register, card payment terminal, keyboard, touch screen,
// customer display, scanner and card reader), POS.ini, the mail and report folders, a sample goods catalog with
// piece and weight goods, empty discount catalogs, the back office's users
// file, station.ini with the built-in users' passwords, and the FIFOs
// scanner.fifo and card.fifo on which the scanner and the card reader listen
// and keys.fifo from which the keyboard reads key lines. The drivers are taken from
// DRIVER_FOLDER, by default the folder of this program (the build's bin
// folder), and stored with their full paths. FOLDER must be new or empty; a
// folder that holds anything is left alone, and a folder the tool could not
// finish is emptied again. --without leaves one of the drivers out, named
// by its file without ".so" (fiscal_register, keyboard, touch_screen,
// customer_display, line_reader, card_reader).
#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "drivers/card_terminal/card_terminal.h"
#include "drivers/customer_display/customer_display.h"
#include "drivers/keyboard/keyboard.h"
#include "drivers/fiscal_register/fiscal_register.h"
#include "drivers/line_reader/line_reader.h"
#include "platform/fifo.h"
#include "platform/files.h"
#include "platform/ini_settings.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "station/catalog_record.h"
#include "station/config_manager.h"
#include "station/device.h"
#include "station/firm_settings.h"
#include "station/station_settings.h"
#include "station/user_file.h"
#include "station/user_passwords.h"
#include "station/user_record.h"

namespace {

std::vector<std::string> g_messages;
std::vector<std::string> g_without;  // drivers left out, by file name

bool Fail(const std::string& what) {
  std::fprintf(stderr, "make_station: %s\n", what.c_str());
  return false;
}

// One emulated driver: its file and what its settings block gets.
struct TDriverSetup {
  const char* File;
  std::function<bool(TDevice& device)> Configure;
};

template <typename T>
bool EditSettings(TDevice& device, const std::function<void(T&)>& edit) {
  if (device.SettingsSize != sizeof(T) || device.Settings.size() != sizeof(T))
    return Fail(device.LibraryPath() + ": unexpected settings size " + std::to_string(device.SettingsSize));
  T settings;
  std::memcpy(&settings, device.Settings.data(), sizeof settings);
  edit(settings);
  std::memcpy(device.Settings.data(), &settings, sizeof settings);
  return true;
}

bool LineReaderOn(TDevice& device, const std::string& fifo) {
  if (!CreateFifo(fifo)) return Fail("cannot create the FIFO " + fifo);
  return EditSettings<TLineReaderSettings>(device, [&](TLineReaderSettings& s) {
    PutField(s.DevicePath, fifo);
    s.BaudRate = 0;
  });
}

// The keyboard reads key lines from keys.fifo, and its map gets F7 to F12
// for the senior cashier's codes 14 to 19 (cash in and out, unblock, close,
// open, X1), then F1, F4 and Ins for the menu's return by a check (21),
// annulment of a check (25) and return without a check (22), in its free
// entries.
bool KeyboardOn(TDevice& device, const std::string& fifo) {
  if (!CreateFifo(fifo)) return Fail("cannot create the FIFO " + fifo);
  struct TKey {
    std::uint16_t VirtualKey;
    std::uint8_t Command;
    const char* Name;
  };
  const TKey keys[] = {{0x76, 14, "F7"}, {0x77, 15, "F8"}, {0x78, 16, "F9"}, {0x79, 17, "F10"},
                       {0x7A, 18, "F11"}, {0x7B, 19, "F12"}, {0x70, 21, "F1"}, {0x73, 25, "F4"},
                       {0x2D, 22, "Ins"}};
  return EditSettings<TKeyboardSettings>(device, [&](TKeyboardSettings& s) {
    PutField(s.FifoPath, fifo);
    std::size_t next = 0;
    for (TKeyboardKey& k : s.Keys) {
      if (next == std::size(keys)) break;
      if (k.VirtualKey != 0) continue;
      k.VirtualKey = keys[next].VirtualKey;
      k.Command = keys[next].Command;
      k.WithText = 0;
      PutField(k.Name, keys[next].Name);
      ++next;
    }
  });
}

bool InstallDrivers(TConfigManager& config, const std::string& folder, const std::string& driverFolder) {
  const TDriverSetup drivers[] = {
      {"fiscal_register.so",
       [&](TDevice& d) {
         return EditSettings<TFiscalRegisterSettings>(d, [&](TFiscalRegisterSettings& s) {
           PutField(s.StatePath, JoinPath(folder, "fiscal_register.state"));
           PutField(s.TapePath, JoinPath(folder, "fiscal_tape.txt"));
         });
       }},
      {"card_terminal.so",
       [&](TDevice& d) {
         return EditSettings<TCardTerminalSettings>(
             d, [&](TCardTerminalSettings& s) { PutField(s.StatePath, JoinPath(folder, "card_terminal.state")); });
       }},
      {"keyboard.so", [&](TDevice& d) { return KeyboardOn(d, JoinPath(folder, "keys.fifo")); }},
      {"touch_screen.so", nullptr},
      {"customer_display.so",
       [&](TDevice& d) {
         return EditSettings<TCustomerDisplaySettings>(
             d, [&](TCustomerDisplaySettings& s) { PutField(s.OutputPath, JoinPath(folder, "customer_display.txt")); });
       }},
      {"line_reader.so", [&](TDevice& d) { return LineReaderOn(d, JoinPath(folder, "scanner.fifo")); }},
      {"card_reader.so", [&](TDevice& d) { return LineReaderOn(d, JoinPath(folder, "card.fifo")); }},
  };
  for (const TDriverSetup& setup : drivers) {
    if (std::find(g_without.begin(), g_without.end(), setup.File) != g_without.end()) continue;
    const std::string path = JoinPath(driverFolder, setup.File);
    if (path.size() >= kDevicePathSize) return Fail(path + ": the path is longer than a device record holds");
    TDevice device(path);
    if (!device.Loaded) return Fail(path + ": the driver does not load");
    if (setup.Configure && !setup.Configure(device)) return false;
    if (config.AppendDeviceRecord(path, device.SettingsData(), device.SettingsSize) == 0)
      return Fail("cannot write the device record of " + path);
  }
  return true;
}

// Writes a file that must not be there yet.
// A secret file (passwords) is readable by the station's user only.
bool WriteNewFile(const std::string& path, const void* data, std::size_t size, bool secret = false) {
  if (FileExists(path)) return Fail(path + " is there already; nothing written");
  TOpenOptions o;
  o.Mode = TOpenMode::OpenOrCreate;
  o.Write = true;
  o.Private = secret;
  auto file = OpenFile(path, o);
  if (!file || file->WriteAt(0, data, size) != size || !file->Sync()) return Fail("cannot write " + path);
  return true;
}

TCatalogRecord CatalogLine(const char* code, const char* nameUtf8, const char* price) {
  TCatalogRecord r;
  std::memset(&r, ' ', sizeof r);
  PutPadded(r.Code, code);
  PutPadded(r.Name, Cp(nameUtf8));
  const std::string p(price);
  std::memcpy(r.Price + sizeof r.Price - p.size(), p.data(), p.size());  // right-aligned
  r.LineEnd[0] = '\r';
  r.LineEnd[1] = '\n';
  return r;
}

bool WriteCatalog(const std::string& folder) {
  // Piece goods by their barcodes or short typed codes; weight goods by the
  // item part of a weight barcode: prefix 28 and five digits, followed on the
  // label by the weight in grams and a check digit.
  const TCatalogRecord lines[] = {
      CatalogLine("4600000000017", "Хлеб белый", "45.50"),
      CatalogLine("4600000000024", "Молоко 3,2% 1 л", "79.90"),
      CatalogLine("4600000000031", "Сахар 1 кг", "95.00"),
      CatalogLine("4600000000048", "Чай чёрный 100 г", "149.99"),
      CatalogLine("101", "Пакет", "5.00"),
      CatalogLine("2800001", "Яблоки, кг", "129.00"),
      CatalogLine("2800002", "Сыр российский, кг", "650.00"),
  };
  return WriteNewFile(JoinPath(folder, "X00000000_000001.dat"), lines, sizeof lines);
}

TUserRecord SampleUser(std::int32_t kind, std::int32_t number, const char* nameUtf8, const char* password) {
  TUserRecord u{};
  u.Tag = kUserRecordTag;
  u.Kind = kind;
  u.Number = number;
  u.Sources = SourceBit(lsKeyboard) | SourceBit(lsScanner) | SourceBit(lsCardReader);
  PutField(u.Name, Cp(nameUtf8));
  PutField(u.Password, password);
  return u;
}

bool WriteUsersFile(const std::string& folder) {
  std::string text;
  for (const TUserRecord& u : {SampleUser(ukSeniorCashier, 10, "Петрова", "4444444"),
                               SampleUser(ukCashier, 20, "Иванова", "5555555")}) {
    const std::optional<std::string> line = FormatUsersLine(u);
    if (!line) return Fail("a sample user does not fit the users file");
    text += *line;
  }
  return WriteNewFile(JoinPath(folder, "users.txt"), text.data(), text.size(), true);
}

// The discount catalogs start empty: no schemes, links or cards until the
// back office sends its own.
bool WriteDiscountCatalogs(const std::string& folder) {
  for (const char* name : {"discounts.dat", "links.dat", "clients.dat"})
    if (!WriteNewFile(JoinPath(folder, name), "", 0)) return false;
  return true;
}

bool WriteStationSettings(const std::string& folder) {
  // The built-in users' passwords as they are in force, so they can be
  // changed in one place.
  const std::string ini = JoinPath(folder, kStationSettingsFile);
  for (int n = 1; n <= 3; ++n)
    if (!WriteIniText(ini, kBuiltInPasswordGroup, BuiltInPasswordKey(n), BuiltInPassword(n)))
      return Fail("cannot write " + ini);
  return true;
}

bool MakeFolders(const TStationSettings& settings) {
  for (const char* stored : {settings.MailFolder, settings.ReportFolder, settings.CopyFolder}) {
    const std::string folder = MapStoredPath(GetField(stored, sizeof settings.MailFolder));
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return Fail("cannot create " + folder + ": " + ec.message());
  }
  return true;
}

bool MakeStation(const std::string& folder, const std::string& driverFolder) {
  TConfigManager config(folder);
  if (!config.NewConfiguration || !config.HasDataFile()) return Fail("cannot create POS.dat in " + folder);
  g_messages.clear();  // the notice that the defaults were taken
  if (!config.WriteFirmSettings(0, &FirmSettings, sizeof FirmSettings)) return Fail("cannot write POS.ini");
  return InstallDrivers(config, folder, driverFolder) && MakeFolders(StationSettings) && WriteCatalog(folder) &&
         WriteDiscountCatalogs(folder) && WriteUsersFile(folder) && WriteStationSettings(folder);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const char* const known[] = {"fiscal_register", "keyboard",    "touch_screen",
                               "customer_display", "line_reader", "card_reader"};
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--without") == 0 && i + 1 < argc &&
        std::find_if(std::begin(known), std::end(known), [&](const char* k) { return std::strcmp(k, argv[i + 1]) == 0; }) !=
            std::end(known)) {
      g_without.push_back(std::string(argv[++i]) + ".so");
      continue;
    }
    args.push_back(argv[i]);
  }
  if (args.empty() || args.size() > 2 || args[0][0] == '-') {
    std::fprintf(stderr,
                 "usage: make_station [--without DRIVER]... FOLDER [DRIVER_FOLDER]\n"
                 "  DRIVER: fiscal_register, keyboard, touch_screen, customer_display, line_reader, card_reader\n");
    return 2;
  }
  std::error_code ec;
  // A folder made here is the station user's alone: it holds the passwords.
  if (!std::filesystem::exists(args[0], ec) && std::filesystem::create_directories(args[0], ec))
    std::filesystem::permissions(args[0], std::filesystem::perms::owner_all, ec);
  const std::string folder = std::filesystem::absolute(args[0], ec).lexically_normal().string();
  const std::string driverFolder =
      args.size() > 1 ? std::filesystem::absolute(args[1], ec).lexically_normal().string()
                      : QCoreApplication::applicationDirPath().toStdString();
  if (!std::filesystem::is_directory(folder, ec)) return Fail("cannot create the folder " + folder), 1;
  if (FileExists(ResolveCaseInsensitive(folder, "POS.dat")))
    return Fail(folder + " holds a station already (POS.dat); nothing changed"), 1;
  if (!std::filesystem::is_empty(folder, ec)) return Fail(folder + " is not empty; nothing changed"), 1;

  SetProgramFolder(folder);
  SetMessageSink([](const TMessageRequest& r) {
    g_messages.push_back(Cp1251ToUtf8(r.Text));
    return false;
  });
  const bool made = MakeStation(folder, driverFolder);
  for (const std::string& m : g_messages) Fail(m);
  if (!made || !g_messages.empty()) {
    // The folder was empty: take back what was made, so a new attempt can start afresh.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) std::filesystem::remove_all(entry, ec);
    return 1;
  }
  std::printf("station folder %s\n  scanner: write a barcode line into %s\n  card reader: write a card line into %s\n",
              folder.c_str(), JoinPath(folder, "scanner.fifo").c_str(), JoinPath(folder, "card.fifo").c_str());
  return 0;
}
