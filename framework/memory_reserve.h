// The emergency reserve: a block of address space held back while memory lasts and given
// back to the system when it runs out, so that the message saying so, and the window around
// it, still have room to work. One for the process, as the address space it stands for; it is
// taken when the process starts.
#pragma once

// Takes the reserve unless it is held already or there is no room for it.
void HoldMemoryReserve();

// Gives the reserve back to the system; true when it was held.
bool ReleaseMemoryReserve();

// For the length of a message about a shortage: the reserve is given back now and taken
// again, if there is room by then, at the end.
class ShortageRoom {
public:
    ShortageRoom() { ReleaseMemoryReserve(); }
    ~ShortageRoom() { HoldMemoryReserve(); }
    ShortageRoom(const ShortageRoom&) = delete;
    ShortageRoom& operator=(const ShortageRoom&) = delete;
};
