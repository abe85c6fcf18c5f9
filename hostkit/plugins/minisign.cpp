/*
 * Parses key and signature texts and checks Ed25519 signatures with libsodium. Both verify and
 * trusted_comment first let split_signature check the layout and sizes, then compare key ids, and
 * finish with check_trusted_comment; verify also checks the signature over the data in between.
 * The fixed offsets used after the split rely on its size checks. Nothing is kept between calls
 * apart from the one-time library start.
 */
#include "hostkit/plugins/minisign.h"

#include <sodium.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace hostkit::minisign {
namespace {

// Reached through decode_base64 and split_signature, so each path to a verification has passed
// through it.
void init_sodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    // sodium_init only fails when no random source exists; verification
    // needs none, so a failure here is not fatal for us.
    if (sodium_init() < 0) return;
  });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() &&
         (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// Splits into lines, dropping '\r' before '\n' and a final empty line.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into the given text, which must outlive them. "a\r\nb\n" gives "a" and "b".
  // Blank lines at the end are all dropped, but one in the middle stays and makes the callers'
  // line counts fail.
  std::vector<std::string_view> out;
  while (!text.empty()) {
    auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  while (!out.empty() && trim(out.back()).empty()) out.pop_back();
  return out;
}

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";

// substr shortens itself to the text available, so a line shorter than the prefix simply compares
// unequal.
bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// sig and global own their decoded bytes, but trusted is a view into the signature text and is
// valid only as long as that text.
struct SignatureParts {
  std::string sig;           // algorithm | key id | file signature
  std::string global;        // signature over file signature and trusted comment
  std::string_view trusted;  // the trusted comment's text
};

// The four lines of a signature file, decoded and of the right sizes, into `out`.
Result<void> split_signature(std::string_view signature_text, SignatureParts& out) {
  init_sodium();
  auto lines = lines_of(signature_text);
  if (lines.size() != 4 || !starts_with(lines[0], kUntrusted) || !starts_with(lines[2], kTrusted))
    return fail("signature is not a four-line signature file");
  auto sig = decode_base64(lines[1]);
  // 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature. Callers read at
  // offsets 2 and 10 without further checks because of this test.
  if (!sig || sig->size() != 74) return fail("signature line is malformed");
  auto global = decode_base64(lines[3]);
  if (!global || global->size() != crypto_sign_BYTES)
    return fail("global signature line is malformed");
  // Filled in only after all four lines have passed, so a failure leaves out untouched.
  out.sig = std::move(*sig);
  out.global = std::move(*global);
  out.trusted = lines[2].substr(kTrusted.size());
  return {};
}

// The global signature must cover this file signature and the trusted comment.
Result<void> check_trusted_comment(const PublicKey& key, const SignatureParts& parts,
                                   const unsigned char* file_sig) {
  // The signed message is the 64 signature bytes followed directly by the comment text, with no
  // separator and without the "trusted comment: " prefix; a comment of 20 bytes makes a message of
  // 84.
  std::vector<unsigned char> signed_comment(file_sig, file_sig + crypto_sign_BYTES);
  signed_comment.insert(signed_comment.end(), parts.trusted.begin(), parts.trusted.end());
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(parts.global.data()),
                                  signed_comment.data(), signed_comment.size(),
                                  key.key.data()) != 0)
    return fail("trusted comment does not match its signature");
  return {};
}

}  // namespace

Result<std::string> decode_base64(std::string_view text) {
  init_sodium();
  text = trim(text);
  // Every four characters give at most three bytes, and the extra three leave room for a
  // remainder. A signature line of 100 characters gets 78 bytes of space and decodes to 74; resize
  // then cuts off the rest.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  size_t len = 0;
  const char* end = nullptr;
  // Because an end pointer is passed, libsodium stops at a foreign character without reporting an
  // error. Comparing end with the end of the text is what rejects trailing rubbish or white space
  // inside the text.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return fail("not valid base64");
  }
  out.resize(len);
  return out;
}

Result<PublicKey> parse_public_key(std::string_view file_text) {
  auto lines = lines_of(file_text);
  if (lines.size() != 2 || !starts_with(lines[0], kUntrusted)) {
    return fail("public key is not a two-line key file (comment line, key line)");
  }
  auto raw = decode_base64(lines[1]);
  if (!raw) return fail("public key line is not valid base64");
  // 42 bytes are the 2 letters "Ed", 8 of key id and 32 of key. The size is tested first, so the
  // copies from offsets 2 and 10 stay within the data.
  if (raw->size() != 42 || raw->compare(0, 2, "Ed") != 0)
    return fail("public key is not an Ed25519 key of the signing tool");
  PublicKey k;
  std::memcpy(k.key_id.data(), raw->data() + 2, 8);
  std::memcpy(k.key.data(), raw->data() + 10, 32);
  return k;
}

Result<PublicKey> parse_public_key_base64(std::string_view base64_text) {
  auto text = decode_base64(base64_text);
  if (!text) return fail("public key is not valid base64");
  // The decoded text may die on return, since parse_public_key copies the bytes it needs into the
  // key.
  return parse_public_key(*text);
}

Result<void> verify(const PublicKey& key, std::string_view signature_text,
                    const unsigned char* data, std::size_t size) {
  SignatureParts parts;
  if (auto split = split_signature(signature_text, parts); !split) return fail(split.error());
  const auto* s = reinterpret_cast<const unsigned char*>(parts.sig.data());
  // The two forms differ only in the case of the second letter, and any other pair is refused
  // instead of being tried as one of them.
  bool prehashed;
  if (s[0] == 'E' && s[1] == 'D') {
    prehashed = true;
  } else if (s[0] == 'E' && s[1] == 'd') {
    prehashed = false;
  } else {
    return fail("signature uses an unknown algorithm");
  }
  // A different key id is reported by itself, so using the wrong key can be told apart from a
  // changed file. The id only selects the message; the proof lies in the signature checks below.
  if (std::memcmp(s + 2, key.key_id.data(), 8) != 0)
    return fail("signature was made with a different key");
  const unsigned char* file_sig = s + 10;

  int bad;
  if (prehashed) {
    unsigned char hash[crypto_generichash_BYTES_MAX];
    // With no key and the largest output size, 64 bytes, this is the BLAKE2b-512 hash that the
    // "ED" form signs. The signature is then checked over those 64 bytes and not over the file.
    crypto_generichash(hash, sizeof hash, data, size, nullptr, 0);
    bad = crypto_sign_verify_detached(file_sig, hash, sizeof hash, key.key.data());
  } else {
    bad = crypto_sign_verify_detached(file_sig, data, size, key.key.data());
  }
  if (bad) return fail("signature does not match the file");

  // Runs last, so success means that both the file and the trusted comment belong to this
  // signature.
  return check_trusted_comment(key, parts, file_sig);
}

// Says nothing about any file: a caller that acts on the comment for a certain file must also call
// verify with the same signature text.
Result<std::string> trusted_comment(const PublicKey& key, std::string_view signature_text) {
  SignatureParts parts;
  if (auto split = split_signature(signature_text, parts); !split) return fail(split.error());
  const auto* s = reinterpret_cast<const unsigned char*>(parts.sig.data());
  if (std::memcmp(s + 2, key.key_id.data(), 8) != 0)
    return fail("signature was made with a different key");
  auto checked = check_trusted_comment(key, parts, s + 10);
  if (!checked.ok()) return fail(checked.error());
  // Returned as a copy, because the view refers to the caller's signature text.
  return std::string(parts.trusted);
}

}  // namespace hostkit::minisign
