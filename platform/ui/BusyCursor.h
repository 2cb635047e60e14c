#pragma once

namespace ui {

enum class Cursor { Default, Hourglass, DatabaseWait };

// Shows a busy cursor for as long as it lives; the previous cursor comes back on every exit,
// an exception included. Guards nest.
class BusyCursor {
public:
    explicit BusyCursor(Cursor cursor = Cursor::Hourglass);
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// The cursor the screen shows now (Default when no guard lives).
Cursor currentCursor();

} // namespace ui
