/*
 * Passes each journal piece on to the sink, if there is one, and tracks whether a block is open.
 */
#include "sessions/morvex_gate.h"

namespace {
TMorvexGate TheGate;
}

TMorvexGate* MorvexGate = &TheGate;

void TMorvexGate::BeginBlock(const std::string& title) {
  if (Sink) Sink->BeginBlock(title);
  InBlock = 1;
}

void TMorvexGate::EndBlock(const std::string& last) {
  if (Sink) Sink->EndBlock(last);
  InBlock = 0;
}

void TMorvexGate::SendLine(const std::string& text) {
  if (Sink) Sink->SendLine(text);
}
