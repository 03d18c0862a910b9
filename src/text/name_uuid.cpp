// SHA-1 over a whole string at once (the feed's names are short), and UUIDs of version 5.
#include "text/name_uuid.h"

#include <cstring>

namespace text {
namespace {

// The shift count must be 1 to 31: with 0 the right shift would be by 32, the full width of the
// type, which is undefined. The callers pass 1, 5 and 30.
constexpr std::uint32_t RotateLeft(std::uint32_t value, int bits) {
  return (value << bits) | (value >> (32 - bits));
}

// One block of 64 bytes into the state.
void Sha1Block(std::uint32_t state[5], const std::uint8_t* block) {
  std::uint32_t w[80];
  for (int i = 0; i < 16; ++i)
    w[i] = static_cast<std::uint32_t>(block[4 * i]) << 24 |
           static_cast<std::uint32_t>(block[4 * i + 1]) << 16 |
           static_cast<std::uint32_t>(block[4 * i + 2]) << 8 |
           static_cast<std::uint32_t>(block[4 * i + 3]);
  // Runs upward because each word is built from words 3 to 16 places before it, w[16] from w[13],
  // w[8], w[2] and w[0].
  for (int i = 16; i < 80; ++i) w[i] = RotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  for (int i = 0; i < 80; ++i) {
    std::uint32_t f;
    std::uint32_t k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    // Taken before the shuffle below overwrites a to e; the unsigned sum wraps modulo 2^32, as
    // SHA-1 requires.
    const std::uint32_t next = RotateLeft(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = RotateLeft(b, 30);
    b = a;
    a = next;
  }
  // Added to the old state, not stored over it, so each block's result depends on the blocks
  // before it and their order matters.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

}  // namespace

Sha1Digest Sha1(std::string_view bytes) {
  std::uint32_t state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  // Rounded down to full blocks: 150 bytes give 128 here and a rest of 22.
  std::size_t whole = bytes.size() / 64 * 64;
  for (std::size_t at = 0; at < whole; at += 64) Sha1Block(state, data + at);
  // The rest, the 0x80 byte, zeros, and the length in bits as 64 bits big-endian: one block or
  // two.
  std::uint8_t tail[128] = {};
  const std::size_t rest = bytes.size() - whole;
  // An empty view may hold a null pointer, which memcpy must not be given even for 0 bytes.
  if (rest > 0) std::memcpy(tail, data + whole, rest);
  tail[rest] = 0x80;
  // The 0x80 byte and the length take 9 bytes, so a rest of 55 just fills one block and 56 needs a
  // second.
  const std::size_t tailSize = rest < 56 ? 64 : 128;
  const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
  for (int i = 0; i < 8; ++i)
    tail[tailSize - 1 - static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (8 * i));
  for (std::size_t at = 0; at < tailSize; at += 64) Sha1Block(state, tail + at);
  Sha1Digest digest;
  // Takes each state word's high byte first, whatever the machine's byte order: i = 5 is state[1]
  // >> 16.
  for (int i = 0; i < 20; ++i)
    digest[static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(state[i / 4] >> (24 - 8 * (i % 4)));
  return digest;
}

Uuid NameUuid(const Uuid& nameSpace, std::string_view name) {
  // The size is passed because a name space may contain zero bytes, as DnsNamespace does.
  std::string input(reinterpret_cast<const char*>(nameSpace.data()), nameSpace.size());
  input.append(name);
  const Sha1Digest digest = Sha1(input);
  Uuid uuid;
  std::memcpy(uuid.data(), digest.data(), uuid.size());
  uuid[6] = static_cast<std::uint8_t>((uuid[6] & 0x0F) | 0x50);  // version 5
  // Keeps the low six bits: 0xD5 becomes 0x95.
  uuid[8] = static_cast<std::uint8_t>((uuid[8] & 0x3F) | 0x80);  // the variant of RFC 4122
  return uuid;
}

std::string UuidText(const Uuid& uuid) {
  constexpr char Digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < uuid.size(); ++i) {
    // Hyphens precede bytes 4, 6, 8 and 10, so 32 digits and 4 hyphens fill the 36 reserved
    // characters.
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(Digits[uuid[i] >> 4]);
    out.push_back(Digits[uuid[i] & 0x0F]);
  }
  return out;
}

}  // namespace text
