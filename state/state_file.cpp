#include "state/state_file.h"

// Placeholder until the state file lands.
void LoadState(CFile&, StateHeader&, CString&, QueueView&) {}
void SaveState(StateHeader&, const CString&, const TransferList&) {}
