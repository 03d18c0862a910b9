// SHA-1 (FIPS 180-4) and the name-based UUIDs of version 5 built on it (RFC 4122, section 4.3):
// the same namespace and name give the same UUID in every run, on every machine. Used for the
// feed's ids, which must not change from one run to the next. Nothing here fails.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace text {

using Sha1Digest = std::array<std::uint8_t, 20>;
using Uuid = std::array<std::uint8_t, 16>;

// Returns the SHA-1 digest of the bytes.
Sha1Digest Sha1(std::string_view bytes);

// The name space of names that are domain names (RFC 4122, appendix C): 6ba7b810-9dad-11d1-
// 80b4-00c04fd430c8.
inline constexpr Uuid DnsNamespace = {0x6b, 0xa7, 0xb8, 0x10, 0x9d, 0xad, 0x11, 0xd1,
                                      0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};

// Returns the UUID of version 5 of the name (any bytes) in the name space: SHA-1 of the name
// space's 16 bytes and the name, cut to 16 bytes, with the version 5 and the variant of RFC 4122.
Uuid NameUuid(const Uuid& nameSpace, std::string_view name);

// Returns the UUID in its text form, lower case: "2ed6657d-e927-568b-95e1-2665a8aea6a2".
std::string UuidText(const Uuid& uuid);

}  // namespace text
