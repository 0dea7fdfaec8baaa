// Signatures are made with the minisign tool at test time: no key material lives in the tree.
#include <gtest/gtest.h>
#include <sodium.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/guncelleme/minisign.hpp"
#include "yapilandirma_kaydi.hpp"

namespace {

namespace fs = std::filesystem;
using morvellan::platform::AcikAnahtar;
using morvellan::platform::acik_anahtar_coz;
using morvellan::platform::imza_dogrula;

std::string oku(const fs::path& yol) {
  std::ifstream d(yol, std::ios::binary);
  std::ostringstream s;
  s << d.rdbuf();
  return s.str();
}

void yaz(const fs::path& yol, const std::string& icerik) { std::ofstream(yol, std::ios::binary) << icerik; }

// sodium_base64_ENCODED_LEN counts the terminating NUL, and sodium_bin2base64 writes one, so the
// buffer starts one byte longer than the text and the last byte is cut off afterwards. Three input
// bytes, for example, give a length of 5 and a result of 4 characters.
std::string base64(const std::string& ham) {
  std::string cikti(sodium_base64_ENCODED_LEN(ham.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(cikti.data(), cikti.size(), reinterpret_cast<const unsigned char*>(ham.data()), ham.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  cikti.resize(cikti.size() - 1);
  return cikti;
}

// Decoded data is shorter than its base64 text, so a buffer of the text's size is enough; n then
// gives the real length. The ignore list is null, which makes a line break or other stray
// character in the text a failed expectation.
std::string base64_coz(const std::string& metin) {
  std::string ham(metin.size(), '\0');
  size_t n = 0;
  EXPECT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(ham.data()), ham.size(), metin.data(), metin.size(),
                              nullptr, &n, nullptr, sodium_base64_VARIANT_ORIGINAL),
            0);
  ham.resize(n);
  return ham;
}

// getline drops the "\n" and yields no extra empty entry after a final one, so a four-line
// signature file gives indexes 0 to 3.
std::vector<std::string> satirlar(const std::string& metin) {
  std::vector<std::string> s;
  std::istringstream g(metin);
  for (std::string satir; std::getline(g, satir);) s.push_back(satir);
  return s;
}

// Undoes satirlar for text that ends in a line break: each line gets its "\n" back, the last one
// included.
std::string birlestir(const std::vector<std::string>& s) {
  std::string m;
  for (const auto& satir : s) m += satir + "\n";
  return m;
}

// Unkeyed hash with a 64-byte output, the same digest minisign computes before signing in its
// prehashed format.
std::string blake2b(const std::string& veri) {
  std::string ozet(64, '\0');
  crypto_generichash(reinterpret_cast<unsigned char*>(ozet.data()), 64,
                     reinterpret_cast<const unsigned char*>(veri.data()), veri.size(), nullptr, 0);
  return ozet;
}

// The span borrows the string's bytes, so the string must outlive it. A temporary passed inside a
// call, as in IsRefused, lives until that whole statement ends.
std::span<const std::uint8_t> bayt(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Two key pairs, two files, and their signatures, made once per run in a private folder.
struct Malzeme {
  fs::path klasor;
  std::string anahtar_a, anahtar_b;  // public-key files
  std::string dosya, dosya2;
  std::string imza_a, imza_a_eski, imza_b, imza_a_dosya2;
};

// Stays null until SetUpTestSuite has filled everything in and returns to null in
// TearDownTestSuite. The table rows read it through lambdas, so they must not be called outside
// that span.
Malzeme* malzeme = nullptr;

// Standard input comes from /dev/null, so a tool that asks a question gets end of file instead of
// hanging the run. Its output is dropped; the command text in the failure message is what tells
// which step went wrong.
void calistir(const std::string& komut) {
  ASSERT_EQ(std::system((komut + " </dev/null >/dev/null 2>&1").c_str()), 0) << komut;
}

// googletest runs the static set-up once for each suite built on this fixture. The plain Minisign
// tests and the MinisignRed table are separate suites, so each gets its own keys and folder.
class Minisign : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // sodium_init returns 0 the first time, 1 when the library is already initialised and -1 on
    // failure, so the second suite in the same process must accept 1 too.
    ASSERT_GE(sodium_init(), 0);
    ASSERT_EQ(std::system("command -v minisign >/dev/null"), 0) << "minisign is needed (scripts/install-deps.sh test)";
    auto* m = new Malzeme;
    std::string sablon = (fs::temp_directory_path() / "minisign-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and creates the folder with access for the owner alone,
    // which is why the template is a mutable string and is read back as the folder's path.
    ASSERT_NE(mkdtemp(sablon.data()), nullptr);
    m->klasor = sablon;
    auto k = [&](const char* ad) { return (m->klasor / ad).string(); };
    // -W makes a secret key without a password, so neither this step nor the later signing stops
    // at a prompt.
    calistir("minisign -G -W -p " + k("a.pub") + " -s " + k("a.key"));
    calistir("minisign -G -W -p " + k("b.pub") + " -s " + k("b.key"));
    m->dosya.resize(100000);
    randombytes_buf(m->dosya.data(), m->dosya.size());
    m->dosya2 = m->dosya;
    // The second file has the same length and differs from the first in a single bit, so a
    // signature made for one can be told from the other by content alone.
    m->dosya2[500] ^= 0x40;
    yaz(k("paket"), m->dosya);
    yaz(k("paket2"), m->dosya2);
    // Without -l minisign signs the BLAKE2b hash of the file. The -t text becomes the trusted
    // comment, which the signature file's last line protects.
    calistir("minisign -S -s " + k("a.key") + " -m " + k("paket") + " -x " + k("a.sig") + " -t 'sürüm 3.2.0'");
    // -l asks for the legacy format, in which the file's own bytes are signed and the algorithm
    // bytes read "Ed" instead of "ED".
    calistir("minisign -S -l -s " + k("a.key") + " -m " + k("paket") + " -x " + k("a.eski"));
    calistir("minisign -S -s " + k("b.key") + " -m " + k("paket") + " -x " + k("b.sig"));
    calistir("minisign -S -s " + k("a.key") + " -m " + k("paket2") + " -x " + k("a2.sig"));
    // The secret keys go as soon as they have signed.
    fs::remove(k("a.key"));
    fs::remove(k("b.key"));
    m->anahtar_a = oku(k("a.pub"));
    m->anahtar_b = oku(k("b.pub"));
    m->imza_a = oku(k("a.sig"));
    m->imza_a_eski = oku(k("a.eski"));
    m->imza_b = oku(k("b.sig"));
    m->imza_a_dosya2 = oku(k("a2.sig"));
    // Published last, so an assertion that returns early from this function leaves the pointer
    // null and SetUp stops each test before it dereferences it.
    malzeme = m;
  }
  static void TearDownTestSuite() {
    // Null here means set-up did not finish, so there is no published folder to remove.
    if (!malzeme) return;
    fs::remove_all(malzeme->klasor);
    delete malzeme;
    malzeme = nullptr;
  }
  void SetUp() override { ASSERT_NE(malzeme, nullptr); }

  // acik_anahtar_coz takes the whole key file in base64, so the text is encoded first. A key that
  // cannot be read records a failure and yields a default AcikAnahtar, which lets the calling test
  // run on without reading a missing value.
  static AcikAnahtar anahtar(const std::string& dosya) {
    auto a = acik_anahtar_coz(base64(dosya));
    EXPECT_TRUE(a) << (a ? "" : a.error().mesaj);
    return a.value_or(AcikAnahtar{});
  }
};

// Rewrites the algorithm bytes of a signature's second line.
std::string yeniden_etiketle(const std::string& imza, const char* algoritma) {
  auto s = satirlar(imza);
  auto ham = base64_coz(s[1]);
  // The decoded line holds two algorithm bytes, eight bytes of key id from offset 2 and the
  // signature from offset 10. Changing just the first two leaves the id and signature as the tool
  // wrote them.
  ham[0] = algoritma[0];
  ham[1] = algoritma[1];
  s[1] = base64(ham);
  return birlestir(s);
}

TEST_F(Minisign, GoodSignatureVerifies) {
  auto r = imza_dogrula(anahtar(malzeme->anahtar_a), malzeme->imza_a, bayt(malzeme->dosya));
  EXPECT_TRUE(r) << r.error().mesaj;
}

TEST_F(Minisign, SignatureFileMayComeBase64Encoded) {
  auto r = imza_dogrula(anahtar(malzeme->anahtar_a), base64(malzeme->imza_a), bayt(malzeme->dosya));
  EXPECT_TRUE(r) << r.error().mesaj;
}

// satirlar has already removed each "\n", so every line here ends in "\r\n". The trusted comment
// is itself signed, so a "\r" left attached to it would make verification fail.
TEST_F(Minisign, WindowsLineBreaksAreRead) {
  std::string crlf;
  for (const auto& s : satirlar(malzeme->imza_a)) crlf += s + "\r\n";
  auto r = imza_dogrula(anahtar(malzeme->anahtar_a), crlf, bayt(malzeme->dosya));
  EXPECT_TRUE(r) << r.error().mesaj;
}

// The inputs are functions because googletest builds the table before SetUpTestSuite runs, when
// malzeme is still null. They are called inside the test body, where the keys and signatures
// exist.
struct Bozma {
  const char* ad;
  std::function<std::string()> imza;
  std::function<std::string()> veri;
  const char* beklenen;  // part of the error text
};

// Shows the row's name in test output instead of a dump of the struct's bytes.
void PrintTo(const Bozma& satir, std::ostream* os) { *os << satir.ad; }

class MinisignRed : public Minisign, public testing::WithParamInterface<Bozma> {};

TEST_P(MinisignRed, IsRefused) {
  auto r = imza_dogrula(anahtar(malzeme->anahtar_a), GetParam().imza(), bayt(GetParam().veri()));
  ASSERT_FALSE(r);
  // Matching part of the message proves that the intended check refused the input. Without it, a
  // row meant for the signature check could pass because the file failed to parse.
  EXPECT_NE(r.error().mesaj.find(GetParam().beklenen), std::string::npos) << r.error().mesaj;
}

// Gives rows that damage only the signature an untouched copy of the signed file.
std::string dosya() { return malzeme->dosya; }

// The index counts from zero: 1 is the signature line, 2 the trusted comment and 3 the signature
// over that comment. The index must exist in the given text.
std::string satiri_degistir(const std::string& imza, std::size_t i, const std::string& yeni) {
  auto s = satirlar(imza);
  s[i] = yeni;
  return birlestir(s);
}

INSTANTIATE_TEST_SUITE_P(
    Tablo, MinisignRed,
    testing::Values(
        Bozma{"BitCevrilmis", [] { return malzeme->imza_a; },
              [] {
                auto d = malzeme->dosya;
                // Index 77777 lies well inside the 100000 bytes, so the verifier has to cover the
                // whole content and not just its start. The flip is made on a copy, which keeps
                // the shared file intact for other rows.
                d[77777] ^= 0x01;
                return d;
              },
              "doğrulanamadı"},
        Bozma{"Kisaltilmis", [] { return malzeme->imza_a; }, [] { return malzeme->dosya.substr(0, 99999); },
              "doğrulanamadı"},
        Bozma{"BaskaAnahtar", [] { return malzeme->imza_b; }, dosya, "başka bir anahtarla"},
        Bozma{"BaskaDosyaninImzasi", [] { return malzeme->imza_a_dosya2; }, dosya, "doğrulanamadı"},
        Bozma{"EskiBicim", [] { return malzeme->imza_a_eski; }, dosya, "eski"},
        // A verifier that took "Ed" would check the signature against the "package" itself,
        // and the BLAKE2b hash of the signed file is exactly what was signed.
        Bozma{"EtiketiEdYapilmisOzetPaket", [] { return yeniden_etiketle(malzeme->imza_a, "Ed"); },
              [] { return blake2b(malzeme->dosya); }, "eski"},
        Bozma{"EskiBicimEDYapilmis", [] { return yeniden_etiketle(malzeme->imza_a_eski, "ED"); }, dosya,
              "doğrulanamadı"},
        Bozma{"BilinmeyenAlgoritma", [] { return yeniden_etiketle(malzeme->imza_a, "XX"); }, dosya, "eski"},
        Bozma{"AnahtarKimligiTasinmis",
              [] {
                // B's signature wearing A's key id: the id matches, the signature does not.
                auto a = satirlar(malzeme->imza_a);
                auto b = satirlar(malzeme->imza_b);
                auto ham_a = base64_coz(a[1]), ham_b = base64_coz(b[1]);
                // Overwrites B's key id, bytes 2 to 9, with A's. Left alone, the row would stop at
                // the key id check, as BaskaAnahtar does, and never reach the signature.
                ham_b.replace(2, 8, ham_a.substr(2, 8));
                b[1] = base64(ham_b);
                return birlestir(b);
              },
              dosya, "doğrulanamadı"},
        Bozma{"GuvenilirAciklamaDegismis",
              [] { return satiri_degistir(malzeme->imza_a, 2, "trusted comment: sürüm 9.9.9"); }, dosya,
              "güvenilir açıklaması"},
        Bozma{"KureselImzaBaskasindan",
              [] { return satiri_degistir(malzeme->imza_a, 3, satirlar(malzeme->imza_a_dosya2)[3]); }, dosya,
              "güvenilir açıklaması"},
        Bozma{"SonSatirYok",
              [] {
                auto s = satirlar(malzeme->imza_a);
                s.pop_back();
                return birlestir(s);
              },
              dosya, "dört satırlık"},
        Bozma{"YalnizIlkIkiSatir",
              [] {
                auto s = satirlar(malzeme->imza_a);
                // Keeps the untrusted comment and the signature line, so nothing vouches for a
                // trusted comment; this must be refused even though the file's own signature is
                // still present.
                s.resize(2);
                return birlestir(s);
              },
              dosya, "dört satırlık"},
        Bozma{"GuvenilirAciklamaSatiriYok",
              [] { return satiri_degistir(malzeme->imza_a, 2, "untrusted comment: x"); }, dosya, "dört satırlık"},
        Bozma{"BesSatir", [] { return malzeme->imza_a + "fazla\n"; }, dosya, "dört satırlık"},
        Bozma{"Bos", [] { return std::string(); }, dosya, "dört satırlık"},
        Bozma{"BozukBase64ImzaSatiri",
              [] { return satiri_degistir(malzeme->imza_a, 1, "RUT!iWRX/MsXOxcIgAYHzPTz0l5w"); }, dosya,
              "imza satırı"},
        Bozma{"KisaImzaSatiri",
              [] { return satiri_degistir(malzeme->imza_a, 1, satirlar(malzeme->imza_a)[1].substr(0, 40)); }, dosya,
              "imza satırı"},
        Bozma{"BozukBase64SonSatir", [] { return satiri_degistir(malzeme->imza_a, 3, "%%%%"); }, dosya,
              "son satırı"},
        Bozma{"Base64DegilMetinDegil", [] { return std::string("merhaba dünya"); }, dosya, "okunamadı"}),
    [](const auto& bilgi) { return std::string(bilgi.param.ad); });

TEST_F(Minisign, RelabelledSignatureReallyVerifiesTheHash) {
  // The fixture for the attack above is sound: with the algorithm bytes ignored, Ed25519 accepts
  // the signature over the hash taken as a message.
  auto s = satirlar(malzeme->imza_a);
  auto ham = base64_coz(s[1]);
  auto a = anahtar(malzeme->anahtar_a);
  auto ozet = blake2b(malzeme->dosya);
  // The signature starts at offset 10, after the algorithm and key id. Success here shows that the
  // EtiketiEdYapilmisOzetPaket row is refused because of its label and not because of a bad
  // signature.
  EXPECT_EQ(crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(ham.data() + 10),
                                        reinterpret_cast<const unsigned char*>(ozet.data()), ozet.size(),
                                        a.anahtar.data()),
            0);
}

TEST_F(Minisign, KeyIdIsReadFromTheKeyFile) {
  auto a = anahtar(malzeme->anahtar_a);
  // A decoded key line has two algorithm bytes, then the eight-byte id, then the 32-byte key at
  // offset 10. Reading them here by hand checks the parser against the tool's own file.
  auto ham = base64_coz(satirlar(malzeme->anahtar_a)[1]);
  EXPECT_EQ(std::string(a.kimlik.begin(), a.kimlik.end()), ham.substr(2, 8));
  EXPECT_EQ(std::string(a.anahtar.begin(), a.anahtar.end()), ham.substr(10, 32));
}

// Needs no minisign tool and no fixture: it checks that the configured key can be decoded, not
// that it matches a given signature.
TEST(MinisignAnahtari, RecordKeyIsUsable) {
  auto a = acik_anahtar_coz(morvellan::kayit::guncelleme_acik_anahtari);
  EXPECT_TRUE(a) << (a ? "" : a.error().mesaj);
}

struct AnahtarSatiri {
  const char* ad;
  std::string base64_metin;
};

void PrintTo(const AnahtarSatiri& satir, std::ostream* os) { *os << satir.ad; }

class BozukAnahtar : public testing::TestWithParam<AnahtarSatiri> {};

// Only the refusal is checked here, not its message, so a row proves that a shape is rejected but
// not which check did it.
TEST_P(BozukAnahtar, IsRefused) { EXPECT_FALSE(acik_anahtar_coz(GetParam().base64_metin)); }

// The line is 56 characters, which is 42 bytes of base64. Cut to 52 characters it still decodes
// but gives 39 bytes, so AnahtarKisa tests the length; AnahtarSatiriBozuk keeps 56 characters and
// breaks the alphabet instead.
const std::string anahtar_satiri = "RWTOiWRX/MsXO5T9/6/sf4fdyV2oPtWuiGL6TiofwBbGVl1+ZCrHczk9";

INSTANTIATE_TEST_SUITE_P(
    Tablo, BozukAnahtar,
    testing::Values(AnahtarSatiri{"Bos", ""}, AnahtarSatiri{"Base64Degil", "untrusted comment: x"},
                    AnahtarSatiri{"YarimBase64", base64("untrusted comment: x\n" + anahtar_satiri + "\n").substr(0, 50)},
                    AnahtarSatiri{"TekSatir", base64(anahtar_satiri + "\n")},
                    AnahtarSatiri{"UcSatir", base64("untrusted comment: x\n" + anahtar_satiri + "\nfazla\n")},
                    AnahtarSatiri{"YorumSatiriYok", base64("comment: x\n" + anahtar_satiri + "\n")},
                    AnahtarSatiri{"AnahtarKisa", base64("untrusted comment: x\n" + anahtar_satiri.substr(0, 52) + "\n")},
                    AnahtarSatiri{"AnahtarSatiriBozuk",
                                  base64("untrusted comment: x\n" + anahtar_satiri.substr(0, 55) + "!\n")},
                    AnahtarSatiri{"AlgoritmaED", base64("untrusted comment: x\nRUTO" + anahtar_satiri.substr(4) + "\n")}),
    [](const auto& bilgi) { return std::string(bilgi.param.ad); });

TEST(MinisignAnahtari, GoodKeyInTheSameShapesIsRead) {
  // The rows above differ from this one only in what they break.
  EXPECT_TRUE(acik_anahtar_coz(base64("untrusted comment: x\n" + anahtar_satiri + "\n")));
  // The final line break is optional, while a further line of text is refused by the UcSatir row.
  EXPECT_TRUE(acik_anahtar_coz(base64("untrusted comment: x\n" + anahtar_satiri)));
}

}  // namespace
