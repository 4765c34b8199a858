/*
 * Runs the global MorvexGate through one block without a recorder and one with it, checking that
 * InBlock returns to 0 and that pieces arrive in call order.
 */
#include "sessions/morvex_gate.h"

#include <gtest/gtest.h>

#include "tests/support/journal_recorder.h"

TEST(MorvexGate, InBlockFollowsBeginAndEndWithOrWithoutSink) {
  MorvexGate->BeginBlock("idle");
  EXPECT_EQ(MorvexGate->InBlock, 1);
  MorvexGate->EndBlock("");
  EXPECT_EQ(MorvexGate->InBlock, 0);

  TJournalRecorder journal;
  MorvexGate->BeginBlock("T");
  MorvexGate->SendLine("a");
  MorvexGate->EndBlock("z");
  MorvexGate->SendLine("outside");
  EXPECT_EQ(journal.Pieces(), (std::vector<std::string>{"B:T", "L:a", "E:z", "L:outside"}));
  EXPECT_EQ(MorvexGate->InBlock, 0);
}
