// Signatures are made with the minisign tool at test time: no key material lives in the tree.
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/config.hpp"
#include "platform/update/minisign.hpp"

namespace {

// This build's configuration, built as start-up builds it.
const morvellan::ProgramConfig& config() {
  // A local static is built once, on the first call, and lives to the end of the program, so
  // returning a reference is sound.
  static const morvellan::ProgramConfig program = morvellan::build_config().program;
  return program;
}

namespace fs = std::filesystem;
using morvellan::platform::parse_public_key;
using morvellan::platform::PublicKey;
using morvellan::platform::verify_signature;

// Binary mode keeps every byte as it is. A file that can't be opened gives an empty string and no
// error.
std::string read_file(const fs::path& path) {
  std::ifstream d(path, std::ios::binary);
  std::ostringstream s;
  s << d.rdbuf();
  return s.str();
}

void write_file(const fs::path& path, const std::string& content) {
  // The temporary stream is closed at the end of this statement, so the minisign command that
  // follows sees the complete file.
  std::ofstream(path, std::ios::binary) << content;
}

std::string base64(const std::string& raw) {
  // The length macro counts the terminating zero that sodium_bin2base64 writes: three bytes need 4
  // characters plus 1. The resize below drops it again.
  std::string output(sodium_base64_ENCODED_LEN(raw.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(output.data(), output.size(), reinterpret_cast<const unsigned char*>(raw.data()),
                    raw.size(), sodium_base64_VARIANT_ORIGINAL);
  output.resize(output.size() - 1);
  return output;
}

std::string base64_decode(const std::string& text) {
  // Decoded data is never longer than its base64 text, so this is room enough; n then gives the
  // true length.
  std::string raw(text.size(), '\0');
  size_t n = 0;
  // No end pointer is passed, so characters left over after the base64 text make the decoding fail
  // instead of being ignored.
  EXPECT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(raw.data()), raw.size(), text.data(),
                              text.size(), nullptr, &n, nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  raw.resize(n);
  return raw;
}

// A newline at the end does not produce an extra empty line, so join(lines(x)) gives back x when x
// ends in a newline.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> s;
  std::istringstream g(text);
  for (std::string line; std::getline(g, line);) s.push_back(line);
  return s;
}

std::string join(const std::vector<std::string>& s) {
  std::string m;
  for (const auto& line : s) m += line + "\n";
  return m;
}

// Hash without a key, 64 bytes long, which is what minisign signs in its prehashed format.
std::string blake2b(const std::string& data) {
  std::string digest(64, '\0');
  crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), 64,
                     reinterpret_cast<const unsigned char*>(data.data()), data.size(), nullptr, 0);
  return digest;
}

// Only a view: the string has to outlive the span.
std::span<const std::uint8_t> byte_span(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Two key pairs, two files, and their signatures, made once per run in a private folder.
struct Material {
  fs::path dir_path;
  std::string key_a, key_b;  // public-key files
  std::string file, file2;
  std::string signature_a, signature_a_legacy, signature_b, signature_a_file2;
};

// Set only at the end of the suite's set-up, so null means that there is nothing to test with.
Material* material = nullptr;

// Input comes from /dev/null so that the tool can't stop and wait for an answer. Its output is
// discarded, which is why a failure prints the command. The function returns void because ASSERT
// needs that.
void run(const std::string& command) {
  ASSERT_EQ(std::system((command + " </dev/null >/dev/null 2>&1").c_str()), 0) << command;
}

class Minisign : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // sodium_init gives 0 the first time and 1 when it has already run; only a negative value is a
    // failure.
    ASSERT_GE(sodium_init(), 0);
    ASSERT_EQ(std::system("command -v minisign >/dev/null"), 0)
        << "minisign is needed (scripts/install-deps.sh test)";
    auto* m = new Material;
    // mkdtemp overwrites the six X characters in place with the name it picked, so it needs a
    // writable buffer of our own.
    std::string tmpl = (fs::temp_directory_path() / "minisign-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    m->dir_path = tmpl;
    auto k = [&](const char* name) { return (m->dir_path / name).string(); };
    // -W makes a key pair without a password, so signing below asks for none.
    run("minisign -G -W -p " + k("a.pub") + " -s " + k("a.key"));
    run("minisign -G -W -p " + k("b.pub") + " -s " + k("b.key"));
    m->file.resize(100000);
    randombytes_buf(m->file.data(), m->file.size());
    m->file2 = m->file;
    // Same length, one bit different: a signature of one file must fail for the other because of
    // the content alone.
    m->file2[500] ^= 0x40;
    write_file(k("paket"), m->file);
    write_file(k("paket2"), m->file2);
    // This signs the BLAKE2b hash of the file, while the -l in the next command makes the legacy
    // format, which signs the file itself. The text after -t becomes the trusted comment, covered
    // by the signature on the last line.
    run("minisign -S -s " + k("a.key") + " -m " + k("paket") + " -x " + k("a.sig") + " -t 'sürüm 3.2.0'");
    run("minisign -S -l -s " + k("a.key") + " -m " + k("paket") + " -x " + k("a.eski"));
    run("minisign -S -s " + k("b.key") + " -m " + k("paket") + " -x " + k("b.sig"));
    run("minisign -S -s " + k("a.key") + " -m " + k("paket2") + " -x " + k("a2.sig"));
    // The secret keys go as soon as they have signed.
    fs::remove(k("a.key"));
    fs::remove(k("b.key"));
    m->key_a = read_file(k("a.pub"));
    m->key_b = read_file(k("b.pub"));
    m->signature_a = read_file(k("a.sig"));
    m->signature_a_legacy = read_file(k("a.eski"));
    m->signature_b = read_file(k("b.sig"));
    m->signature_a_file2 = read_file(k("a2.sig"));
    material = m;
  }
  static void TearDownTestSuite() {
    // Set-up may have stopped before there was any material to remove.
    if (!material) return;
    fs::remove_all(material->dir_path);
    delete material;
    // MinisignRefusal inherits these functions and is a suite of its own, so set-up and teardown
    // run for it as well. Its SetUp must not find a pointer left over from the other suite.
    material = nullptr;
  }
  // A fatal failure here skips the test body, which uses material without checking it.
  void SetUp() override { ASSERT_NE(material, nullptr); }

  // parse_public_key takes the whole key file encoded in base64 once more, hence the extra
  // encoding. After a failure an empty key is returned, so the test goes on and fails instead of
  // crashing.
  static PublicKey key(const std::string& file) {
    auto a = parse_public_key(base64(file));
    EXPECT_TRUE(a) << (a ? "" : a.error().message);
    return a.value_or(PublicKey{});
  }
};

// Rewrites the algorithm bytes of a signature's second line.
std::string relabel(const std::string& signature, const char* algorithm) {
  auto s = lines(signature);
  // The second line decodes to 74 bytes: 2 for the algorithm, 8 for the key id and 64 for the
  // signature. Only the first two are changed, so key id and signature stay valid in themselves.
  auto raw = base64_decode(s[1]);
  raw[0] = algorithm[0];
  raw[1] = algorithm[1];
  s[1] = base64(raw);
  return join(s);
}

TEST_F(Minisign, GoodSignatureVerifiesAndGivesItsTrustedComment) {
  auto r = verify_signature(key(material->key_a), material->signature_a, byte_span(material->file));
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(*r, "sürüm 3.2.0");
}

// The signature is accepted both as the plain file and as that file encoded in base64 as a whole.
TEST_F(Minisign, SignatureFileMayComeBase64Encoded) {
  auto r = verify_signature(key(material->key_a), base64(material->signature_a), byte_span(material->file));
  EXPECT_TRUE(r) << r.error().message;
}

TEST_F(Minisign, WindowsLineBreaksAreRead) {
  std::string crlf;
  // lines() has removed the line feeds, so each line now ends in exactly one CR LF, the last one
  // too.
  for (const auto& s : lines(material->signature_a)) crlf += s + "\r\n";
  auto r = verify_signature(key(material->key_a), crlf, byte_span(material->file));
  EXPECT_TRUE(r) << r.error().message;
}

// signature and data are functions because the table is built before the suite's set-up has made
// any material. They are called inside the test, when it exists.
struct Tampering {
  const char* name;
  std::function<std::string()> signature;
  std::function<std::string()> data;
  const char* expected;  // part of the error text
};

// The functions can't be printed usefully, so a row is shown by its name.
void PrintTo(const Tampering& line, std::ostream* os) { *os << line.name; }

// Takes the material and key() from the fixture and adds only the parameter.
class MinisignRefusal : public Minisign, public testing::WithParamInterface<Tampering> {};

TEST_P(MinisignRefusal, IsRefused) {
  // Key A is used throughout, so each row differs only in signature and data. The temporary
  // strings live until the call has returned.
  auto r = verify_signature(key(material->key_a), GetParam().signature(), byte_span(GetParam().data()));
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message.find(GetParam().expected), std::string::npos) << r.error().message;
}

// Lets rows name the untouched file as their data and read it only when the test runs.
std::string file() { return material->file; }

// Lines count from 0: untrusted comment, signature, trusted comment, and the global signature that
// covers the two before it.
std::string replace_line(const std::string& signature, std::size_t i, const std::string& replacement) {
  auto s = lines(signature);
  s[i] = replacement;
  return join(s);
}

// The expected fragment shows which check refused, so a row can't pass for the wrong reason.
// OtherKey is refused by its key id, before the signature matters. LegacyFormatRelabelledED gets
// past the algorithm check but fails because the hash is verified where the file itself was
// signed. For FiveLines the signature already ends in a newline, so "fazla" is a line of its own.
INSTANTIATE_TEST_SUITE_P(
    Table, MinisignRefusal,
    testing::Values(
        Tampering{"BitFlipped", [] { return material->signature_a; },
                  [] {
                    auto d = material->file;
                    d[77777] ^= 0x01;
                    return d;
                  },
                  "doğrulanamadı"},
        Tampering{"Truncated", [] { return material->signature_a; },
                  [] { return material->file.substr(0, 99999); }, "doğrulanamadı"},
        Tampering{"OtherKey", [] { return material->signature_b; }, file, "başka bir anahtarla"},
        Tampering{"SignatureOfAnotherFile", [] { return material->signature_a_file2; }, file,
                  "doğrulanamadı"},
        Tampering{"LegacyFormat", [] { return material->signature_a_legacy; }, file, "eski"},
        // A verifier that took "Ed" would check the signature against the "package" itself,
        // and the BLAKE2b hash of the signed file is exactly what was signed.
        Tampering{"RelabelledEdOverTheHash", [] { return relabel(material->signature_a, "Ed"); },
                  [] { return blake2b(material->file); }, "eski"},
        Tampering{"LegacyFormatRelabelledED", [] { return relabel(material->signature_a_legacy, "ED"); },
                  file, "doğrulanamadı"},
        Tampering{"UnknownAlgorithm", [] { return relabel(material->signature_a, "XX"); }, file, "eski"},
        Tampering{"KeyIdTransplanted",
                  [] {
                    // B's signature wearing A's key id: the id matches, the signature does not.
                    auto a = lines(material->signature_a);
                    auto b = lines(material->signature_b);
                    auto raw_a = base64_decode(a[1]), raw_b = base64_decode(b[1]);
                    // Bytes 2 to 9 are the key id; the 64 signature bytes after them remain B's.
                    raw_b.replace(2, 8, raw_a.substr(2, 8));
                    b[1] = base64(raw_b);
                    return join(b);
                  },
                  file, "doğrulanamadı"},
        Tampering{"TrustedCommentChanged",
                  [] { return replace_line(material->signature_a, 2, "trusted comment: sürüm 9.9.9"); }, file,
                  "güvenilir açıklaması"},
        Tampering{
            "GlobalSignatureOfAnotherFile",
            [] { return replace_line(material->signature_a, 3, lines(material->signature_a_file2)[3]); },
            file, "güvenilir açıklaması"},
        Tampering{"LastLineMissing",
                  [] {
                    auto s = lines(material->signature_a);
                    s.pop_back();
                    return join(s);
                  },
                  file, "dört satırlık"},
        Tampering{"OnlyTheFirstTwoLines",
                  [] {
                    auto s = lines(material->signature_a);
                    s.resize(2);
                    return join(s);
                  },
                  file, "dört satırlık"},
        Tampering{"NoTrustedCommentLine",
                  [] { return replace_line(material->signature_a, 2, "untrusted comment: x"); }, file,
                  "dört satırlık"},
        Tampering{"FiveLines", [] { return material->signature_a + "fazla\n"; }, file, "dört satırlık"},
        Tampering{"Empty", [] { return std::string(); }, file, "dört satırlık"},
        Tampering{"BadBase64SignatureLine",
                  [] { return replace_line(material->signature_a, 1, "RUT!iWRX/MsXOxcIgAYHzPTz0l5w"); }, file,
                  "imza satırı"},
        Tampering{"ShortSignatureLine",
                  [] {
                    // 40 characters are whole base64 groups and decode cleanly to 30 bytes, so
                    // only the length is wrong, not the encoding.
                    return replace_line(material->signature_a, 1,
                                        lines(material->signature_a)[1].substr(0, 40));
                  },
                  file, "imza satırı"},
        Tampering{"BadBase64LastLine", [] { return replace_line(material->signature_a, 3, "%%%%"); }, file,
                  "son satırı"},
        Tampering{"NotASignatureAtAll", [] { return std::string("merhaba dünya"); }, file, "okunamadı"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Minisign, RelabelledSignatureReallyVerifiesTheHash) {
  // The fixture for the attack above is sound: with the algorithm bytes ignored, Ed25519 accepts
  // the signature over the hash taken as a message.
  auto s = lines(material->signature_a);
  auto raw = base64_decode(s[1]);
  auto a = key(material->key_a);
  auto digest = blake2b(material->file);
  // Skips the algorithm and the key id, 10 bytes together, to reach the 64-byte signature. The
  // result 0 means that it is valid.
  EXPECT_EQ(crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(raw.data() + 10),
                                        reinterpret_cast<const unsigned char*>(digest.data()), digest.size(),
                                        a.key.data()),
            0);
}

TEST_F(Minisign, KeyIdIsReadFromTheKeyFile) {
  auto a = key(material->key_a);
  // The decoded key line is 42 bytes: 2 for the algorithm, 8 for the id and 32 for the key itself.
  auto raw = base64_decode(lines(material->key_a)[1]);
  EXPECT_EQ(std::string(a.id.begin(), a.id.end()), raw.substr(2, 8));
  EXPECT_EQ(std::string(a.key.begin(), a.key.end()), raw.substr(10, 32));
}

// Finds a mistyped key in the configuration here rather than at the first update check.
TEST(MinisignKey, RecordKeyIsUsable) {
  auto a = parse_public_key(config().update_public_key);
  EXPECT_TRUE(a) << (a ? "" : a.error().message);
}

struct KeyRow {
  const char* name;
  std::string base64_text;
};

void PrintTo(const KeyRow& line, std::ostream* os) { *os << line.name; }

class BadKey : public testing::TestWithParam<KeyRow> {};

// Only the refusal is checked, not its reason; that each row fails for its one defect rests on the
// good key further down.
TEST_P(BadKey, IsRefused) { EXPECT_FALSE(parse_public_key(GetParam().base64_text)); }

// 56 base64 characters, that is 42 bytes: a complete key line without its comment.
const std::string key_line = "RWTOiWRX/MsXO5T9/6/sf4fdyV2oPtWuiGL6TiofwBbGVl1+ZCrHczk9";

// KeyTooShort keeps 52 characters, valid base64 for 39 bytes, so it is 3 bytes short.
// KeyLineCorrupt keeps the length of 56 but ends in a character outside the alphabet.
// HalfTheBase64 is cut at 50, in the middle of a group of four. AlgorithmED changes the start of
// the line, where the algorithm bytes are, and leaves the key alone.
INSTANTIATE_TEST_SUITE_P(
    Table, BadKey,
    testing::Values(KeyRow{"Empty", ""}, KeyRow{"NotBase64", "untrusted comment: x"},
                    KeyRow{"HalfTheBase64", base64("untrusted comment: x\n" + key_line + "\n").substr(0, 50)},
                    KeyRow{"OneLine", base64(key_line + "\n")},
                    KeyRow{"ThreeLines", base64("untrusted comment: x\n" + key_line + "\nfazla\n")},
                    KeyRow{"NoCommentLine", base64("comment: x\n" + key_line + "\n")},
                    KeyRow{"KeyTooShort", base64("untrusted comment: x\n" + key_line.substr(0, 52) + "\n")},
                    KeyRow{"KeyLineCorrupt",
                           base64("untrusted comment: x\n" + key_line.substr(0, 55) + "!\n")},
                    KeyRow{"AlgorithmED", base64("untrusted comment: x\nRUTO" + key_line.substr(4) + "\n")}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(MinisignKey, GoodKeyInTheSameShapesIsRead) {
  // The rows above differ from this one only in what they break.
  EXPECT_TRUE(parse_public_key(base64("untrusted comment: x\n" + key_line + "\n")));
  // The newline at the end of the key file is optional.
  EXPECT_TRUE(parse_public_key(base64("untrusted comment: x\n" + key_line)));
}

}  // namespace
