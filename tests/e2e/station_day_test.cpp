// One day of the station as its users live it: a folder made by
// make_station, the real program offscreen, every input through the FIFOs
// of the emulated keyboard, scanner and card reader, the mode followed by a
// probe that hears every mode change.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "platform/text.h"
#include "sessions/document_body.h"
#include "sessions/sale_records.h"
#include "sessions/session_manager.h"
#include "sessions/session_records.h"
#include "station/config_manager.h"
#include "station/station_settings.h"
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
    // Every item line goes to the register as it is entered.
    ASSERT_TRUE(manager.LoadRecords([](std::int32_t, std::int32_t, const void*, std::int32_t) { return true; }));
    TStationSettings settings = StationSettings;
    settings.RegisterAtOnce = 1;
    ASSERT_TRUE(manager.SaveSettings(settings));
    // The back office's discounts: 10 % on the loaf for the holder of card
    // 7000000000001.
    root.Write("station/discounts.txt", Cp("1$1$0$Постоянный$10\r\n"));
    root.Write("station/links.txt", "4600000000017$1\r\n");
    root.Write("station/clients.txt", Cp("7000000000001$7000000000001$1$0$Сидоров\r\n"));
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

  // Sends a line that leaves the mode as it is, and gives the station time to
  // run it (browse levels and refunds set no mode of their own).
  void Press(const char* fifo, const std::string& line) {
    ASSERT_TRUE(WriteLine(station + "/" + fifo, line)) << fifo;
    SpinUntil([] { return false; }, 1500);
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
  ASSERT_NO_FATAL_FAILURE(Step("card.fifo", "7000000000001", cmCheck));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "F3", cmPayment));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "500 Enter", cmConfirmCheck));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "Enter", cmReady));
  ASSERT_NO_FATAL_FAILURE(Step("scanner.fifo", "4600000000024", cmCheck));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "F3", cmPayment));
  ASSERT_NO_FATAL_FAILURE(Step("card.fifo", "4276000011112222", cmConfirmCheck));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "Enter", cmReady));

  // Milk and a loaf, the loaf's line cancelled under the senior's password,
  // the milk paid in cash.
  ASSERT_NO_FATAL_FAILURE(Step("scanner.fifo", "4600000000024", cmCheck));
  ASSERT_NO_FATAL_FAILURE(Step("scanner.fifo", "4600000000017", cmCheck));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "Up Del", cmSeniorAuth));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "4444444 Enter", cmCheck));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "F3", cmPayment));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "100 Enter", cmConfirmCheck));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "Enter", cmReady));

  // A check of a loaf cancelled whole the same way.
  ASSERT_NO_FATAL_FAILURE(Step("scanner.fifo", "4600000000017", cmCheck));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "Home Del", cmSeniorAuth));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "4444444 Enter", cmReady));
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
  // with their items, card client, payments and change, the cancelled check
  // at 0, the X1 marker, the cash out, in this order.
  struct TStored {
    TDocumentHeader Header;
    std::vector<TSaleItem> Items;
    std::vector<TPayment> Payments;
    std::vector<TClientBlock> Clients;
  };
  std::vector<TStored> documents;
  TSessionManager reader;
  ASSERT_TRUE(reader.OpenSessionFile(station + "/SESSIONS/s0010001.dat"));
  reader.ScanUserBlocks(
      [](TSessionManager& m, void* a) {
        m.ScanDocuments(
            [](TSessionManager& d, void* b) {
              TStored stored{d.LoadedDocument, {}, {}, {}};
              std::string body(d.DocumentLength - kDocumentHeaderSize, '\0');
              if (d.ReadDocumentBody(body.data(), static_cast<std::uint32_t>(body.size())) &&
                  (stored.Header.Kind == dkSale || stored.Header.Kind == dkReturn))
                for (std::size_t at = 0; at + 4 <= body.size();) {
                  std::uint32_t tag = 0;
                  std::memcpy(&tag, body.data() + at, 4);
                  const std::size_t size = tag & 0xFFFFFF;
                  if (size == 0 || at + size > body.size()) break;
                  auto take = [&](auto& records) {
                    records.emplace_back();
                    std::memcpy(&records.back(), body.data() + at, sizeof records.back());
                  };
                  if (tag == kSaleItemTag) take(stored.Items);
                  if (tag == kPaymentTag) take(stored.Payments);
                  if (tag == kClientBlockTag) take(stored.Clients);
                  at += size;
                }
              static_cast<std::vector<TStored>*>(b)->push_back(stored);
              return false;
            },
            a);
        return false;
      },
      &documents);
  ASSERT_EQ(documents.size(), 7u);
  std::set<std::int32_t> numbers;
  for (const TStored& d : documents) EXPECT_TRUE(numbers.insert(d.Header.Number).second) << d.Header.Number;
  const TDocumentHeader& cashIn = documents[0].Header;
  EXPECT_EQ(cashIn.Kind, dkCashIn);
  EXPECT_EQ(cashIn.Amount, 1000 * kCurrencyScale);

  // The loaf at 10 % off by the card, the apples without a scheme.
  const TStored& carded = documents[1];
  EXPECT_EQ(carded.Header.Kind, dkSale);
  EXPECT_EQ(carded.Header.Amount, 2344500);  // 45.50 - 4.55 + 1.5 x 129.00
  EXPECT_EQ(carded.Header.Change, 2655500);
  EXPECT_EQ(carded.Header.ItemCount, 2);
  ASSERT_EQ(carded.Items.size(), 2u);
  EXPECT_EQ(carded.Items[0].DiscountedSum, 409500);
  EXPECT_EQ(carded.Items[0].SchemeId, 1);
  EXPECT_EQ(GetField(carded.Items[0].ClientName), Cp("Сидоров"));
  EXPECT_EQ(carded.Items[1].Quantity, 15000);
  EXPECT_EQ(carded.Items[1].DiscountedSum, 1935000);
  EXPECT_EQ(carded.Items[1].SchemeId, 0);
  ASSERT_EQ(carded.Clients.size(), 1u);
  EXPECT_EQ(GetField(carded.Clients[0].ClientName), Cp("Сидоров"));
  ASSERT_EQ(carded.Payments.size(), 1u);
  EXPECT_EQ(carded.Payments[0].Kind, pkCash);
  EXPECT_EQ(carded.Payments[0].Amount, 500 * kCurrencyScale);

  // By card, the whole due; the card presented before stays with its check.
  const TStored& byCard = documents[2];
  EXPECT_EQ(byCard.Header.Amount, 799000);
  EXPECT_EQ(byCard.Header.Change, 0);
  ASSERT_EQ(byCard.Payments.size(), 1u);
  EXPECT_EQ(byCard.Payments[0].Kind, pkCard);
  ASSERT_EQ(byCard.Clients.size(), 1u);
  EXPECT_EQ(GetField(byCard.Clients[0].ClientName), "") << "the card stayed with its own check";

  // Milk and a loaf, the loaf's line cancelled by its negative twin.
  const TStored& cancelledLine = documents[3];
  EXPECT_EQ(cancelledLine.Header.Amount, 799000);
  EXPECT_EQ(cancelledLine.Header.Change, 201000);
  ASSERT_EQ(cancelledLine.Items.size(), 3u);
  EXPECT_EQ(cancelledLine.Items[1].Code, cancelledLine.Items[2].Code);
  EXPECT_EQ(cancelledLine.Items[1].Quantity, 0);
  EXPECT_EQ(cancelledLine.Items[1].Cancelled, kCurrencyScale);
  EXPECT_EQ(cancelledLine.Items[2].Quantity, -kCurrencyScale);
  EXPECT_EQ(cancelledLine.Items[2].Sum, -cancelledLine.Items[1].Sum);

  // The check cancelled whole stays with its number at 0.
  const TStored& cancelled = documents[4];
  EXPECT_EQ(cancelled.Header.Kind, dkSale);
  EXPECT_EQ(cancelled.Header.Amount, 0);
  EXPECT_TRUE(cancelled.Payments.empty());

  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(documents[i].Header.Kind, dkSale) << i;
    EXPECT_EQ(GetField(documents[i].Header.UserName), Cp("Иванова")) << i;
    if (i > 1) {
      EXPECT_GT(documents[i].Header.CheckNumber, documents[i - 1].Header.CheckNumber) << i;
    }
  }
  EXPECT_EQ(documents[5].Header.Kind, dkSale);  // the X1 marker
  EXPECT_EQ(documents[5].Header.CheckNumber, 0);
  EXPECT_EQ(documents[5].Header.Amount, 0);
  EXPECT_EQ(documents[6].Header.Kind, dkCashOut);
  EXPECT_EQ(documents[6].Header.Amount, 200 * kCurrencyScale);
  // The register counted the checks the file holds, the cancelled one too.
  const std::string state = ReadFile(station + "/fiscal_register.state");
  EXPECT_NE(state.find("CheckCounter=" + std::to_string(documents[4].Header.CheckNumber) + "\r\n"),
            std::string::npos) << state;
  EXPECT_NE(state.find("CheckCounter=" + std::to_string(reader.Header.CheckCounter) + "\r\n"), std::string::npos) << state;
  const std::string tape = ReadFile(station + "/fiscal_tape.txt");
  EXPECT_NE(tape.find(Cp("Хлеб белый")), std::string::npos) << Cp1251ToUtf8(tape);
  const std::string display = ReadFile(station + "/customer_display.txt");
  EXPECT_NE(display.find(Cp("Хлеб белый 1.000 x 45.50")), std::string::npos) << Cp1251ToUtf8(display);
  EXPECT_NE(display.find(Cp("Яблоки, кг 1.500 x 129.00")), std::string::npos) << Cp1251ToUtf8(display);
  EXPECT_NE(display.find(Cp("ИТОГО: 234.45")), std::string::npos) << Cp1251ToUtf8(display);
  EXPECT_NE(display.find(Cp("ОТМЕНА Хлеб белый 1.000 x 45.50\r\nИТОГО: 79.90")), std::string::npos)
      << Cp1251ToUtf8(display);
}

// A document of the session file with its lines and payments.
struct TStoredDocument {
  TDocumentHeader Header{};
  std::vector<TSaleItem> Items;
  std::vector<TPayment> Payments;
};

std::vector<TStoredDocument> StoredDocuments(const std::string& path) {
  struct TWalk {
    std::string Bytes;
    std::vector<TStoredDocument> Out;
  } walk{ReadFile(path), {}};
  TSessionManager reader;
  if (!reader.OpenSessionFile(path)) return {};
  reader.ScanUserBlocks(
      [](TSessionManager& m, void* a) {
        m.ScanDocuments(
            [](TSessionManager& d, void* b) {
              auto* w = static_cast<TWalk*>(b);
              TStoredDocument doc;
              TDocumentBody body;
              const char* bytes = w->Bytes.data() + d.DocumentOffset;
              if (static_cast<std::size_t>(d.DocumentOffset) + d.DocumentLength <= w->Bytes.size() &&
                  WalkDocument(bytes, d.DocumentLength, doc.Header, body)) {
                for (std::int32_t i = 0; i < body.ItemCount; ++i)
                  doc.Items.push_back(BodyItem(bytes + kDocumentHeaderSize, body, i));
                for (std::int32_t i = 0; i < body.PaymentCount; ++i)
                  doc.Payments.push_back(BodyPayment(bytes + kDocumentHeaderSize, body, i));
              }
              doc.Header = d.LoadedDocument;
              w->Out.push_back(doc);
              return false;
            },
            a);
        return false;
      },
      &walk);
  return walk.Out;
}

// A three-line sale paid in cash and by card, taken back through the senior
// menu: a line by the check chosen in the viewer's grid, the rest of the
// check annulled with cash and card refunds, a return without a check, and
// the annulment tried again with nothing left.
TEST_F(StationDay, ReturnsAndAnnulmentThroughTheFifos) {
  pos = std::make_unique<TStationProcess>(station, runtime.Path());
  ASSERT_TRUE(pos->Start());
  ASSERT_TRUE(SpinUntil([&] { return !Modes().empty() || !pos->Running(); }, 15000)) << pos->Output();

  ASSERT_NO_FATAL_FAILURE(Step("card.fifo", "4444444", cmSeniorMenu));
  ASSERT_TRUE(WriteLine(station + "/keys.fifo", "F11"));
  ASSERT_NO_FATAL_FAILURE(WaitFor("fiscal_register.state", "SessionOpen=1"));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "F7", cmCashSum));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "1000 Enter", cmSeniorMenu));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "Esc", cmLogin));

  // Bread 45.50, 1.5 kg of apples 193.50, milk 79.90: 318.90, of it 200.00
  // in cash and the rest by card.
  ASSERT_NO_FATAL_FAILURE(Step("card.fifo", "5555555", cmReady));
  ASSERT_NO_FATAL_FAILURE(Step("scanner.fifo", "4600000000017", cmCheck));
  ASSERT_NO_FATAL_FAILURE(Step("scanner.fifo", "2800001015000", cmCheck));
  ASSERT_NO_FATAL_FAILURE(Step("scanner.fifo", "4600000000024", cmCheck));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "F3", cmPayment));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "200 Enter", cmPayment));
  // The queued Enter after the read pays nothing of a check partly paid: the
  // card's amount is typed.
  ASSERT_NO_FATAL_FAILURE(Step("card.fifo", "4276000011112222", cmPaymentSum));
  SpinUntil([] { return false; }, 1500);  // the queued Enter runs first
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "118.90 Enter", cmConfirmCheck));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "Enter", cmReady));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "Esc", cmLogin));

  // The milk back by the check chosen in the grid: desk, session, check,
  // then the third line, one piece, paid back in cash.
  ASSERT_NO_FATAL_FAILURE(Step("card.fifo", "4444444", cmSeniorMenu));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "F1", cmBrowse));
  ASSERT_NO_FATAL_FAILURE(Press("keys.fifo", "Enter"));
  ASSERT_NO_FATAL_FAILURE(Press("keys.fifo", "Enter"));
  ASSERT_NO_FATAL_FAILURE(Press("keys.fifo", "Enter"));
  ASSERT_NO_FATAL_FAILURE(Press("keys.fifo", "Down Down"));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "Enter", cmLineQuantity));
  ASSERT_NO_FATAL_FAILURE(Press("keys.fifo", "1 F2"));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "Enter", cmDocument));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "F3", cmRefund));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "Enter", cmConfirmDocument));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "Enter", cmSeniorMenu));

  // The whole check annulled: the bread and the apples, 239.00, of it the
  // cash left, 120.10, and the card's 118.90 to the card.
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "F4", cmBrowse));
  ASSERT_NO_FATAL_FAILURE(Press("keys.fifo", "Enter"));
  ASSERT_NO_FATAL_FAILURE(Press("keys.fifo", "Enter"));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "Enter", cmRefund));
  ASSERT_NO_FATAL_FAILURE(Press("keys.fifo", "Enter"));
  ASSERT_NO_FATAL_FAILURE(Step("card.fifo", "4276000011112222", cmConfirmDocument));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "Enter", cmSeniorMenu));

  // A loaf back without a check, in cash.
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "Ins", cmReturnItem));
  ASSERT_NO_FATAL_FAILURE(Step("scanner.fifo", "4600000000017", cmRefund));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "Enter", cmConfirmDocument));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "Enter", cmSeniorMenu));

  // The annulment again: the check's document opens with nothing left to
  // take back, and no refund follows; Escape climbs back to the menu.
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "F4", cmBrowse));
  ASSERT_NO_FATAL_FAILURE(Press("keys.fifo", "Enter"));
  ASSERT_NO_FATAL_FAILURE(Press("keys.fifo", "Enter"));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "Enter", cmDocument));
  ASSERT_NO_FATAL_FAILURE(Press("keys.fifo", "Enter"));
  EXPECT_EQ(Modes().back(), cmDocument) << Trace();
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "Esc", cmBrowse));
  ASSERT_NO_FATAL_FAILURE(Step("keys.fifo", "Esc Esc Esc Esc", cmSeniorMenu));

  ASSERT_TRUE(pos->Signal(SIGTERM));
  ASSERT_TRUE(pos->WaitForExit());
  EXPECT_EQ(pos->ExitCode(), 0) << pos->Output();

  // The session file: the cash in, the sale, the milk's return, the
  // annulment and the return without a check, nothing after them.
  const std::string file = station + "/SESSIONS/s0010001.cur";
  const auto documents = StoredDocuments(file);
  ASSERT_EQ(documents.size(), 5u);
  const TDocumentHeader& sale = documents[1].Header;
  EXPECT_EQ(documents[0].Header.Kind, dkCashIn);
  EXPECT_EQ(sale.Kind, dkSale);
  EXPECT_EQ(sale.Amount, 3189000);
  const struct {
    Currency amount;
    bool bySale;
  } taken[] = {{-799000, true}, {-2390000, true}, {-455000, false}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const TDocumentHeader& d = documents[2 + i].Header;
    EXPECT_EQ(d.Kind, dkReturn);
    EXPECT_EQ(d.Amount, taken[i].amount);
    EXPECT_EQ(d.SourceDesk, taken[i].bySale ? 1 : 0);
    EXPECT_EQ(d.SourceSession, taken[i].bySale ? 1 : 0);
    EXPECT_EQ(d.SourceCheckNumber, taken[i].bySale ? sale.Number : 0);
  }
  EXPECT_EQ(documents[2].Items.size(), 1u);
  EXPECT_EQ(documents[3].Items.size(), 2u);
  // Every line of the sale went back, and every kopeck of both payments.
  ASSERT_EQ(documents[1].Items.size(), 3u);
  for (const TSaleItem& item : documents[1].Items) EXPECT_EQ(item.Cancelled, item.Quantity) << GetField(item.Name);
  ASSERT_EQ(documents[1].Payments.size(), 2u);
  for (const TPayment& p : documents[1].Payments) EXPECT_EQ(p.Applied, p.Amount) << p.Kind;
  // The register's numbers (the card slip's duplicate took one between); the
  // header's counters and totals as the register's.
  for (std::size_t i = 1; i < documents.size(); ++i)
    EXPECT_GT(documents[i].Header.Number, documents[i - 1].Header.Number);
  TSessionManager reader;
  ASSERT_TRUE(reader.OpenSessionFile(file));
  std::map<std::string, std::string> counters;
  std::istringstream registerState(ReadFile(station + "/fiscal_register.state"));
  for (std::string line; std::getline(registerState, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (const auto eq = line.find('='); eq != std::string::npos) counters[line.substr(0, eq)] = line.substr(eq + 1);
  }
  EXPECT_EQ(counters["DocumentCounter"], std::to_string(reader.Header.DocumentCounter));
  EXPECT_EQ(reader.Header.DocumentCounter, documents.back().Header.Number);
  EXPECT_EQ(counters["CheckCounter"], std::to_string(reader.Header.CheckCounter));
  EXPECT_EQ(counters["SalesTotal"], "318.9000");
  EXPECT_EQ(reader.Header.Totals[tiSales], 3189000);
  EXPECT_EQ(reader.Header.Totals[tiReturn], 799000 + 455000);
  EXPECT_EQ(reader.Header.Totals[tiAnnul], 2390000);
  EXPECT_EQ(reader.Header.Totals[tiCash], 10000000 + 2000000 - 799000 - 1201000 - 455000);
  EXPECT_EQ(reader.Header.Totals[1], 0);
  // The tape: the sale, two returns and one annulment, each with its money.
  const std::string tape = Cp1251ToUtf8(ReadFile(station + "/fiscal_tape.txt"));
  const auto count = [&](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t at = tape.find(text); at != std::string::npos; at = tape.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("КАССОВЫЙ ЧЕК ПРОДАЖА"), 1u) << tape;
  EXPECT_EQ(count("КАССОВЫЙ ЧЕК ВОЗВРАТ"), 2u) << tape;
  EXPECT_EQ(count("КАССОВЫЙ ЧЕК АННУЛИРОВАНИЕ"), 1u) << tape;
  const std::size_t annul = tape.find("КАССОВЫЙ ЧЕК АННУЛИРОВАНИЕ");
  ASSERT_NE(annul, std::string::npos);
  const std::string annulled = tape.substr(annul, tape.find("КАССОВЫЙ ЧЕК ВОЗВРАТ", annul) - annul);
  for (const char* line : {"ИТОГ                              239.00", "НАЛИЧНЫМИ                         120.10",
                           "БЕЗНАЛИЧНЫМИ 1                    118.90"})
    EXPECT_NE(annulled.find(line), std::string::npos) << annulled;
  // The terminal: one refund, of the sale's card payment, whole. Its state
  // has a line an operation: the kind, the approval's digest, for a refund
  // the pair's digest, then the payment kind, amount, last digits, outcome.
  std::vector<std::vector<std::string>> operations;
  std::istringstream terminalState(ReadFile(station + "/card_terminal.state"));
  for (std::string line; std::getline(terminalState, line);) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string w; words >> w;) fields.push_back(w);
    if (!fields.empty()) operations.push_back(fields);
  }
  const TPayment& card = documents[1].Payments[0].Kind == 1 ? documents[1].Payments[0] : documents[1].Payments[1];
  EXPECT_EQ(card.Amount, 1189000);
  ASSERT_EQ(operations.size(), 2u);
  ASSERT_EQ(operations[0].size(), 6u);
  ASSERT_EQ(operations[1].size(), 7u);
  EXPECT_EQ(operations[0][0], "Approval");
  EXPECT_EQ(operations[1][0], "Refund");
  EXPECT_EQ(operations[1][1], operations[0][1]);
  EXPECT_EQ(operations[1][4], "118.9000");
  EXPECT_EQ(operations[1][5], "2222");
  EXPECT_EQ(operations[1][6], "done");
}

}  // namespace
