// The sale fixture with a long check: the document's tape hooks, the cashier
// screen's labels and the entry's device commands recorded; the commands the
// entry sends go on to the device manager unless a test answers them.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sessions/entry_values.h"
#include "sessions/duplicate_slip.h"
#include "sessions/goods_check.h"
#include "sessions/long_check.h"
#include "tests/sessions/sale_fixture.h"
#include "tests/support/terminal_emulator.h"

class TDocumentTapeRecorder : public TTapeRecorder {
 public:
  void ShowLongCheck(TLongCheck* lc) override { Calls.push_back(lc ? "ShowLongCheck" : "ShowLongCheck none"); }
  void ClearTape() override { Calls.push_back("ClearTape"); }
  void ResetTapeCounters(TLongCheck&) override { Calls.push_back("ResetTapeCounters"); }
  // With the number of further checks listed when it runs.
  void BeginSaleCheckTape(TLongCheck& lc, TSaleCheck&) override {
    Calls.push_back("BeginSaleCheckTape " + std::to_string(lc.FurtherChecks.size()));
  }
  void ShowCheckHeader(const TSessionHeader&, TSaleCheck& c) override {
    Calls.push_back("ShowCheckHeader " + std::to_string(c.Number));
  }
  void RefreshTape(TLongCheck&) override { Calls.push_back("RefreshTape"); }
  void ShowDocumentDue(TLongCheck&) override { Calls.push_back("ShowDocumentDue"); }
  void ShowDocumentChange(TLongCheck&) override { Calls.push_back("ShowDocumentChange"); }
  void ShowClientCard(TLongCheck&) override { Calls.push_back("ShowClientCard"); }
  void InsertDocumentPaymentLine(TLongCheck&, std::int32_t i) override {
    Calls.push_back("InsertDocumentPaymentLine " + std::to_string(i));
  }
  void UpdateDocumentPaymentLine(TLongCheck&, std::int32_t i) override {
    Calls.push_back("UpdateDocumentPaymentLine " + std::to_string(i));
  }
  void DeleteDocumentPaymentLine(TLongCheck&, std::int32_t i) override {
    Calls.push_back("DeleteDocumentPaymentLine " + std::to_string(i));
  }
};

// The labels' last texts (Windows-1251), the prompts in UTF-8, the entry panel.
class TLabelRecorder : public TCashierView {
 public:
  // Publishes itself as the global view, so only one recorder can be in use at a time. As a
  // fixture member it is built before SetUp and destroyed after TearDown, so label calls made
  // while the document is freed still find it.
  TLabelRecorder() { CashierView = this; }
  ~TLabelRecorder() override { CashierView = nullptr; }
  void SetLabelText(TCashierLabel label, const std::string& text) override {
    Texts[label] = text;
    // The map keeps only the latest text, so prompts that replace one another on this label are
    // also listed in order.
    if (label == TCashierLabel::Label7) Prompts.push_back(Cp1251ToUtf8(text));
  }
  void SetLabelVisible(TCashierLabel, bool) override {}
  void SetPanelVisible(TCashierPanel, bool visible) override { PanelShown = visible; }
  // A label that was never written does not match, not even against "", so a match with "" proves
  // that an empty text was set.
  bool Has(TCashierLabel label, const std::string& text) const {
    auto it = Texts.find(label);
    return it != Texts.end() && it->second == text;
  }
  std::map<TCashierLabel, std::string> Texts;
  std::vector<std::string> Prompts;
  bool PanelShown = false;
};

class LongCheckFixture : public SaleFixture {
 protected:
  void SetUp() override {
    SaleFixture::SetUp();
    SessionHeader.State = ssOpen;
    EntryDeviceSender = [this](std::int32_t code, const void* data, std::uint32_t size) {
      const auto* p = static_cast<const unsigned char*>(data);
      // Null data is logged as an empty string, whatever size came with it.
      Sent.emplace_back(code, std::string(p ? reinterpret_cast<const char*>(p) : "", p ? size : 0));
      // The command is already logged here, so a test sees it even when the preset answer is a
      // refusal. A code without an answer goes on to the device manager.
      const auto answer = Answers.find(code);
      if (answer != Answers.end()) return answer->second;
      return DeviceManager->SendCommand(static_cast<std::uint8_t>(code), data, static_cast<std::int32_t>(size));
    };
  }
  void TearDown() override {
    FreeLongCheck(lc);
    CurrentLongCheck = nullptr;
    EntryDeviceSender = nullptr;
    GoodsCheckHook = nullptr;
    DuplicateSlipHook = nullptr;
    SaleFixture::TearDown();
  }

  // The data of the entry's commands of one code, in order.
  std::vector<std::string> SentOf(std::int32_t code) const {
    std::vector<std::string> out;
    for (const auto& [c, data] : Sent)
      if (c == code) out.push_back(data);
    return out;
  }
  template <typename T>
  static std::string Bytes(const T& record) {
    // Compares whole records byte for byte, padding included, so it suits only plain records
    // without pointers to owned data.
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
  }
  // An item of its own code at price roubles.
  static TSaleItem Item(std::int64_t code, Currency price) { return Goods(code, price, kCurrencyScale); }
  // The main check is at index 0 and further ones follow in listed order. The pointers are
  // borrowed from lc and do not outlive its checks.
  std::vector<TSaleCheck*> Checks() const {
    std::vector<TSaleCheck*> out{lc->MainCheck.get()};
    for (auto& c : lc->FurtherChecks) out.push_back(c.get());
    return out;
  }

  TDocumentTapeRecorder docTape;
  TLabelRecorder labels;
  std::vector<std::pair<std::int32_t, std::string>> Sent;
  std::map<std::int32_t, bool> Answers;
  TLongCheck* lc = nullptr;
};
