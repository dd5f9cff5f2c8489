/*
 * Holds the program's installed shell delegate in one atomic pointer, so any thread can read it.
 */
#include "shell/shell_delegate.h"

#include <atomic>

namespace client {

namespace {
std::atomic<ShellDelegate*> g_delegate{nullptr};
}  // namespace

void SetShellDelegate(ShellDelegate* delegate) { g_delegate.store(delegate); }

ShellDelegate* GetShellDelegate() { return g_delegate.load(); }

}  // namespace client
