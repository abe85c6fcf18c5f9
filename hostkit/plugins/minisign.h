// Checking detached signatures of the common signing tool (minisign) with
// libsodium's Ed25519.
//
// Public key file, two lines:
//   untrusted comment: <text>
//   base64( "Ed" | key id (8 bytes) | Ed25519 public key (32) )
// Signature file, four lines:
//   untrusted comment: <text>
//   base64( algorithm (2) | key id (8) | signature (64) )
//   trusted comment: <text>
//   base64( global signature (64) )
// The algorithm "ED" signs the BLAKE2b-512 hash of the file (what the tool
// writes by default); "Ed" is the older form that signs the file itself. The
// global signature covers the signature followed by the trusted comment, so
// the trusted comment cannot be swapped either. The untrusted comments are
// not covered and are ignored.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "hostkit/result.h"

namespace hostkit::minisign {

struct PublicKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> key{};
};

// Reads the two-line public key file (its text, not its path).
Result<PublicKey> parse_public_key(std::string_view file_text);
// The same file given as base64 of its text, as the configuration keeps it.
Result<PublicKey> parse_public_key_base64(std::string_view base64_text);

// Checks `signature_text` (the four-line file) over exactly `data`.
// Succeeds only when key id, file signature and global signature all match.
Result<void> verify(const PublicKey& key, std::string_view signature_text,
                    const unsigned char* data, std::size_t size);

// The trusted comment of `signature_text`, once key id and global signature
// show it is the signer's own (the file itself is not needed for that).
Result<std::string> trusted_comment(const PublicKey& key, std::string_view signature_text);

// Decodes standard base64 (padding required, surrounding white space allowed).
Result<std::string> decode_base64(std::string_view text);

}  // namespace hostkit::minisign
