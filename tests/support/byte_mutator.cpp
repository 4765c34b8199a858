/*
 * Turns a seed into a repeatable stream of damage. Next advances the state, Below narrows the
 * number to a range, and the other methods draw through Below. Adding, removing or reordering a
 * draw therefore changes the damage that follows for the same seed.
 */
#include "tests/support/byte_mutator.h"

#include <cstring>

// A zero state would stay zero for good, which is why the constructor replaces a zero seed with 1.
std::uint64_t TByteMutator::Next() {
  // xorshift64*: fixed arithmetic, so the sequence is the same everywhere.
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  return state_ * 0x2545F4914F6CDD1Dull;
}

std::size_t TByteMutator::Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }

std::uint32_t TByteMutator::Interesting(std::size_t size) {
  const std::uint32_t s = static_cast<std::uint32_t>(size);
  const std::uint32_t values[] = {0,          1,          3,           4,          119,        120,
                                  121,        s - 1,      s,           s + 1,      0x7FFFFFFF, 0x80000000,
                                  0xFFFFFFFF, 0x00FFFFFF, 0x02000000,  0x03000000, 0x0300007C, 0x04000120,
                                  0x05000068, 0x06000060, 0x09000004};
  return values[Below(sizeof values / sizeof values[0])];
}

std::string TByteMutator::Mutate(const std::string& bytes, const std::vector<std::size_t>& fields) {
  std::string out = bytes;
  const std::size_t steps = 1 + Below(3);
  for (std::size_t k = 0; k < steps; ++k) {
    switch (Below(6)) {
      case 0:  // a bit flip
        if (!out.empty()) out[Below(out.size())] ^= static_cast<char>(1u << Below(8));
        break;
      case 1:  // a cut
        // The new length runs from 0 to the current size, so a cut may also change nothing.
        out.resize(out.empty() ? 0 : Below(out.size() + 1));
        break;
      case 2:    // a length field changed
      case 3: {  // (twice as likely)
        std::size_t at;
        if (!fields.empty() && Below(4) != 0)
          at = fields[Below(fields.size())];
        else
          at = out.size() >= 4 ? Below(out.size() - 3) : 0;
        // The offsets in fields belong to the undamaged bytes; an earlier step may have shortened
        // the copy.
        if (at + 4 > out.size()) break;
        std::uint32_t v = Interesting(out.size());
        if (Below(2) == 0) {  // the type byte kept, only the length changed
          std::uint32_t old;
          std::memcpy(&old, out.data() + at, 4);
          // An old value of 0x0300007C with a new one of 0xFFFFFFFF gives 0x03FFFFFF.
          v = (old & 0xFF000000u) | (v & 0x00FFFFFFu);
        }
        std::memcpy(out.data() + at, &v, 4);
        break;
      }
      case 4:  // a random byte
        if (!out.empty()) out[Below(out.size())] = static_cast<char>(Below(256));
        break;
      case 5: {  // bytes inserted or removed
        // The end is a valid position too: inserting there appends, and erasing there removes
        // nothing.
        const std::size_t at = Below(out.size() + 1);
        const std::size_t n = 1 + Below(8);
        if (Below(2) == 0)
          out.insert(at, n, static_cast<char>(Below(256)));
        else
          out.erase(at, n);
        break;
      }
    }
  }
  return out;
}
