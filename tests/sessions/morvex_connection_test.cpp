// The journal's connection against real servers on 127.0.0.1.
#include "sessions/morvex_connection.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/text.h"
#include "platform/timer.h"
#include "tests/support/event_loop.h"
#include "tests/support/journal_server.h"
#include "tests/support/temp_folder.h"

namespace {

TMorvexSettings Local(std::uint16_t port) {
  TMorvexSettings s;
  s.Enabled = true;
  s.Host = "127.0.0.1";
  s.Port = port;
  return s;
}

bool Connect(const TMorvexConnection& c) { return SpinUntil([&] { return c.State() == mgConnected; }); }

bool Arrives(const TJournalServer& server, const std::string& bytes) {
  return SpinUntil([&] { return server.Received().size() >= bytes.size(); }) && server.Received() == bytes;
}

// Lets the loop run for ms.
void Spin(int ms) { SpinUntil([] { return false; }, ms); }

// The pieces of the default framing.
std::string Begin(const std::string& title) { return ">>\r\n" + title + "\r\n"; }
std::string Line(const std::string& text) { return text + "\r\n"; }
std::string End(const std::string& last) { return last + "\r\n<<\r\n"; }

// A gate with this connection as its sink for the test's life.
struct TGateScope {
  explicit TGateScope(TMorvexConnection& c) { MorvexGate->SetSink(&c); }
  ~TGateScope() { MorvexGate->SetSink(nullptr); }
};

}  // namespace

TEST(MorvexConnection, BlocksGoOutByteForByteInTheOrderOfTheCalls) {
  TJournalServer server;
  TMorvexConnection connection(Local(server.Port()));
  TGateScope gate(connection);
  ASSERT_TRUE(Connect(connection));

  MorvexGate->BeginBlock(Cp("АВТОРИЗАЦИЯ ПОЛЬЗОВАТЕЛЯ"));
  MorvexGate->EndBlock("");
  MorvexGate->BeginBlock(Cp("ПРОДАЖА (Чек №5)"));
  MorvexGate->SendLine("");
  MorvexGate->SendLine(Cp("Код: ....1"));
  MorvexGate->EndBlock(Cp("ОТМЕНА ЧЕКА"));
  // Sent as called: a begin without an end, lines outside a block.
  MorvexGate->BeginBlock("X");
  MorvexGate->BeginBlock("Y");
  MorvexGate->EndBlock("");
  MorvexGate->SendLine("outside");
  const std::string expected = Begin(Cp("АВТОРИЗАЦИЯ ПОЛЬЗОВАТЕЛЯ")) + End("") + Begin(Cp("ПРОДАЖА (Чек №5)")) +
                               Line("") + Line(Cp("Код: ....1")) + End(Cp("ОТМЕНА ЧЕКА")) + Begin("X") + Begin("Y") +
                               End("") + Line("outside");
  EXPECT_TRUE(Arrives(server, expected)) << server.Received();
  EXPECT_EQ(server.Accepted(), 1u);
}

TEST(MorvexConnection, TokensAndTimeStampsFrameTheBlock) {
  TJournalServer server;
  TMorvexSettings s = Local(server.Port());
  s.BegToken = "[";
  s.EndToken = "]\r\n";
  s.BegDateTimeFormat = "yyyy-mm-dd hh:nn:ss ";
  s.EndDateTimeFormat = "'@'zzz";
  TMorvexConnection connection(s);
  ASSERT_TRUE(Connect(connection));
  connection.BeginBlock("T");
  connection.SendLine("line");
  connection.EndBlock("last");
  ASSERT_TRUE(SpinUntil([&] { return server.Received().find(']') != std::string::npos; }));
  EXPECT_TRUE(std::regex_match(server.Received(),
                               std::regex(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d T\r\nline\r\nlast\r\n@\d{3}\]\r\n)")))
      << server.Received();
}

TEST(MorvexConnection, NoGroupOrNoUsablePortMakesNotOneConnection) {
  TJournalServer server;
  const std::string port = std::to_string(server.Port());
  const std::string group = "[Software\\Dravik\\Halvesta\\Neighbourhood\\Morvex]\nHost=127.0.0.1\n";
  std::vector<std::unique_ptr<TMorvexConnection>> idle;
  for (const std::string& ini : {"[Morvex]\nHost=127.0.0.1\nPort=" + port + "\n", group,
                                group + "Port=" + std::to_string(server.Port() + 65536) + "\n", group + "Port=0\n"}) {
    TProgramFolderScope scope;
    scope.Folder().Write("station.ini", ini);
    idle.push_back(std::make_unique<TMorvexConnection>(ReadMorvexSettings()));
    EXPECT_EQ(idle.back()->State(), mgIdle) << ini;
    idle.back()->BeginBlock("T");
  }
  // The same server is reached with the group and its port.
  TProgramFolderScope scope;
  scope.Folder().Write("station.ini", group + "Port=" + port + "\n");
  TMorvexConnection working(ReadMorvexSettings());
  ASSERT_TRUE(Connect(working));
  Spin(1200);
  EXPECT_EQ(server.Accepted(), 1u);
  for (const auto& c : idle) {
    EXPECT_EQ(c->State(), mgIdle);
    EXPECT_EQ(c->Attempts(), 0u);
  }
}

TEST(MorvexConnection, WhatIsSentWhileTheServerIsAwayNeverArrivesAndTheNextBlockDoes) {
  TJournalServer server;
  TMorvexConnection connection(Local(server.Port()));
  TGateScope gate(connection);
  ASSERT_TRUE(Connect(connection));
  MorvexGate->BeginBlock("before");
  MorvexGate->EndBlock("");
  ASSERT_TRUE(Arrives(server, Begin("before") + End("")));

  server.Stop();
  ASSERT_TRUE(SpinUntil([&] { return connection.State() != mgConnected; }));
  MorvexGate->BeginBlock("gap");
  EXPECT_EQ(MorvexGate->InBlock, 1);
  MorvexGate->SendLine("gap line");
  // A refused port is tried again by the timer, not at once after each refusal.
  const std::uint64_t attempts = connection.Attempts();
  Spin(2000);
  EXPECT_GE(connection.Attempts() - attempts, 2u);
  EXPECT_LE(connection.Attempts() - attempts, 6u);
  MorvexGate->EndBlock("gap end");
  EXPECT_EQ(MorvexGate->InBlock, 0);

  ASSERT_TRUE(server.Restart());
  ASSERT_TRUE(Connect(connection));
  MorvexGate->BeginBlock("after");
  MorvexGate->SendLine("line");
  MorvexGate->EndBlock("");
  ASSERT_TRUE(Arrives(server, Begin("before") + End("") + Begin("after") + Line("line") + End("")));
  const std::vector<std::string> connections = server.Connections();
  ASSERT_EQ(connections.size(), 2u);
  EXPECT_EQ(connections[1], Begin("after") + Line("line") + End(""));
}

TEST(MorvexConnection, EventDelayHoldsThePiecesAfterEachBeginWhileTheCallsReturnAtOnce) {
  TJournalServer server;
  TMorvexSettings s = Local(server.Port());
  s.EventDelay = 300;
  TMorvexConnection connection(s);
  ASSERT_TRUE(Connect(connection));

  QElapsedTimer clock;
  clock.start();
  for (const char* title : {"one", "two"}) {
    connection.BeginBlock(title);
    connection.SendLine("line");
    connection.EndBlock("");
  }
  connection.SendLine("after");
  EXPECT_LT(clock.elapsed(), 250);
  EXPECT_GT(connection.PendingBytes(), 0);
  const std::string expected =
      Begin("one") + Line("line") + End("") + Begin("two") + Line("line") + End("") + Line("after");
  ASSERT_TRUE(Arrives(server, expected)) << server.Received();
  // Each begin was followed by its pause.
  EXPECT_GE(clock.elapsed(), 600);
}

namespace {

// What the test sent, piece by piece, and where each piece starts in the
// whole of it.
struct TSentStream {
  void Add(const std::string& piece) {
    starts.insert(all.size());
    all += piece;
  }
  // Checks that the bytes of each connection are whole pieces in the order
  // sent, each connection after the one before, only the last piece of a
  // connection possibly cut off; the last connection ends whole.
  void ExpectWholePiecesInOrder(const std::vector<std::string>& connections) const {
    std::size_t previousEnd = 0;
    for (std::size_t i = 0; i < connections.size(); ++i) {
      const std::string& c = connections[i];
      if (c.empty()) continue;
      SCOPED_TRACE("connection " + std::to_string(i));
      std::size_t at = all.find(c.substr(0, 24), previousEnd);
      while (at != std::string::npos && !starts.count(at)) at = all.find(c.substr(0, 24), at + 1);
      ASSERT_NE(at, std::string::npos) << "does not start at a piece";
      ASSERT_EQ(all.compare(at, c.size(), c), 0) << "pieces missing or out of order";
      previousEnd = at + c.size();
      if (i + 1 == connections.size()) {
        EXPECT_TRUE(starts.count(previousEnd) || previousEnd == all.size());
      }
    }
  }

  std::string all;
  std::set<std::size_t> starts;
};

// Sends numbered sale blocks through the connection at about rate bytes a
// second for ms while the loop runs, checking every call as it goes.
struct TFlood {
  void Run(TMorvexConnection& c, std::size_t rate, int ms, const std::function<bool()>& stop = {}) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms && !(stop && stop())) {
      if (offered > static_cast<std::size_t>(clock.elapsed()) * rate / 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        continue;
      }
      const std::string number = std::to_string(block++);
      Call(c, [&] { c.BeginBlock("SALE " + number); }, Begin("SALE " + number));
      for (int k = 0; k < 20; ++k) {
        const std::string line = "L" + number + "." + std::to_string(k) + std::string(40, '.') + "12.50";
        Call(c, [&] { c.SendLine(line); }, Line(line));
      }
      Call(c, [&] { c.EndBlock(""); }, End(""));
      QCoreApplication::processEvents();
    }
  }
  void Call(TMorvexConnection& c, const std::function<void()>& call, const std::string& piece) {
    const bool connected = c.State() == mgConnected;
    QElapsedTimer t;
    t.start();
    call();
    longest = std::max<std::int64_t>(longest, t.elapsed());
    maxPending = std::max(maxPending, c.PendingBytes());
    offered += piece.size();
    if (connected) sent.Add(piece);
  }

  TSentStream sent;
  std::size_t offered = 0;
  std::int64_t longest = 0;
  std::int64_t maxPending = 0;
  int block = 0;
};

}  // namespace

TEST(MorvexConnection, ASlowReaderGetsWholePiecesInOrderAndTheHoldingStaysWithinItsLimit) {
  TJournalServer server(TJournalServer::TOptions{.Accept = true, .ReadRate = 500000, .ReceiveBuffer = 65536});
  TMorvexConnection connection(Local(server.Port()));
  ASSERT_TRUE(Connect(connection));
  int ticks = 0;
  TTimer gui([&] { ++ticks; });
  gui.Start(10);

  // Megabytes, until the reader has fallen behind by more than the limit and
  // the connection was dropped and made anew.
  TFlood flood;
  flood.Run(connection, 4000000, 30000, [&] { return flood.offered > 6000000 && server.Accepted() >= 2; });
  EXPECT_GE(server.Accepted(), 2u);
  EXPECT_LE(flood.maxPending, kMorvexHoldLimit);
  EXPECT_GT(flood.maxPending, kMorvexHoldLimit / 2);
  EXPECT_LT(flood.longest, 250);
  EXPECT_GT(ticks, 50);

  ASSERT_TRUE(Connect(connection));
  flood.Call(connection, [&] { connection.BeginBlock("FINAL"); }, Begin("FINAL"));
  ASSERT_TRUE(SpinUntil([&] { return server.Received().ends_with(Begin("FINAL")); }, 20000));
  EXPECT_GT(server.Received().size(), 500000u);
  flood.sent.ExpectWholePiecesInOrder(server.Connections());
}

TEST(MorvexConnection, AServerThatNeverAcceptsGetsItsConnectionDroppedAndHungAttemptsAreRetried) {
  TJournalServer server(TJournalServer::TOptions{.Accept = false, .ReadRate = 0, .ReceiveBuffer = 32768});
  TMorvexConnection connection(Local(server.Port()));
  // The kernel completes the handshake though nobody accepts: the gate sends into it.
  ASSERT_TRUE(Connect(connection));
  TFlood flood;
  flood.Run(connection, 4000000, 10000, [&] { return connection.State() != mgConnected; });
  ASSERT_NE(connection.State(), mgConnected);
  EXPECT_LE(flood.maxPending, kMorvexHoldLimit);
  EXPECT_LT(flood.longest, 250);

  // The accept queue is full now: the next attempt hangs until it is aborted.
  ASSERT_TRUE(SpinUntil([&] { return connection.State() == mgConnecting; }, 2000));
  const std::uint64_t attempts = connection.Attempts();
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(SpinUntil([&] { return connection.Attempts() > attempts; }, 8000));
  EXPECT_GE(clock.elapsed(), (kMorvexAttemptTicks - 1) * kMorvexTimerInterval);
  EXPECT_EQ(connection.State(), mgConnecting);
  // Calls made meanwhile return at once and send nothing.
  clock.restart();
  connection.BeginBlock("T");
  EXPECT_LT(clock.elapsed(), 50);
  EXPECT_EQ(server.Accepted(), 0u);
}

TEST(MorvexConnection, TheServerFindsTheTextsItWasToldMustNotArrive) {
  TJournalServer server;
  server.Forbid({"1111111", "4276123456789012", "never sent"});
  TMorvexConnection connection(Local(server.Port()));
  ASSERT_TRUE(Connect(connection));
  connection.SendLine("password 111");
  connection.SendLine("1111 and card 4276123456789012");
  connection.SendLine("1111111");
  ASSERT_TRUE(SpinUntil([&] { return server.ForbiddenFound().size() == 2; }));
  EXPECT_EQ(server.ForbiddenFound(), (std::vector<std::string>{"1111111", "4276123456789012"}));
  server.Forbid({});  // found as meant: the test does not fail at the server's end
}
