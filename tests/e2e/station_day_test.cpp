// One day of the station as its users live it: a folder made by
// make_station, the real program offscreen, every input through the FIFOs
// of the emulated keyboard, scanner and card reader, the mode followed by a
// probe that hears every mode change.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/text.h"
#include "sessions/session_manager.h"
#include "sessions/session_records.h"
#include "station/config_manager.h"
#include "station/station_state.h"
#include "tests/support/event_loop.h"
#include "tests/support/message_recorder.h"
#include "tests/support/probe_driver.h"
#include "tests/support/station_process.h"
#include "tests/support/temp_folder.h"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WriteLine(const std::string& fifo, const std::string& line) {
  const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const std::string text = line + "\n";
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return ok;
}

class StationDay : public ::testing::Test {
 protected:
  void SetUp() override {
    station = root.File("station");
    std::string out;
    ASSERT_EQ(RunBuiltProgram("make_station", {station}, &out), 0) << out;
    probe = std::make_unique<TProbeDriver>(root, "probe.so", "commands=23\n");
    TMessageRecorder quiet;
    TConfigManager manager(station);
    ASSERT_NE(manager.AppendDeviceRecord(probe->Path(), nullptr, 0), 0);
  }

  // The modes the station went through, in order.
  std::vector<int> Modes() const {
    std::vector<int> out;
    const std::string head = "5 command=23 size=0 ptr=";
    for (const std::string& line : probe->Log())
      if (line.rfind(head, 0) == 0) out.push_back(std::stoi(line.substr(head.size())));
    return out;
  }
  std::string Trace() const {
    std::string t;
    for (int m : Modes()) t += std::to_string(m) + " ";
    return t;
  }
  // Sends a line to a FIFO and waits for the mode it leads to.
  void Step(const char* fifo, const std::string& line, int mode) {
    const std::size_t before = Modes().size();
    ASSERT_TRUE(WriteLine(station + "/" + fifo, line)) << fifo;
    const bool reached = SpinUntil(
        [&] {
          const auto m = Modes();
          return m.size() > before && m.back() == mode;
        },
        20000);
    ASSERT_TRUE(reached) << line << " -> " << mode << "; modes: " << Trace() << "\n" << pos->Output();
  }
  void WaitFor(const std::string& file, const std::string& text1251) {
    ASSERT_TRUE(SpinUntil([&] { return ReadFile(station + "/" + file).find(text1251) != std::string::npos; }, 20000))
        << file << ": " << Cp1251ToUtf8(ReadFile(station + "/" + file));
  }

  TTempFolder root, runtime;
  std::string station;
  std::unique_ptr<TProbeDriver> probe;
  std::unique_ptr<TStationProcess> pos;
};

TEST_F(StationDay, OpenSellAndCloseThroughTheFifos) {
  pos = std::make_unique<TStationProcess>(station, runtime.Path());
  ASSERT_TRUE(pos->Start());
  ASSERT_TRUE(SpinUntil([&] { return !Modes().empty() || !pos->Running(); }, 15000)) << pos->Output();

  // The senior cashier opens the session and takes 1000.00 in.
  ASSERT_NO_FATAL_FAILURE(Step("card.fifo", "4444444", cmSeniorMenu));
  ASSERT_TRUE(WriteLine(station + "/keys.fifo", "F11"));
  ASSERT_NO_FATAL_FAILURE(WaitFor("fiscal_register.state", "SessionOpen=1"));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "F7", cmCashSum));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "1000 Enter", cmSeniorMenu));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "Esc", cmLogin));

  // The cashier sells a loaf and 1.5 kg of apples by a weight barcode, paid
  // 500 in cash; then a bottle of milk paid by card, whose read queues the
  // Enter that pays the whole due.
  ASSERT_NO_FATAL_FAILURE(Step("card.fifo", "5555555", cmReady));
  ASSERT_NO_FATAL_FAILURE(Step("scanner.fifo", "4600000000017", cmCheck));
  ASSERT_NO_FATAL_FAILURE(Step("scanner.fifo", "2800001015000", cmCheck));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "F3", cmPayment));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "500 Enter", cmConfirmCheck));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "Enter", cmReady));
  ASSERT_NO_FATAL_FAILURE(Step("scanner.fifo", "4600000000024", cmCheck));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "F3", cmPayment));
  ASSERT_NO_FATAL_FAILURE(Step("card.fifo", "4276000011112222", cmConfirmCheck));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "Enter", cmReady));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "Esc", cmLogin));

  // The senior takes X1, 200.00 out, and closes with Z1.
  ASSERT_NO_FATAL_FAILURE(Step("card.fifo", "4444444", cmSeniorMenu));
  ASSERT_TRUE(WriteLine(station + "/keys.fifo", "F12"));
  ASSERT_NO_FATAL_FAILURE(WaitFor("fiscal_tape.txt", Cp("ОТЧЕТ БЕЗ ГАШЕНИЯ (X)")));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "F8", cmCashSum));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "200 Enter", cmSeniorMenu));
  ASSERT_TRUE(WriteLine(station + "/keys.fifo", "F10"));
  ASSERT_NO_FATAL_FAILURE(WaitFor("fiscal_tape.txt", Cp("ОТЧЕТ С ГАШЕНИЕМ (Z)")));
  ASSERT_NO_FATAL_FAILURE(WaitFor("fiscal_register.state", "SessionOpen=0"));

  ASSERT_TRUE(pos->Signal(SIGTERM));
  ASSERT_TRUE(pos->WaitForExit());
  EXPECT_EQ(pos->ExitCode(), 0) << pos->Output();

  // No password reaches the program's output.
  for (const char* password : {"4444444", "5555555"}) EXPECT_EQ(pos->Output().find(password), std::string::npos);

  // The closed session file: the cash in, the sales under the cashier's name
  // with the cash sale's change, the X1 marker, the cash out, in this order.
  std::vector<TDocumentHeader> documents;
  TSessionManager reader;
  ASSERT_TRUE(reader.OpenSessionFile(station + "/SESSIONS/s0010001.dat"));
  reader.ScanUserBlocks(
      [](TSessionManager& m, void* a) {
        m.ScanDocuments(
            [](TSessionManager& d, void* b) {
              static_cast<std::vector<TDocumentHeader>*>(b)->push_back(d.LoadedDocument);
              return false;
            },
            a);
        return false;
      },
      &documents);
  ASSERT_EQ(documents.size(), 5u);
  EXPECT_EQ(documents[0].Kind, dkCashIn);
  EXPECT_EQ(documents[0].Amount, 1000 * kCurrencyScale);
  EXPECT_EQ(documents[1].Kind, dkSale);
  EXPECT_EQ(documents[1].Amount, 2390000);  // 45.50 + 1.5 x 129.00
  EXPECT_EQ(documents[1].Change, 2610000);
  EXPECT_EQ(documents[1].ItemCount, 2);
  EXPECT_EQ(documents[2].Kind, dkSale);
  EXPECT_EQ(documents[2].Amount, 799000);
  EXPECT_EQ(documents[2].Change, 0);
  EXPECT_GT(documents[2].CheckNumber, documents[1].CheckNumber);
  for (int i : {1, 2}) EXPECT_EQ(GetField(documents[i].UserName), Cp("Иванова"));
  EXPECT_EQ(documents[3].Kind, dkSale);
  EXPECT_EQ(documents[3].CheckNumber, 0);
  EXPECT_EQ(documents[3].Amount, 0);
  EXPECT_EQ(documents[4].Kind, dkCashOut);
  EXPECT_EQ(documents[4].Amount, 200 * kCurrencyScale);
  const std::string tape = ReadFile(station + "/fiscal_tape.txt");
  EXPECT_NE(tape.find(Cp("Хлеб белый")), std::string::npos) << Cp1251ToUtf8(tape);
  const std::string display = ReadFile(station + "/customer_display.txt");
  EXPECT_NE(display.find(Cp("Хлеб белый 1.000 x 45.50")), std::string::npos) << Cp1251ToUtf8(display);
  EXPECT_NE(display.find(Cp("Яблоки, кг 1.500 x 129.00")), std::string::npos) << Cp1251ToUtf8(display);
  EXPECT_NE(display.find(Cp("ИТОГО: 239.00")), std::string::npos) << Cp1251ToUtf8(display);
}

}  // namespace
