// Signature checks against files signed by the real minisign tool.
#include "hostkit/plugins/minisign.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/native/updater/fixture.h"

namespace {

using namespace updater_test;
namespace ms = hostkit::minisign;

// `dir` is declared first because members are initialised in order and both key pairs are written
// into it.
struct Keys {
  fs::path dir = make_temp_dir("minisign");
  KeyPair ours{dir, "ours"};
  KeyPair other{dir, "other"};
  ~Keys() { fs::remove_all(dir); }
};

Keys& keys() {
  // Built on first use and shared by the tests in this process, so key generation runs once.
  static Keys k;
  return k;
}

// A final newline adds no empty element: "a\nb\n" gives "a" and "b". join() puts the newlines
// back, so the two are inverse for text that ends in one.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    // Without a further newline nl is npos, and substr cuts the huge length down to the end of the
    // text.
    out.push_back(text.substr(start, nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return out;
}

std::string join(const std::vector<std::string>& ls) {
  std::string out;
  for (const auto& l : ls) out += l + "\n";
  return out;
}

// Decodes a signature line, lets `edit` change the bytes, encodes it again.
std::string edit_line(const std::string& line, const std::function<void(std::string&)>& edit) {
  auto raw = ms::decode_base64(line);
  EXPECT_TRUE(raw.ok());
  std::string bytes = *raw;
  edit(bytes);
  // Encoding again keeps the line valid base64, so the verifier has to reject the changed bytes,
  // not the notation.
  return base64(bytes);
}

TEST(Minisign, AcceptsOnlyTheExactFileSignedWithOurKey) {
  auto& k = keys();
  auto key = ms::parse_public_key(read_file(k.ours.pub));
  ASSERT_TRUE(key.ok()) << key.error();
  auto b64_key = ms::parse_public_key_base64(k.ours.pubkey_base64());
  ASSERT_TRUE(b64_key.ok()) << b64_key.error();
  // Both entry points must yield the same key, one from the file's text and one from that text in
  // base64.
  EXPECT_EQ(b64_key->key, key->key);

  const std::string content =
      "\x7f"
      "ELF pretend executable\n\0with a zero byte";
  const fs::path file = k.dir / "payload";
  write_file(file, content);
  const fs::path empty = k.dir / "empty";
  write_file(empty, "");

  struct Case {
    const char* name;
    bool legacy;
    std::function<std::string()> signature;  // the signature text
    std::string data;
    bool ok;
  };
  // Each signature is made once; the cases edit copies.
  const std::string ours = k.ours.sign(file), ours_legacy = k.ours.sign(file, true),
                    ours_empty = k.ours.sign(empty), theirs = k.other.sign(file);
  std::string flipped = content;
  // Index 5 is the 'p' of "pretend", 0x70, which becomes 0x71. The length stays the same, unlike
  // in `longer`.
  flipped[5] ^= 1;
  std::string longer = content + "x";
  std::vector<Case> cases = {
      {"prehashed", false, [&] { return ours; }, content, true},
      {"legacy", true, [&] { return ours_legacy; }, content, true},
      {"empty file", false, [&] { return ours_empty; }, "", true},
      {"prehashed, one bit changed", false, [&] { return ours; }, flipped, false},
      {"legacy, one bit changed", true, [&] { return ours_legacy; }, flipped, false},
      {"prehashed, a byte appended", false, [&] { return ours; }, longer, false},
      {"other key", false, [&] { return theirs; }, content, false},
      {"other key carrying our key id", false,
       [&] {
         auto ls = lines(theirs);
         auto our_id = ms::decode_base64(lines(read_file(k.ours.pub))[1])->substr(2, 8);
         // With our id in place a comparison of ids passes, so the signature itself has to fail
         // against our key.
         ls[1] = edit_line(ls[1], [&](std::string& b) { b.replace(2, 8, our_id); });
         return join(ls);
       },
       content, false},
      {"signature byte changed", false,
       [&] {
         auto ls = lines(ours);
         // Byte 40 lies well inside the signature, past the algorithm and the key id, so both of
         // those still match.
         ls[1] = edit_line(ls[1], [](std::string& b) { b[40] ^= 0x20; });
         return join(ls);
       },
       content, false},
      {"prehashed relabelled as legacy", false,
       [&] {
         auto ls = lines(ours);
         // "ED" marks a signature over the file's hash and "Ed" one over the file itself.
         // Relabelled, the signature is checked against the wrong message.
         ls[1] = edit_line(ls[1], [](std::string& b) { b[1] = 'd'; });
         return join(ls);
       },
       content, false},
      {"unknown algorithm", false,
       [&] {
         auto ls = lines(ours);
         ls[1] = edit_line(ls[1], [](std::string& b) { b[0] = 'X'; });
         return join(ls);
       },
       content, false},
      {"trusted comment changed", false,
       [&] {
         auto ls = lines(ours);
         // The trusted comment is covered by the global signature on the last line, so new text
         // there must break verification.
         ls[2] = "trusted comment: something else";
         return join(ls);
       },
       content, false},
      {"global signature missing", false,
       [&] {
         auto ls = lines(ours);
         // Drops the last line, without which nothing vouches for the trusted comment.
         ls.pop_back();
         return join(ls);
       },
       content, false},
      {"signature line not base64", false,
       [&] {
         auto ls = lines(ours);
         ls[1] = "not*base64";
         return join(ls);
       },
       content, false},
      {"untrusted comment changed (not covered)", false,
       [&] {
         auto ls = lines(ours);
         ls[0] = "untrusted comment: anything at all";
         return join(ls);
       },
       content, true},
      {"windows line ends", false,
       [&] {
         std::string out;
         // lines() removed the "\n", so each line now ends in "\r\n" and the parser has to drop
         // the "\r" itself.
         for (const auto& l : lines(ours)) out += l + "\r\n";
         return out;
       },
       content, true},
  };
  for (const auto& c : cases) {
    std::string sig = c.signature();
    auto r =
        ms::verify(*key, sig, reinterpret_cast<const unsigned char*>(c.data.data()), c.data.size());
    // The error text is read just when the result is a failure, to explain an unexpected refusal.
    EXPECT_EQ(r.ok(), c.ok) << c.name << (r.ok() ? "" : ": " + r.error());
  }
}

TEST(Minisign, RefusesMalformedPublicKeys) {
  auto& k = keys();
  auto ls = lines(read_file(k.ours.pub));
  struct Case {
    const char* name;
    std::string text;
  };
  // Every case here spoils one aspect of a good file. "Ed12345678" decodes to ten bytes, an
  // algorithm and a key id with no key after them, and changing byte 1 to 'D' gives the marker of
  // prehashed signatures, which is no key type.
  std::vector<Case> cases = {
      {"key line only", ls[1] + "\n"},
      {"no comment prefix", "comment\n" + ls[1] + "\n"},
      {"not base64", ls[0] + "\n!!!!\n"},
      {"too short", ls[0] + "\n" + base64("Ed12345678") + "\n"},
      {"wrong algorithm",
       ls[0] + "\n" + edit_line(ls[1], [](std::string& b) { b[1] = 'D'; }) + "\n"},
      {"three lines", ls[0] + "\n" + ls[1] + "\n" + ls[1] + "\n"},
  };
  for (const auto& c : cases) EXPECT_FALSE(ms::parse_public_key(c.text).ok()) << c.name;
  EXPECT_FALSE(ms::parse_public_key_base64("not base64 at all").ok());
}

}  // namespace
