#include <gmock/gmock.h>

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <sodium.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include <sys/stat.h>

#include "Archive.h"
#include "Signing.h"

namespace ombrix {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

unsigned Mode(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Line n (from 1) of text replaced by line.
std::string WithLine(const std::string& text, int n, const std::string& line) {
  std::size_t start = 0;
  for (int i = 1; i < n; ++i) start = text.find('\n', start) + 1;
  return text.substr(0, start) + line + text.substr(text.find('\n', start));
}
std::string Line(const std::string& text, int n) {
  std::size_t start = 0;
  for (int i = 1; i < n; ++i) start = text.find('\n', start) + 1;
  return text.substr(start, text.find('\n', start) - start);
}
// The last hex digit of line n changed, as a bit flip on the disk would.
std::string Flipped(const std::string& text, int n) {
  std::string line = Line(text, n);
  line.back() = line.back() == '0' ? '1' : '0';
  return WithLine(text, n, line);
}
// The check line recomputed, as someone changing the file on purpose would.
std::string Rechecked(const std::string& text) {
  const std::size_t check = text.find("check=");
  const QByteArray digest = QCryptographicHash::hash(
      QByteArray::fromStdString(text.substr(0, check)), QCryptographicHash::Sha256);
  return text.substr(0, check) + "check=" + digest.toHex().toStdString() + "\n";
}

// The secret key sealed in a key file, opened the way the file describes it.
std::string OpenedSecret(const KeyFile& key, const std::string& passphrase) {
  unsigned char sealingKey[crypto_secretbox_KEYBYTES];
  EXPECT_EQ(crypto_pwhash(sealingKey, sizeof sealingKey, passphrase.data(), passphrase.size(),
                          key.salt.data(), key.limits.opslimit, key.limits.memlimit,
                          crypto_pwhash_ALG_ARGON2ID13),
            0);
  std::string secret(crypto_sign_SECRETKEYBYTES, '\0');
  EXPECT_EQ(crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(secret.data()),
                                       key.sealedSecret.data(), key.sealedSecret.size(),
                                       key.nonce.data(), sealingKey),
            0);
  return secret;
}

std::string Hex(std::string_view bytes) {
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toHex().toStdString();
}

TEST(SigningKey, CreateUnlockSignAndRefuseWhatDoesNotMatch) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string data = dir.path().toStdString() + "/data";
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  const std::string path = DefaultKeyFilePath("anna.berg");
  ASSERT_EQ(path, data + "/ombrix/keys/anna.berg.key");

  // Created with the least Argon2id work: private file in private folders, secret only sealed.
  const Signer anna{"anna.berg", "Anna Bergström"};
  KeyFile key, other;
  std::string error;
  ASSERT_EQ(CreateKeyFile(path, anna, "correct horse", MinimumKdfLimits(), false, key, error),
            CreateKeyResult::kCreated)
      << error;
  ASSERT_EQ(CreateKeyFile(dir.path().toStdString() + "/bo.key", {"bo", "Bo Ek"}, "other",
                          MinimumKdfLimits(), false, other, error),
            CreateKeyResult::kCreated)
      << error;
  EXPECT_EQ(Mode(path), 0600u);
  EXPECT_EQ(Mode(data + "/ombrix/keys"), 0700u);
  EXPECT_EQ(Mode(data + "/ombrix"), 0700u);
  const std::string text = FileText(path);
  const std::string secret = OpenedSecret(key, "correct horse");
  const std::string seed = secret.substr(0, 32);  // the Ed25519 secret half
  EXPECT_EQ(Hex(secret.substr(32)), key.publicKey);
  EXPECT_EQ(text.find(seed), std::string::npos);
  EXPECT_EQ(text.find(Hex(seed)), std::string::npos);

  // Loaded back and unlocked: what it signs verifies, with the same bytes as the sealed key's.
  KeyFile loaded;
  ASSERT_TRUE(LoadKeyFile(path, loaded, error)) << error;
  EXPECT_EQ(loaded.signer.name, anna.name);
  EXPECT_EQ(loaded.publicKey, key.publicKey);
  TSigningKey signing;
  ASSERT_EQ(TSigningKey::Unlock(loaded, "correct horse", signing, error), UnlockResult::kUnlocked)
      << error;
  const SignedStatement statement{std::string(64, 'a'), SignatureMeaning::kApproved, anna,
                                  1'700'000'000, "batch 7 checked"};
  std::string message;
  ASSERT_TRUE(SignedMessage(statement, message, error)) << error;
  const std::string signature = signing.Sign(message);
  unsigned char expected[crypto_sign_BYTES];
  crypto_sign_detached(expected, nullptr, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size(), reinterpret_cast<const unsigned char*>(secret.data()));
  EXPECT_EQ(signature, Hex({reinterpret_cast<const char*>(expected), sizeof expected}));

  std::string changed = message;
  changed.back() = ' ';
  std::string forged = signature;
  forged[5] = forged[5] == '0' ? '1' : '0';
  const struct {
    const char* what;
    std::string publicKey, message, signature;
    bool verifies;
  } checks[] = {
      {"as signed", key.publicKey, message, signature, true},
      {"changed message", key.publicKey, changed, signature, false},
      {"changed signature", key.publicKey, message, forged, false},
      {"another key", other.publicKey, message, signature, false},
      {"upper-case signature", key.publicKey, message,
       QByteArray::fromStdString(signature).toUpper().toStdString(), false},
      {"short signature", key.publicKey, message, signature.substr(2), false},
  };
  for (const auto& c : checks)
    EXPECT_EQ(VerifySignature(c.publicKey, c.message, c.signature), c.verifies) << c.what;

  EXPECT_THAT(KeyFingerprint(key.publicKey),
              ::testing::MatchesRegex("[0-9a-f]{4}( [0-9a-f]{4}){3}"));
  EXPECT_NE(KeyFingerprint(key.publicKey), KeyFingerprint(other.publicKey));

  // A wrong passphrase is told apart and leaves nothing to sign with.
  TSigningKey wrong;
  EXPECT_EQ(TSigningKey::Unlock(loaded, "correct horse ", wrong, error),
            UnlockResult::kWrongPassphrase);
  EXPECT_THAT(error, HasSubstr(path));
  EXPECT_EQ(wrong.Sign(message), "");

  // An existing key file stays unless replacing it is asked for.
  KeyFile again;
  EXPECT_EQ(CreateKeyFile(path, anna, "new", MinimumKdfLimits(), false, again, error),
            CreateKeyResult::kExists);
  EXPECT_EQ(FileText(path), text);
  EXPECT_EQ(CreateKeyFile(path, anna, "new", MinimumKdfLimits(), true, again, error),
            CreateKeyResult::kCreated);
  EXPECT_NE(again.publicKey, key.publicKey);
  EXPECT_EQ(Mode(path), 0600u);
  unsetenv("XDG_DATA_HOME");
}

TEST(SigningKey, DamagedOrForeignKeyFilesAreRefused) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = dir.path().toStdString() + "/k.key";
  KeyFile key, other;
  std::string error;
  ASSERT_EQ(CreateKeyFile(path, {"k", "K"}, "pass", MinimumKdfLimits(), false, key, error),
            CreateKeyResult::kCreated);
  ASSERT_EQ(CreateKeyFile(path + "2", {"k", "K"}, "pass", MinimumKdfLimits(), false, other, error),
            CreateKeyResult::kCreated);
  const std::string text = FileText(path);
  ASSERT_EQ(Line(text, 4), "public=" + key.publicKey);

  const struct {
    const char* what;
    std::function<std::string()> edit;
    const char* refusal;  // part of the error when loading refuses; nullptr: it loads
    UnlockResult unlock;  // with the right passphrase, when it loads
  } cases[] = {
      {"edited secret", [&] { return Flipped(text, 9); }, "Line 10 of", {}},
      {"edited public key", [&] { return Flipped(text, 4); }, "Line 10 of", {}},
      {"edited salt", [&] { return Flipped(text, 7); }, "Line 10 of", {}},
      {"secret edited, check redone", [&] { return Rechecked(Flipped(text, 9)); }, nullptr,
       UnlockResult::kWrongPassphrase},
      {"salt edited, check redone", [&] { return Rechecked(Flipped(text, 7)); }, nullptr,
       UnlockResult::kWrongPassphrase},
      {"another public key, check redone",
       [&] { return Rechecked(WithLine(text, 4, "public=" + other.publicKey)); }, nullptr,
       UnlockResult::kDamaged},
      {"huge memlimit, check redone",
       [&] { return Rechecked(WithLine(text, 6, "memlimit=68719476736")); },
       "Line 6 of",
       {}},
      {"not hex",
       [&] { return WithLine(text, 8, "nonce=" + std::string(48, 'g')); },
       "Line 8 of",
       {}},
      {"truncated", [&] { return text.substr(0, text.size() / 2); }, "is cut short", {}},
      {"lines missing", [&] { return text.substr(0, text.find("salt=")); }, "Line 7 of", {}},
      {"foreign", [&] { return "-----BEGIN PRIVATE KEY-----\n" + text; }, "Line 1 of", {}},
      {"newer", [&] { return WithLine(text, 1, "Ombrix signing key 2"); }, "newer", {}},
      {"empty", [] { return std::string(); }, "not an Ombrix signing key", {}},
      {"appended", [&] { return text + "x=1\n"; }, "Line 11 of", {}},
      {"as written", [&] { return text; }, nullptr, UnlockResult::kUnlocked},
  };
  for (const auto& c : cases) {
    KeyFile read;
    const bool loads = ParseKeyFile(c.edit(), path, read, error);
    ASSERT_EQ(loads, c.refusal == nullptr) << c.what << ": " << error;
    if (!loads) {
      EXPECT_THAT(error, AllOf(HasSubstr(c.refusal), HasSubstr(path))) << c.what;
      continue;
    }
    TSigningKey signing;
    EXPECT_EQ(TSigningKey::Unlock(read, "pass", signing, error), c.unlock) << c.what;
    EXPECT_EQ(signing.Unlocked(), c.unlock == UnlockResult::kUnlocked) << c.what;
  }
}

// Signatures already stored depend on these bytes: a change of the form needs a new first line.
TEST(SignedMessage, FormIsPinnedAndTextsCannotForgeLines) {
  SignedStatement statement{std::string(64, 'e'),
                            SignatureMeaning::kReleased,
                            {"jo", "Jö\ncomment=00"},
                            1'700'000'123,
                            "ok\nmeaning=reviewed"};
  std::string message, error;
  ASSERT_TRUE(SignedMessage(statement, message, error)) << error;
  EXPECT_EQ(message, "ombrix-signature/1\ncontent_hash=" + std::string(64, 'e') +
                         "\nmeaning=released\nlogin=6a6f\nname=4ac3b60a636f6d6d656e743d3030\n"
                         "instant=1700000123\ncomment=6f6b0a6d65616e696e673d7265766965776564\n");

  const struct {
    const char* what;
    std::function<void(SignedStatement&)> change;
  } refused[] = {
      {"short hash", [](SignedStatement& s) { s.contentHash.pop_back(); }},
      {"upper-case hash", [](SignedStatement& s) { s.contentHash[0] = 'E'; }},
      {"no login", [](SignedStatement& s) { s.signer.login.clear(); }},
      {"no name", [](SignedStatement& s) { s.signer.name.clear(); }},
      {"before 1970", [](SignedStatement& s) { s.instant = -1; }},
  };
  for (const auto& c : refused) {
    SignedStatement changed = statement;
    c.change(changed);
    EXPECT_FALSE(SignedMessage(changed, message, error)) << c.what;
  }
}

}  // namespace
}  // namespace ombrix
