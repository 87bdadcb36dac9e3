#include "base/program_launch.h"

#include <glib.h>

namespace base {

bool StartThisProgram(const std::vector<std::string>& args, std::string* error) {
  // The link names the running executable even when its path now holds another file; the name
  // it points to becomes the new process's own name.
  gchar* own = g_file_read_link("/proc/self/exe", nullptr);
  const std::string name = own ? own : "/proc/self/exe";
  g_free(own);
  std::vector<gchar*> argv{const_cast<gchar*>("/proc/self/exe"), const_cast<gchar*>(name.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<gchar*>(a.c_str()));
  argv.push_back(nullptr);
  GError* failure = nullptr;
  // Without DO_NOT_REAP_CHILD, GLib reaps the child itself; descriptors beyond the standard
  // streams are closed in the child.
  const gboolean started = g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_FILE_AND_ARGV_ZERO,
                                         nullptr, nullptr, nullptr, &failure);
  if (!started) {
    if (error) *error = failure ? failure->message : "cannot start " + name;
    if (failure) g_error_free(failure);
    return false;
  }
  return true;
}

}  // namespace base
