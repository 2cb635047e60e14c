#pragma once

namespace ui {

// The modal results a window or a message box ends with. The numbers are the ones callers
// compare with (a confirmation answered Yes is 6), so they are fixed.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
};

} // namespace ui
