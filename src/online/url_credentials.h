// Credentials for URLs, remembered per host, and their file ".uc", encrypted for the current
// user.
//
// The file's key is derived (HKDF-SHA256 with the program's name) from a random 32-byte secret
// kept in a file of its own, mode 0600 under the user's data folder (mode 0700), outside the
// configuration folder that users copy between machines. The content is AES-256-GCM sealed
// with a fresh IV per save, so the file of another user, a damaged or a truncated one opens to
// nothing and leaves the list in memory as it was.
//
// A secret file that is damaged or within others' reach (anything but a regular file: a link, a
// folder, a FIFO, a socket, a device; another owner, group or other bits in its mode, a wrong
// size, unreadable) is taken as known to others: loading, saving or checking it deletes it, the
// ".uc" sealed under it and the credentials held in memory (which that file held, and a save
// would seal again), makes a new secret, and marks the manager so that the user is told once.
// The secret is looked at before it is opened, and opened without waiting, so no kind of file
// there can hold the program up. A secret that cannot be replaced (a folder with files in it, a
// folder we may not write) or made is noted in the manager with its path and cause, for the user
// to be told: remembering fails until it is mended.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace online {

enum TVantrelURLAuthType : int32_t { vuaNone = 0, vuaBasic = 1, vuaBearer = 2 };

struct TVantrelURLCredential {
  std::string Domain;  // the host, as HostOfURL gives it
  TVantrelURLAuthType AuthType = vuaNone;
  std::string Bearer;
  std::string Username;
  std::string Password;
};

class TVantrelURLCredentialManager {
 public:
  // In insertion order; an updated entry moves to the end.
  std::vector<TVantrelURLCredential> Credentials;
  // Set when stored credentials were deleted with an exposed secret (see above); whoever tells
  // the user clears it.
  bool DroppedWithExposedKey = false;
  // Why the last look at the secret could not give one to save with: "cannot replace PATH
  // (CAUSE)" or "cannot make PATH (CAUSE)"; empty when it could, or when a load found none and
  // needed none.
  std::string KeyProblem;

  static TVantrelURLCredential MakeCredential(std::string_view url, TVantrelURLAuthType auth_type,
                                              std::string bearer, std::string username,
                                              std::string password);
  // The first entry of the URL's host (exact, case-sensitive); null when none.
  const TVantrelURLCredential* Find(std::string_view url) const;
  void Remove(std::string_view url);
  // Appends a new entry, or replaces the host's entry when its type or the secrets the type uses
  // changed; an unchanged entry keeps its place.
  void AddOrUpdate(std::string_view url, TVantrelURLAuthType auth_type, const std::string& bearer,
                   const std::string& username, const std::string& password);
};

// Where ".uc" and its key live.
struct CredentialFiles {
  std::string store;   // the ".uc" file
  std::string secret;  // the user's 32-byte secret
};

// ".uc" in the configuration folder, the secret in the user's data folder.
CredentialFiles DefaultCredentialFiles();

// Replaces the manager's list with the file's when the file opens and reads; otherwise leaves it
// as it was and answers false. An exposed secret is replaced (see above) when there is a file.
bool LoadURLCredentials(TVantrelURLCredentialManager& manager, const CredentialFiles& files);
// Writes the whole list, sealed, atomically with mode 0600; makes the secret when there is none
// yet and replaces an exposed one (see above). Answers false when nothing was written (the list
// in memory is unchanged then, unless the secret was found exposed).
bool SaveURLCredentials(TVantrelURLCredentialManager& manager, const CredentialFiles& files);
// Looks at the secret without reading or writing the store: an exposed one is replaced (see
// above), a missing one left for the next save; KeyProblem says what stands in the way.
void CheckURLCredentialKey(TVantrelURLCredentialManager& manager, const CredentialFiles& files);

// The process-wide store, made at first use.
TVantrelURLCredentialManager& CredentialManager();

}  // namespace online
