#include "online/url_credentials.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <cstring>
#include <optional>

#include "app/model/config_folder.h"
#include "base/crypto.h"
#include "base/file_util.h"
#include "base/url.h"

namespace online {
namespace {

using Json = nlohmann::json;

// Marks the sealed format (and is authenticated with it), so a later format can be told apart.
constexpr std::string_view kMagic = "VVUC1";
constexpr size_t kSecretSize = 32;
constexpr std::string_view kKeyInfo = "Vantrel Viewer URL credentials";

bool SameSecrets(const TVantrelURLCredential& entry, TVantrelURLAuthType auth_type,
                 const std::string& bearer, const std::string& username, const std::string& password) {
  if (entry.AuthType != auth_type) return false;
  switch (auth_type) {
    case vuaBasic:
      return entry.Username == username && entry.Password == password;
    case vuaBearer:
      return entry.Bearer == bearer;
    default:
      return true;
  }
}

enum class SecretState {
  kSound,        // a regular file of ours, of mode 0600 or narrower, holding the whole secret
  kMissing,      // no file yet
  kExposed,      // there, but damaged or within others' reach (anything but a regular file, another
                 // owner, a mode with group or other bits, a wrong size, unreadable): it protects
                 // nothing any more
  kUnavailable,  // could not be looked at now (no descriptors, an I/O error): left alone
};

bool SoundShape(const struct stat& info) {
  return S_ISREG(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0 &&
         info.st_size == static_cast<off_t>(kSecretSize);
}

SecretState ReadSecret(const std::string& path, std::string* secret) {
  // What is there decides before anything is opened: opening a FIFO waits for a writer, and a
  // device may act on being opened.
  struct stat seen {};
  if (lstat(path.c_str(), &seen) != 0)
    return errno == ENOENT || errno == ENOTDIR ? SecretState::kMissing : SecretState::kUnavailable;
  if (!SoundShape(seen)) return SecretState::kExposed;
  // Without waiting, should another kind of file have taken its place since.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return SecretState::kMissing;
    return errno == EMFILE || errno == ENFILE || errno == ENOMEM || errno == EIO
               ? SecretState::kUnavailable
               : SecretState::kExposed;
  }
  SecretState state = SecretState::kExposed;
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    state = SecretState::kUnavailable;
  } else if (SoundShape(info) && info.st_dev == seen.st_dev && info.st_ino == seen.st_ino) {
    std::string bytes(kSecretSize, '\0');
    if (read(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(kSecretSize)) {
      *secret = std::move(bytes);
      state = SecretState::kSound;
    }
  }
  close(fd);
  return state;
}

// "cannot VERB PATH (CAUSE)", the cause from `error`.
std::string Problem(const char* verb, const std::string& path, int error) {
  return std::string("cannot ") + verb + " " + path + " (" + std::strerror(error) + ")";
}

// A new secret at `path`; `*problem` says why there is none.
std::optional<std::string> MakeSecret(const std::string& path, std::string* problem) {
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos) {
    if (base::FileStatus made = base::CreateDirectories(path.substr(0, slash), 0700); !made.ok()) {
      *problem = "cannot make " + path + " (" + made.message + ")";
      return std::nullopt;
    }
  }
  auto secret = base::RandomBytes(kSecretSize);
  if (!secret) return std::nullopt;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    *problem = Problem("make", path, errno);
    return std::nullopt;
  }
  const bool written =
      write(fd, secret->data(), secret->size()) == static_cast<ssize_t>(secret->size()) &&
      fsync(fd) == 0;
  const int error = errno;
  close(fd);
  if (!written) {
    unlink(path.c_str());
    *problem = Problem("make", path, error);
    return std::nullopt;
  }
  return secret;
}

// The sound secret; with `make`, one made when there is none yet. An exposed one is treated as
// known to others: it goes, and so do the store sealed under it (the manager marks it when there
// was one) and the list in memory, which a save would seal again, and a new secret takes its
// place, so that saving works again. The manager's KeyProblem says what stood in the way, if
// anything did.
std::optional<std::string> SoundSecret(TVantrelURLCredentialManager& manager,
                                       const CredentialFiles& files, bool make) {
  manager.KeyProblem.clear();
  std::string secret;
  switch (ReadSecret(files.secret, &secret)) {
    case SecretState::kSound: return secret;
    case SecretState::kMissing:
      return make ? MakeSecret(files.secret, &manager.KeyProblem) : std::nullopt;
    case SecretState::kUnavailable: return std::nullopt;
    case SecretState::kExposed: break;
  }
  if (unlink(files.store.c_str()) == 0) manager.DroppedWithExposedKey = true;
  manager.Credentials.clear();
  // A folder goes only when empty: what a user keeps in it is not ours to delete.
  if (unlink(files.secret.c_str()) != 0 && errno != ENOENT &&
      !(errno == EISDIR && rmdir(files.secret.c_str()) == 0)) {
    manager.KeyProblem = Problem("replace", files.secret, errno);
    return std::nullopt;
  }
  return MakeSecret(files.secret, &manager.KeyProblem);
}

std::optional<std::string> FileKey(const std::string& secret) {
  return base::HkdfSha256(secret, {}, kKeyInfo, base::kAesKeySize);
}

std::string Member(const Json& entry, const char* name) {
  auto it = entry.find(name);
  return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

TVantrelURLAuthType AuthTypeOf(const Json& entry) {
  auto it = entry.find("AuthType");
  if (it == entry.end()) return vuaNone;
  if (it->is_number_integer()) {
    const auto value = it->get<int64_t>();
    if (value == vuaBasic || value == vuaBearer) return static_cast<TVantrelURLAuthType>(value);
  } else if (it->is_string()) {
    if (*it == "vuaBasic") return vuaBasic;
    if (*it == "vuaBearer") return vuaBearer;
  }
  return vuaNone;
}

std::optional<std::vector<TVantrelURLCredential>> ParseList(const std::string& text) {
  const Json root = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!root.is_object()) return std::nullopt;
  auto list = root.find("Credentials");
  if (list == root.end() || !list->is_array()) return std::nullopt;
  std::vector<TVantrelURLCredential> out;
  for (const Json& entry : *list) {
    if (!entry.is_object()) continue;
    out.push_back({Member(entry, "Domain"), AuthTypeOf(entry), Member(entry, "Bearer"),
                   Member(entry, "Username"), Member(entry, "Password")});
  }
  return out;
}

std::string ListText(const std::vector<TVantrelURLCredential>& list) {
  Json entries = Json::array();
  for (const TVantrelURLCredential& c : list) {
    Json entry = Json::object();
    entry["Domain"] = c.Domain;
    entry["AuthType"] = static_cast<int32_t>(c.AuthType);
    entry["Bearer"] = c.Bearer;
    entry["Username"] = c.Username;
    entry["Password"] = c.Password;
    entries.push_back(std::move(entry));
  }
  // Texts that are not valid UTF-8 are written with replacement characters instead of throwing.
  return Json{{"Credentials", std::move(entries)}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

TVantrelURLCredential TVantrelURLCredentialManager::MakeCredential(
    std::string_view url, TVantrelURLAuthType auth_type, std::string bearer, std::string username,
    std::string password) {
  return {base::HostOfURL(url), auth_type, std::move(bearer), std::move(username), std::move(password)};
}

const TVantrelURLCredential* TVantrelURLCredentialManager::Find(std::string_view url) const {
  const std::string host = base::HostOfURL(url);
  for (const TVantrelURLCredential& entry : Credentials) {
    if (entry.Domain == host) return &entry;
  }
  return nullptr;
}

void TVantrelURLCredentialManager::Remove(std::string_view url) {
  const std::string host = base::HostOfURL(url);
  for (auto it = Credentials.begin(); it != Credentials.end(); ++it) {
    if (it->Domain == host) {
      Credentials.erase(it);
      return;
    }
  }
}

void TVantrelURLCredentialManager::AddOrUpdate(std::string_view url, TVantrelURLAuthType auth_type,
                                               const std::string& bearer, const std::string& username,
                                               const std::string& password) {
  const std::string host = base::HostOfURL(url);
  for (auto it = Credentials.begin(); it != Credentials.end(); ++it) {
    if (it->Domain != host) continue;
    if (SameSecrets(*it, auth_type, bearer, username, password)) return;
    Credentials.erase(it);
    break;
  }
  Credentials.push_back(MakeCredential(url, auth_type, bearer, username, password));
}

CredentialFiles DefaultCredentialFiles() {
  return {app::ConfigurationFolder() + ".uc", app::DataFolder() + "url-credentials.key"};
}

bool LoadURLCredentials(TVantrelURLCredentialManager& manager, const CredentialFiles& files) {
  std::string sealed;
  if (!base::ReadFileToString(files.store, &sealed).ok()) return false;
  const auto secret = SoundSecret(manager, files, /*make=*/false);
  // A replaced secret took the store with it.
  if (!secret || !base::PathExists(files.store)) return false;
  if (sealed.size() < kMagic.size() + base::kGcmIvSize + base::kGcmTagSize ||
      sealed.compare(0, kMagic.size(), kMagic) != 0)
    return false;
  const auto key = FileKey(*secret);
  if (!key) return false;
  const std::string_view body(sealed);
  const auto plain = base::AesGcmOpen(*key, body.substr(kMagic.size(), base::kGcmIvSize),
                                      body.substr(kMagic.size() + base::kGcmIvSize), kMagic);
  if (!plain) return false;
  auto list = ParseList(*plain);
  if (!list) return false;
  manager.Credentials = std::move(*list);
  return true;
}

bool SaveURLCredentials(TVantrelURLCredentialManager& manager, const CredentialFiles& files) {
  const auto secret = SoundSecret(manager, files, /*make=*/true);
  if (!secret) return false;
  const auto key = FileKey(*secret);
  const auto iv = base::RandomBytes(base::kGcmIvSize);
  if (!key || !iv) return false;
  const auto cipher = base::AesGcmSeal(*key, *iv, ListText(manager.Credentials), kMagic);
  if (!cipher) return false;
  const size_t slash = files.store.rfind('/');
  if (slash != std::string::npos && !base::CreateDirectories(files.store.substr(0, slash), 0700).ok())
    return false;
  return base::WriteFileAtomically(files.store, std::string(kMagic) + *iv + *cipher, 0600).ok();
}

void CheckURLCredentialKey(TVantrelURLCredentialManager& manager, const CredentialFiles& files) {
  SoundSecret(manager, files, /*make=*/false);
}

TVantrelURLCredentialManager& CredentialManager() {
  static TVantrelURLCredentialManager manager;
  return manager;
}

}  // namespace online
