// The fixed texts the parse run and the recover query show the user.
#pragma once

namespace salvor {

// Silent texts break lines with <br>, the dialog ones with a line feed. The 260 is wording only:
// the checks that lead here ask the platform layer for its limits.
inline constexpr const char16_t* kSilentPathTooLongText =
    u"<br><br>Length of the output path for file is more than 260 symbols total. Recovery is impossible until "
    u"the file is renamed/moved so that the output path length is less than 260 symbols.<br>";
inline constexpr const char16_t* kPathTooLongText =
    u"Length of the output path for file is more than 260 symbols total.\nRecovery is impossible until the "
    u"file is renamed/moved so that the output path length is less than 260 symbols.";
// Posted when the engine returns kParseNoAccess, in a silent run too.
inline constexpr const char16_t* kNoAccessText =
    u"Your account has limited access rights. The recovery process requires full access rights. Please log in "
    u"as administrator to proceed.";
// Posted when the engine returned 0 or the tree holds no volume.
inline constexpr const char16_t* kSilentNoDataText = u"<br><br>No data to recover detected.<br>";
// The maker's web address follows.
inline constexpr const char16_t* kNoDataText =
    u"No data to recover detected.\n\nWant a professional second opinion by a data\n recovery expert? Order a "
    u"paid file review at: \n\n";

}  // namespace salvor
