/*
 * Answers payment commands from a list of operations held in memory and mirrored in a state file.
 * Open loads the list, Execute applies the configured refusals and passes the raw bytes to one
 * handler, and a handler that changes something builds an altered copy of the list and gives it to
 * Keep. Keep saves that copy before it replaces the list, so memory does not run ahead of the
 * file. Operations are matched by digests of the payment records, which lets a repeated refund or
 * cancellation be recognised after a restart. Nothing here locks, so callers must serialise their
 * calls.
 */
#include "drivers/card_terminal/emulated_terminal.h"

#include <cstring>

#include "drivers/driver_kit/driver_kit.h"
#include "platform/pos_driver.h"
#include "platform/sha256.h"
#include "platform/text.h"

namespace {

constexpr bool NonCash(std::int32_t kind) { return kind >= pkCard && kind <= pkCredit; }

// The card number: the card data up to its first "=".
std::string CardNumber(const TPayment& p) {
  const std::string data = GetField(p.CardData);
  // Without "=" find gives npos and substr returns the whole text; "12345678=99" gives "12345678".
  return data.substr(0, data.find('='));
}

// The last four digits of the card number, none when it has no more than four.
std::string LastDigits(const TPayment& p) {
  std::string digits;
  for (char c : CardNumber(p))
    if (c >= '0' && c <= '9') digits += c;
  return digits.size() > 4 ? digits.substr(digits.size() - 4) : std::string();
}

// What names an operation: the record with Tag and Applied zeroed.
std::string RecordDigest(TPayment p) {
  p.Tag = 0;
  p.Applied = 0;
  return TSha256::Hex(&p, sizeof p);
}

// What names a refund: the source and the refund with their tags zeroed.
std::string PairDigest(TPayment source, TPayment refund) {
  // Applied stays in the hash: once a first refund has raised the source's Applied, a second
  // refund of the same amount gives another digest and is paid, while a repeat with the same
  // Applied matches.
  source.Tag = 0;
  refund.Tag = 0;
  TSha256 h;
  h.Update(&source, sizeof source);
  h.Update(&refund, sizeof refund);
  return TSha256::Hex(h.Final());
}

}  // namespace

bool TEmulatedTerminal::Open(const TCardTerminalSettings* settings) {
  // Closing first means that each failing return below leaves the terminal closed.
  Close();
  // Fresh settings restart the refusal count; reopening with null keeps both the settings and the
  // count so far.
  if (settings) {
    if (settings->Version != kCardTerminalSettingsVersion) return false;
    settings_ = *settings;
    accepted_ = 0;
    refused_ = false;
  }
  if (settings_.Offline) return false;
  statePath_ = BesideDriver(GetField(settings_.StatePath));
  if (statePath_.empty()) return false;
  std::vector<TTerminalOperation> loaded;
  switch (LoadTerminalOperations(statePath_, loaded)) {
    case TStateLoad::Loaded: break;
    case TStateLoad::Missing:
      // The empty list is written at once, so a path that cannot be written fails here and not at
      // the first payment.
      if (!SaveTerminalOperations(statePath_, loaded)) return false;
      break;
    case TStateLoad::Broken: return false;  // left as it is for someone to look at
  }
  operations_ = std::move(loaded);
  open_ = true;
  return true;
}

bool TEmulatedTerminal::Execute(int command, const void* data, std::int32_t size) {
  if (!open_) return false;
  command &= 0xFF;
  // With RefuseAfter 2 and RefuseEveryTime 0, two commands succeed, the third is refused and sets
  // refused_, and the fourth reaches its handler again. Declined commands do not raise accepted_;
  // successful availability questions do.
  if (settings_.RefuseAfter >= 0 && accepted_ >= settings_.RefuseAfter &&
      (settings_.RefuseEveryTime || !refused_)) {
    refused_ = true;
    return false;
  }
  bool done = false;
  switch (command) {
    case dcAuthorizePayment: done = Approve(data, size); break;
    case dcPaymentAvailable: done = Available(data, size); break;
    case dcRefundPayment: done = RefundOrCancel(data, size); break;
    default: break;
  }
  if (done) ++accepted_;
  return done;
}

bool TEmulatedTerminal::Keep(std::vector<TTerminalOperation> next) {
  if (!SaveTerminalOperations(statePath_, next)) return false;
  operations_ = std::move(next);
  return true;
}

bool TEmulatedTerminal::Approve(const void* data, std::int32_t size) {
  TPayment p;
  if (!data || size != static_cast<std::int32_t>(sizeof p)) return false;
  std::memcpy(&p, data, sizeof p);
  if (!NonCash(p.Kind) || p.Amount <= 0 || CardNumber(p).empty()) return false;
  TTerminalOperation op;
  op.Kind = TTerminalOperation::TKind::Approval;
  op.Digest = RecordDigest(p);
  op.PaymentKind = p.Kind;
  op.Amount = p.Amount;
  op.LastDigits = LastDigits(p);
  std::vector<TTerminalOperation> next = operations_;
  next.push_back(op);
  return Keep(std::move(next));
}

bool TEmulatedTerminal::Available(const void* data, std::int32_t size) const {
  TPayment p;
  if (!data || size != static_cast<std::int32_t>(sizeof p)) return false;
  std::memcpy(&p, data, sizeof p);
  return NonCash(p.Kind);
}

bool TEmulatedTerminal::RefundOrCancel(const void* data, std::int32_t size) {
  TPayment pair[2];
  if (!data || size != static_cast<std::int32_t>(sizeof pair)) return false;
  std::memcpy(pair, data, sizeof pair);
  // The comparison covers the whole record, Tag and Applied included; one differing byte makes the
  // pair a refund.
  if (std::memcmp(&pair[0], &pair[1], sizeof pair[0]) == 0) return Cancel(pair[0]);
  return Refund(pair[0], pair[1]);
}

bool TEmulatedTerminal::Cancel(const TPayment& payment) {
  const std::string digest = RecordDigest(payment);
  bool known = false;
  // The latest operation of that record still in force is the one cancelled.
  for (auto it = operations_.rbegin(); it != operations_.rend(); ++it) {
    if (it->Digest != digest) continue;
    known = true;
    if (it->Cancelled) continue;
    std::vector<TTerminalOperation> next = operations_;
    // rend() - it counts from the front: with three operations the newest gives 3 - 1, index 2.
    next[static_cast<std::size_t>(operations_.rend() - it) - 1].Cancelled = true;
    return Keep(std::move(next));
  }
  // Cancelled already: the repeat changes nothing.
  return known;
}

bool TEmulatedTerminal::Refund(const TPayment& source, const TPayment& refund) {
  if (AllZero(&source, sizeof source)) return false;
  if (!NonCash(refund.Kind) || source.Kind != refund.Kind) return false;
  const std::string card = CardNumber(source);
  if (card.empty() || card != CardNumber(refund)) return false;
  // Equality passes: a source Amount of 100 with Applied 100 is accepted, with Applied 101 it is
  // declined.
  if (refund.Amount <= 0 || source.Applied > source.Amount) return false;
  const std::string pair = PairDigest(source, refund);
  for (const TTerminalOperation& op : operations_)
    if (op.Kind == TTerminalOperation::TKind::Refund && !op.Cancelled && op.PairDigest == pair)
      return true;  // paid back already: the repeat pays nothing
  TTerminalOperation op;
  op.Kind = TTerminalOperation::TKind::Refund;
  op.Digest = RecordDigest(refund);
  op.PairDigest = pair;
  op.PaymentKind = refund.Kind;
  op.Amount = refund.Amount;
  op.LastDigits = LastDigits(refund);
  std::vector<TTerminalOperation> next = operations_;
  next.push_back(op);
  return Keep(std::move(next));
}
