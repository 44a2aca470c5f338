// The project's own extension beside the 21 exports: a host that wants the account of
// each recovery gives a function for it.
#include "abi/recovery_account.h"
#include "source/recovery_account.h"

using namespace salvor;

extern "C" void SALVOR_CDECL SetRecoveryAccount(abi::AccountFn fn, void* cookie) { account::Set(fn, cookie); }

// The signature is the one a host resolves: a mismatch fails to compile here.
namespace salvor::exports_check {
inline constexpr abi::SetRecoveryAccountFn kSetRecoveryAccount = &SetRecoveryAccount;
}
