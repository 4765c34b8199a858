// A session at desk 1 for the return document's tests, as the sale check's
// tests open it, with the emulated fiscal register and, when asked, the
// emulated card terminal; the return window's view and the refund-line hooks
// are recorded, and a sold check to return from is at hand.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/text.h"
#include "sessions/return_check.h"
#include "sessions/return_tape_hooks.h"
#include "sessions/return_view.h"
#include "station/text_format.h"
#include "tests/sessions/sale_fixture.h"
#include "tests/support/terminal_emulator.h"

// The return window's labels and list in UTF-8.
class TReturnListRecorder : public TReturnView {
 public:
  TReturnListRecorder() { ReturnView = this; }
  ~TReturnListRecorder() override { ReturnView = nullptr; }
  void SetLabelText(TReturnLabel label, const std::string& text) override { Labels[label] = Cp1251ToUtf8(text); }
  std::int32_t LineCount() const override { return static_cast<std::int32_t>(Lines.size()); }
  void InsertLine(std::int32_t index, const std::string& text) override {
    if (index < 0 || index > LineCount()) {
      ADD_FAILURE() << "insert at " << index << " of " << Lines.size();
      return;
    }
    Lines.insert(Lines.begin() + index, Cp1251ToUtf8(text));
  }
  void SetLine(std::int32_t index, const std::string& text) override {
    if (index < 0 || index >= LineCount()) {
      ADD_FAILURE() << "rewrite " << index << " of " << Lines.size();
      return;
    }
    Lines[static_cast<std::size_t>(index)] = Cp1251ToUtf8(text);
  }
  void DeleteLine(std::int32_t index) override {
    if (index < 0 || index >= LineCount()) {
      ADD_FAILURE() << "delete " << index << " of " << Lines.size();
      return;
    }
    Lines.erase(Lines.begin() + index);
  }
  void ClearSelection() override { ++Cleared; }
  void RepaintNow() override { ++Repaints; }

  std::map<TReturnLabel, std::string> Labels;
  std::vector<std::string> Lines;
  int Cleared = 0;
  int Repaints = 0;
};

// Every refund-line hook call as "name index".
class TRefundLineRecorder : public TReturnTapeHooks {
 public:
  TRefundLineRecorder() { ReturnTapeHooks = this; }
  ~TRefundLineRecorder() override { ReturnTapeHooks = nullptr; }
  void InsertReturnPaymentLine(TReturnCheck&, std::int32_t i) override { Calls.push_back("Insert " + std::to_string(i)); }
  void UpdateReturnPaymentLine(TReturnCheck&, std::int32_t i) override { Calls.push_back("Update " + std::to_string(i)); }
  void DeleteReturnPaymentLine(TReturnCheck&, std::int32_t i) override { Calls.push_back("Delete " + std::to_string(i)); }
  std::vector<std::string> Calls;
};

constexpr const char* kSourceTrack = ";4276380012345678=25121010000000000?";
constexpr const char* kOtherTrack = ";5469010012349999=26011010000000000?";

class ReturnFixture : public SaleFixture {
 protected:
  void SetUp() override {
    SaleFixture::SetUp();
    ReturnDocument.reset();
    ReturnEndText.clear();
    SourceDesk = 2;
    SourceSession = 14;
    SourceCheckNumber = 3;
    StationSettings.RefuseShortReturn = 0;
    savedFormat = StationNumberFormat;
    StationNumberFormat = TNumberFormat{'.', ','};
  }
  void TearDown() override {
    ReturnDocument.reset();
    ReturnEndText.clear();
    SourceDesk = SourceSession = SourceCheckNumber = 0;
    terminal.reset();
    StationNumberFormat = savedFormat;
    SaleFixture::TearDown();
  }

  // The register (and the terminal before it) opened, with a session on it.
  void UseDevices(bool withTerminal = true) {
    if (withTerminal) terminal = std::make_unique<TTerminalEmulator>(*devices, folder);
    UseEmulator();
    if (withTerminal) ASSERT_TRUE(terminal->Device->Opened);
  }

  // Cash put into the drawer, on the register and in the file.
  void PutCash(Currency amount) {
    TCashRecord cash{};
    cash.Tag = kCashRecordTag;
    cash.Kind = pkCash;
    cash.Amount = amount;
    cash.Accepted = 1;
    ASSERT_TRUE(devices->SendCommand(dcCashIn, &cash, sizeof cash));
    ASSERT_TRUE(history->AppendCashIn(SessionHeader, cash));
  }

  void Open(std::int32_t kind) {
    ASSERT_TRUE(OpenReturnCheck(SessionHeader, ReturnDocument, kind));
    journal.Clear();
    notices.Clear();
  }

  // A sold check of desk 2: 5 milk at 10.00, cheese 1.5 at 30.00 after a
  // discount of 3.00, paid 25.00 by card and 15.00 in cash.
  void MakeSource() {
    NewSaleCheck(source);
    auto milk = std::make_unique<TSaleItem>(Goods(11, 20000, 50000, "MILK"));
    milk->Tag = kSaleItemTag;
    milk->DiscountedSum = milk->Sum;
    auto cheese = std::make_unique<TSaleItem>(Goods(22, 220000, 15000, "CHEESE"));
    cheese->Tag = kSaleItemTag;
    cheese->DiscountedSum = 300000;
    source->Items.push_back(std::move(milk));
    source->Items.push_back(std::move(cheese));
    source->Payments.push_back(std::make_unique<TPayment>(CardPayment(pkCard, 250000, kSourceTrack)));
    source->Payments.push_back(std::make_unique<TPayment>(Paid(pkCash, 150000)));
    source->Total = 430000;
    source->Discount = 30000;
    source->Due = 400000;
    source->Number = 3;
    source->State = scClosed;
  }
  TPayment& SourceCard() { return *source->Payments[0]; }
  TPayment& SourceCash() { return *source->Payments[1]; }

  // A refund as the dispatcher prepares it: a copy of the source payment with the amount.
  static TPayment RefundOf(const TPayment& payment, Currency amount) {
    TPayment r = payment;
    r.Amount = amount;
    r.Applied = 0;
    return r;
  }

  TReturnCheck& Doc() { return *ReturnDocument; }

  TReturnListRecorder list;
  TRefundLineRecorder refundLines;
  std::unique_ptr<TTerminalEmulator> terminal;
  TSaleCheckPtr source;
  TNumberFormat savedFormat;
};
